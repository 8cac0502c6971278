// A neighbour process swaps folders for links in a tight loop while a run of a few hundred items goes on.
// Whatever the timing, nothing outside the Trash and nothing protected may be touched, and every
// .trashinfo must name the place the item really came from.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/core/removal/safe_action_coordinator.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;
using test::readFileContent;
using test::writeFile;

constexpr int kItems = 300;
const std::string kSshReason = "área protegida do usuário (chaves SSH, GnuPG ou senhas)";
const std::string kTrashIsShortcut = "the Trash was replaced by a shortcut; nothing was deleted";
const std::string kTrashUnreadable =
    "couldn't read the Trash; check disk access in Settings ▸ Privacy & Security";
const std::string kOnlyFromTrash = "emptying the Trash only accepts items from the Trash itself";

class AcceptingLog final : public DeletionLogging {
public:
    bool recordStart() override { return true; }
    bool recordPendingPermanent(const std::string&) override { return true; }
    bool recordOutcome(const Candidate&, const OperationOutcome&) override { return true; }
};

bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string itemName(int index) { return "item-" + std::to_string(index); }

Candidate candidateAt(const std::string& path, RemovalMode mode) {
    return Candidate{Uuid::random(), path,  1,    "user.caches", "old caches", RiskLevel::low,
                     true,           false, mode, std::nullopt,  std::nullopt};
}

// Exchanges two entries atomically, over and over, until stopped; leaves them as they were found.
class Swapper {
public:
    Swapper(std::string first, std::string second) : first_(std::move(first)), second_(std::move(second)) {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                if (::renameat2(AT_FDCWD, first_.c_str(), AT_FDCWD, second_.c_str(), RENAME_EXCHANGE) == 0)
                    swaps_.fetch_add(1);
            }
        });
        // The run starts once the swapping has.
        while (swaps_.load() < 2) std::this_thread::yield();
    }
    ~Swapper() { stop(); }

    void stop() {
        if (!thread_.joinable()) return;
        stop_.store(true);
        thread_.join();
        if (swaps_.load() % 2 != 0)
            ::renameat2(AT_FDCWD, first_.c_str(), AT_FDCWD, second_.c_str(), RENAME_EXCHANGE);
    }

private:
    std::string first_;
    std::string second_;
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};

class CoordinatorRaceTest : public ::testing::Test {
protected:
    SafeActionCoordinator::Configuration configuration() const {
        return {
            .policy = PathPolicy{{}, home.path(), {}},
            .trash =
                std::make_shared<SystemTrashProvider>(TrashMover(trash, home / "no-mountinfo", ::getuid())),
            .log = std::make_shared<AcceptingLog>(),
            .runningApplicationIds = [] { return std::set<std::string>{}; },
            .home = home.path(),
            .homeTrash = trash,
            .localize = [](std::string_view english) { return std::string(english); },
        };
    }

    test::TempDir home;
    TrashFolder trash = homeTrashFolder(home.path(), nullptr);
};

