#include "app/core/removal/removal_run.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/language/localized.h"
#include "app/core/removal/kept_in_place.h"
#include "app/core/removal/removal_test_fixture.h"
#include "app/core/removal/trash_removal_run.h"
#include "platform/fs/entry_info.h"
#include "platform/trash/trash_folder.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using Kind = OperationOutcome::Kind;

// Keeps the path of every entry it is asked to save; for the start record, from the n-th record on
// (1-based), or for every pending entry, it answers that the entry was not saved.
class FakeLog final : public DeletionLogging {
public:
    bool recordStart() override {
        ++starts;
        return !failStart;
    }
    bool recordPendingPermanent(const std::string& path) override {
        pending.push_back(path);
        return !failPending;
    }
    bool recordOutcome(const Candidate& candidate, const OperationOutcome&) override {
        recorded.push_back(std::filesystem::path(candidate.path).filename().string());
        return !(failRecordFrom && recorded.size() >= *failRecordFrom);
    }

    bool failStart = false;
    bool failPending = false;
    std::optional<std::size_t> failRecordFrom;
    int starts = 0;
    std::vector<std::string> pending;
    std::vector<std::string> recorded;
};

Candidate candidateAt(const std::string& path, RemovalMode mode = RemovalMode::trash) {
    return Candidate{.id = Uuid::random(),
                     .path = path,
                     .sizeInBytes = 1,
                     .category = CleanCategoryID{"user.caches"},
                     .reason = "cache",
                     .risk = RiskLevel::low,
                     .isRebuildable = true,
                     .requiresAdmin = false,
                     .removalMode = mode,
                     .protectionReason = std::nullopt,
                     .identity = std::nullopt};
}

// A temporary home with an empty home Trash, and the coordinator configuration of a run over it.
struct TestHome {
    TestHome() {
        std::filesystem::create_directories(trash.filesPath());
        std::filesystem::create_directories(trash.infoPath());
    }

    SafeActionCoordinator::Configuration configuration(std::shared_ptr<DeletionLogging> log) const {
        return test::coordinatorConfigurationIn(dir.path(), trash, std::move(log));
    }

    Candidate item(const std::string& relative, RemovalMode mode = RemovalMode::trash) const {
        return candidateAt(tree.path(relative), mode);
    }

    bool exists(const std::string& relative) const { return std::filesystem::exists(tree.path(relative)); }

    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    TrashFolder trash = homeTrashFolder(dir.path(), nullptr);
};

std::vector<Kind> kinds(const std::vector<OperationResult>& results) {
    std::vector<Kind> found;
    for (const OperationResult& result : results) found.push_back(result.outcome.kind);
    return found;
}