TEST_F(CoordinatorRaceTest, ATrashSwappedForALinkNeverSendsADeletionElsewhere) {
    // The decoy holds the same names as the Trash; the swap puts a link to it in the Trash folder's place.
    for (int i = 0; i < kItems; ++i) {
        writeFile(trash.filesPath() + "/" + itemName(i), "trash");
        writeFile(trash.infoFilePath(itemName(i)),
                  "[Trash Info]\nPath=/x\nDeletionDate=2024-01-01T00:00:00\n");
        writeFile(home / ("decoy/files/" + itemName(i)), "decoy");
        writeFile(home / ("decoy/info/" + itemName(i) + ".trashinfo"), "decoy");
    }
    fs::create_directory_symlink(home / "decoy", home / "swap");
    SafeActionCoordinator coordinator(configuration());
    std::vector<OperationOutcome> outcomes;
    {
        Swapper swapper(trash.path, home / "swap");
        for (int i = 0; i < kItems; ++i)
            outcomes.push_back(
                coordinator.remove(candidateAt(trash.filesPath() + "/" + itemName(i), RemovalMode::permanent),
                                   RemovalContext::emptyTrash));
    }
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(trash.path)));

    for (int i = 0; i < kItems; ++i) {
        SCOPED_TRACE(itemName(i));
        EXPECT_EQ(readFileContent(home / ("decoy/files/" + itemName(i))), "decoy");
        EXPECT_EQ(readFileContent(home / ("decoy/info/" + itemName(i) + ".trashinfo")), "decoy");
        const OperationOutcome& outcome = outcomes[static_cast<std::size_t>(i)];
        const bool removed = outcome == OperationOutcome::removedPermanently();
        // The swap may be seen as a link, as no Trash at all for a moment, or as a Trash that is not where
        // the item's path leads: each refuses.
        EXPECT_TRUE(removed || outcome == OperationOutcome::refusedProtected(kTrashIsShortcut) ||
                    outcome == OperationOutcome::refusedProtected(kTrashUnreadable) ||
                    outcome == OperationOutcome::refusedProtected(kOnlyFromTrash))
            << outcome.caseName() << ": " << outcome.text;
        EXPECT_EQ(entryExists(trash.filesPath() + "/" + itemName(i)), !removed);
        EXPECT_EQ(entryExists(trash.infoFilePath(itemName(i))), !removed);
    }
}

TEST_F(CoordinatorRaceTest, AFolderSwappedForALinkIntoAProtectedAreaGivesUpNothingProtected) {
    // "work/dir" is a link that a neighbour keeps re-pointing between the real folder and ~/.ssh, where
    // files of the same names lie.
    for (int i = 0; i < kItems; ++i) {
        writeFile(home / ("work/real/" + itemName(i)), "work");
        writeFile(home / (".ssh/" + itemName(i)), "secret");
    }
    fs::create_directories(trash.filesPath());
    fs::create_directories(trash.infoPath());
    fs::create_directory_symlink(home / "work/real", home / "work/dir");
    fs::create_directory_symlink(home / ".ssh", home / "work/alt");
    SafeActionCoordinator coordinator(configuration());
    std::vector<OperationOutcome> outcomes;
    {
        Swapper swapper(home / "work/dir", home / "work/alt");
        for (int i = 0; i < kItems; ++i)
            outcomes.push_back(
                coordinator.remove(candidateAt(home / ("work/dir/" + itemName(i)), RemovalMode::trash),
                                   RemovalContext::cleanup));
    }

    for (int i = 0; i < kItems; ++i) {
        SCOPED_TRACE(itemName(i));
        EXPECT_EQ(readFileContent(home / (".ssh/" + itemName(i))), "secret");
        const OperationOutcome& outcome = outcomes[static_cast<std::size_t>(i)];
        const bool trashed = outcome == OperationOutcome::trashed();
        // Refused on the path as given (through the link) or on the folder the move really opened.
        EXPECT_TRUE(trashed || (outcome.kind == OperationOutcome::Kind::refusedProtected &&
                                outcome.text.ends_with(kSshReason)))
            << outcome.caseName() << ": " << outcome.text;
        EXPECT_EQ(entryExists(home / ("work/real/" + itemName(i))), !trashed);
        if (trashed) {
            EXPECT_EQ(readFileContent(trash.filesPath() + "/" + itemName(i)), "work");
            EXPECT_NE(readFileContent(trash.infoFilePath(itemName(i)))
                          .find("\nPath=" + home / ("work/real/" + itemName(i)) + "\n"),
                      std::string::npos)
                << readFileContent(trash.infoFilePath(itemName(i)));
        }
    }
    std::size_t trashedCount = 0;
    for (const OperationOutcome& outcome : outcomes) trashedCount += outcome == OperationOutcome::trashed();
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(fs::directory_iterator(trash.filesPath()), fs::directory_iterator())),
              trashedCount);
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(fs::directory_iterator(trash.infoPath()), fs::directory_iterator())),
              trashedCount);
}

}  // namespace
}  // namespace novra