// Three items, a, b (a folder that holds a kept file) and c, through one run.
TEST(RemovalRunTest, ItemsGoOneAtATimeEachRecordedAndTheRunStopsWhereItMust) {
    struct Case {
        const char* name;
        bool failStart;
        std::optional<std::size_t> failRecordFrom;
        // The stop is asked for once this many items were handled.
        std::optional<std::size_t> stopAfter;
        std::vector<Kind> outcomes;
        std::vector<std::string> recorded;
        bool historyFailed;
        bool aMoved;
        bool cMoved;
    };
    const Case cases[] = {
        {"every item",
         false,
         std::nullopt,
         std::nullopt,
         {Kind::trashed, Kind::refusedProtected, Kind::trashed},
         {"a", "b", "c"},
         false,
         true,
         true},
        {"the second record is not saved",
         false,
         2,
         std::nullopt,
         {Kind::trashed, Kind::refusedProtected},
         {"a", "b"},
         true,
         true,
         false},
        {"the first record is not saved: that item alone went without one",
         false,
         1,
         std::nullopt,
         {Kind::trashed},
         {"a"},
         true,
         true,
         false},
        {"the start record is not saved: nothing is touched",
         true,
         std::nullopt,
         std::nullopt,
         {},
         {},
         true,
         false,
         false},
        {"stopped after the first item", false, std::nullopt, 1, {Kind::trashed}, {"a"}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        home.tree.file("a");
        home.tree.file("b/kept");
        home.tree.file("b/other");
        home.tree.file("c");
        auto log = std::make_shared<FakeLog>();
        log->failStart = c.failStart;
        log->failRecordFrom = c.failRecordFrom;
        std::stop_source stop;
        RemovalRun run(home.configuration(log), stop.get_token(), PathSet({home.tree.path("b/kept")}));

        std::size_t handled = 0;
        const std::vector<OperationResult> results =
            run.handle({home.item("a"), home.item("b"), home.item("c")}, RemovalContext::cleanup, {},
                       [&](const OperationResult&) {
                           if (c.stopAfter && ++handled == *c.stopAfter) stop.request_stop();
                       });

        EXPECT_EQ(kinds(results), c.outcomes);
        EXPECT_EQ(log->recorded, c.recorded);
        EXPECT_EQ(run.historyFailed(), c.historyFailed);
        EXPECT_EQ(run.mayGoOn(), !c.historyFailed && !c.stopAfter);
        EXPECT_EQ(log->starts, 1) << "one start record, before the first item";
        EXPECT_EQ(home.exists("a"), !c.aMoved);
        // The folder holding a kept file is refused whole, with the reason every run gives.
        EXPECT_TRUE(home.exists("b/kept"));
        EXPECT_TRUE(home.exists("b/other"));
        if (results.size() > 1) {
            EXPECT_EQ(results[1].outcome.text, localized(kHoldsKeptItemsText));
        }
        EXPECT_EQ(home.exists("c"), !c.cMoved);
        // Nothing more once the run may not go on; a run that goes on starts only once.
        if (!run.mayGoOn()) {
            EXPECT_TRUE(run.handle({home.item("c")}, RemovalContext::cleanup).empty());
        } else {
            home.tree.file("d");
            EXPECT_THAT(kinds(run.handle({home.item("d")}, RemovalContext::cleanup)),
                        ElementsAre(Kind::trashed));
            EXPECT_EQ(log->starts, 1);
        }
    }
}

// Items a, b and c through one run over a real history that breaks before the run or right after a's
// record: a history unusable before the run moves nothing; one that breaks during it leaves at most the
// item in flight without its record, and nothing after the fault is reported saved.
TEST(RemovalRunTest, AnUnusableHistoryMovesNothingAndABrokenOneKeepsOnlyTheItemInFlight) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool afterFirstItem;  // the history breaks once a is recorded, else before the run
        bool asNobody;        // permissions decide, so the run must not be root's
        std::function<void(const std::string& history)> breakHistory;
    };
    const auto overwriteHeader = [](const std::string& history) {
        const int fd = ::open(history.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "not a database!!", 16, 0), 16);
        ::close(fd);
    };
    const Case cases[] = {
        {"the file was deleted", false, false, [](const std::string& history) { fs::remove(history); }},
        {"the file cannot be written", false, true,
         [](const std::string& history) { ASSERT_EQ(::chmod(history.c_str(), 0444), 0); }},
        {"its folder cannot be written", false, true,
         [](const std::string& history) {
             ASSERT_EQ(::chmod(fs::path(history).parent_path().c_str(), 0555), 0);
         }},
        {"the disk takes no more", false, true,
         [](const std::string&) {
             // The file-size limit stands in for a full disk: a Trash entry fits, the history's files do not.
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{4096, 4096};
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
         }},
        {"the file was overwritten in place", false, false, overwriteHeader},
        {"the file is overwritten in place during the run", true, false, overwriteHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        home.dir.allowOthers();
        for (const char* name : {"a", "b", "c"}) home.tree.file(name);
        const std::string history = home.dir / "data/novra/history.sqlite3";
        { HistoryContainer made(history); }
        if (c.asNobody) {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home.dir.path()))
                ASSERT_EQ(::lchown(entry.path().c_str(), test::kNobodyUid, test::kNobodyGid), 0);
        }
        std::string header(16, '\0');
        std::ifstream(history, std::ios::binary).read(header.data(), 16);

        const auto runOverTheHistory = [&] {
            auto store = std::make_shared<ActivityStore>(std::make_shared<HistoryContainer>(history));
            if (!c.afterFirstItem) c.breakHistory(history);
            RemovalRun run(home.configuration(std::make_shared<SessionDeletionLog>(store, Uuid::random())),
                           {});

            const std::vector<OperationResult> results =
                run.handle({home.item("a"), home.item("b"), home.item("c")}, RemovalContext::cleanup, {},
                           [&](const OperationResult& result) {
                               if (c.afterFirstItem && result.candidate.path == home.tree.path("a"))
                                   c.breakHistory(history);
                           });

            EXPECT_TRUE(run.historyFailed());
            EXPECT_EQ(home.exists("a"), !c.afterFirstItem);
            EXPECT_EQ(home.exists("b"), !c.afterFirstItem) << "only the item in flight goes unrecorded";
            EXPECT_TRUE(home.exists("c"));
            EXPECT_EQ(results.size(), c.afterFirstItem ? 2u : 0u);
        };
        if (c.asNobody) {
            test::runAsNobody(runOverTheHistory);
        } else {
            runOverTheHistory();
        }

        if (c.afterFirstItem) {
            // With its header back, the file shows what was really saved: a, and nothing after the fault.
            std::fstream(history, std::ios::binary | std::ios::in | std::ios::out).write(header.data(), 16);
            std::vector<std::string> recorded;
            for (const ActivityRecordSnapshot& entry :
                 ActivityStore(std::make_shared<HistoryContainer>(history)).fetchSnapshots(10))
                recorded.push_back(entry.path);
            EXPECT_THAT(recorded, ElementsAre(home.tree.path("a")));
        }
    }
}

TEST(RemovalRunTest, AnItemTheFilterTurnsDownIsNeitherTouchedNorRecorded) {
    TestHome home;
    home.tree.file("a");
    home.tree.file("b");
    auto log = std::make_shared<FakeLog>();
    RemovalRun run(home.configuration(log), {});

    const std::vector<OperationResult> results = run.handle(
        {home.item("a"), home.item("b")}, RemovalContext::userSelection,
        [](const Candidate& candidate) { return std::filesystem::path(candidate.path).filename() != "a"; });

    EXPECT_THAT(kinds(results), ElementsAre(Kind::trashed));
    EXPECT_THAT(log->recorded, ElementsAre("b"));
    EXPECT_TRUE(home.exists("a"));
}

// An action decides each item in place of a plain removal: what it refuses stays and is recorded as refused,
// a kept path is refused before it is asked, and the start record still comes first.
TEST(RemovalRunTest, AnActionDecidesEachItemButAKeptPathIsRefusedWithoutIt) {
    TestHome home;
    home.tree.file("a");
    home.tree.file("b");
    home.tree.file("kept");
    auto log = std::make_shared<FakeLog>();
    RemovalRun run(home.configuration(log), {}, PathSet({home.tree.path("kept")}));
    std::vector<std::string> asked;

    const std::vector<OperationResult> results =
        run.handle({home.item("a"), home.item("b"), home.item("kept")},
                   [&](SafeActionCoordinator& coordinator, const Candidate& candidate) {
                       const std::string name = std::filesystem::path(candidate.path).filename();
                       asked.push_back(name);
                       if (name == "a") return OperationOutcome::refusedProtected("not this one");
                       return coordinator.remove(candidate, RemovalContext::userSelection);
                   });

    EXPECT_THAT(asked, ElementsAre("a", "b"));
    EXPECT_THAT(kinds(results), ElementsAre(Kind::refusedProtected, Kind::trashed, Kind::refusedProtected));
    EXPECT_EQ(results[0].outcome.text, "not this one");
    EXPECT_THAT(log->recorded, ElementsAre("a", "b", "kept"));
    EXPECT_EQ(log->starts, 1);
    EXPECT_TRUE(home.exists("a"));
    EXPECT_FALSE(home.exists("b"));
    EXPECT_TRUE(home.exists("kept"));
}

// The pending entry of a permanent deletion was not saved: the coordinator deletes nothing and records the
// refusal, and the run stops there although that record was saved.
TEST(RemovalRunTest, APendingEntryThatWasNotSavedStopsTheRun) {
    TestHome home;
    home.tree.file(".local/share/Trash/files/one");
    home.tree.file(".local/share/Trash/files/two");
    auto log = std::make_shared<FakeLog>();
    log->failPending = true;
    RemovalRun run(home.configuration(log), {});

    const std::vector<OperationResult> results =
        run.handle({home.item(".local/share/Trash/files/one", RemovalMode::permanent),
                    home.item(".local/share/Trash/files/two", RemovalMode::permanent)},
                   RemovalContext::emptyTrash);

    EXPECT_THAT(kinds(results), ElementsAre(Kind::failed));
    EXPECT_THAT(log->recorded, ElementsAre("one"));
    EXPECT_TRUE(run.historyFailed());
    EXPECT_TRUE(home.exists(".local/share/Trash/files/one"));
    EXPECT_TRUE(home.exists(".local/share/Trash/files/two"));
}

TEST(RemovalRunTest, KeepingMovedItemsTellsWhereEachItemWentInTheTrash) {
    TestHome home;
    home.tree.file("a");
    SafeActionCoordinator::Configuration configuration = home.configuration(std::make_shared<FakeLog>());
    std::shared_ptr<KeepingTrashProvider> mover = keepMovedItems(configuration);
    RemovalRun run(std::move(configuration), {});

    run.handle({home.item("a")}, RemovalContext::cleanup);

    EXPECT_EQ(mover->takeLastMoved(), std::optional<std::string>(home.trash.filesPath() + "/a"));
    EXPECT_EQ(mover->takeLastMoved(), std::nullopt);
}

// Emptying the Trash deletes for good only what stands under each confirmed name as it stood when the user
// confirmed it: a folder deleted and made again since (the file system may hand it the freed inode) or a
// file rewritten in place with its size and time put back stays, with the reason; a gone item is not handled.
TEST(RemovalRunTest, EmptyingTheTrashDeletesOnlyTheEntriesTheUserConfirmed) {
    const std::string changed =
        "another item now stands at this path; it changed after the scan and was left in place";
    const std::string rewritten = "this file was changed after the scan and was left in place";
    const std::string files = ".local/share/Trash/files/";
    struct Case {
        std::string name;
        std::string fixture;  // below the Trash's files/ folder
        std::string item;     // the confirmed Trash item
        std::function<void(TestHome&)> afterConfirmation;
        std::vector<Kind> expected;
        std::string reason;
        std::string survivor;  // below files/, empty when nothing stays
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"unchanged folder", "Project/old.txt", "Project", [](TestHome&) {},
         {Kind::removedPermanently}, "", ""},
        {"folder deleted and made again with new content", "Project/old.txt", "Project",
         [&](TestHome& home) { test::remakeFolderOnItsInode(home.tree.path(files + "Project"), "thesis.tex"); },
         {Kind::refusedProtected}, changed, "Project/thesis.tex"},
        {"file rewritten in place, size and time put back", "notes.txt", "notes.txt",
         [&](TestHome& home) {
             const std::string path = home.tree.path(files + "notes.txt");
             std::error_code error;
             const Date modified = fs::entryInfo(path, error).value().modificationDate;
             test::writeFile(path, "y");
             test::setTimes(path, modified);
         },
         {Kind::refusedProtected}, rewritten, "notes.txt"},
        {"gone", "notes.txt", "notes.txt",
         [&](TestHome& home) { std::filesystem::remove(home.tree.path(files + "notes.txt")); }, {}, "", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        home.tree.fileWithContent(files + c.fixture, "x");
        Candidate item = home.item(files + c.item, RemovalMode::permanent);
        const std::optional<ItemIdentity> confirmed = readItemIdentity(item.path);
        ASSERT_TRUE(confirmed.has_value());
        c.afterConfirmation(home);
        auto log = std::make_shared<FakeLog>();
        RemovalRun run(home.configuration(log), {});

        const std::vector<OperationResult> results = emptyConfirmedTrash(run, {{item, *confirmed}});

        EXPECT_EQ(kinds(results), c.expected);
        if (!results.empty() && !c.reason.empty()) {
            EXPECT_EQ(results[0].outcome.text, c.reason);
        }
        EXPECT_EQ(log->recorded.size(), c.expected.size());
        if (!c.survivor.empty()) {
            EXPECT_TRUE(home.exists(files + c.survivor));
        } else {
            EXPECT_FALSE(home.exists(files + c.item));
        }
    }
}

TEST(SafeWithoutReviewTest, OnlyLowRiskUnprotectedItemsBoundForTheTrash) {
    struct Case {
        RiskLevel risk;
        RemovalMode mode;
        std::optional<std::string> protection;
        bool safe;
    };
    const Case cases[] = {
        {RiskLevel::low, RemovalMode::trash, std::nullopt, true},
        {RiskLevel::low, RemovalMode::permanent, std::nullopt, false},
        {RiskLevel::low, RemovalMode::trash, "protegido", false},
        {RiskLevel::moderate, RemovalMode::trash, std::nullopt, false},
        {RiskLevel::high, RemovalMode::trash, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Candidate candidate = candidateAt("/home/u/.cache/x", c.mode);
        candidate.risk = c.risk;
        candidate.protectionReason = c.protection;
        EXPECT_EQ(isSafeWithoutReview(candidate), c.safe) << rawValue(c.risk) << " " << rawValue(c.mode);
    }
}

}  // namespace
}  // namespace novra
