// One whole cleanup through the core: a home folder is scanned with the shipped catalog and the installer
// finder, the low-risk unprotected candidates become the plan, the remover moves them to the home's Trash
// under one session log, and the history tells what happened to each of them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/catalog/clean_catalog.h"
#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/history/session_deletion_log.h"
#include "app/core/model/removal_plan.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "app/core/safety/ai_data_protection.h"
#include "app/core/safety/path_policy.h"
#include "app/engines/clean/clean_scanner.h"
#include "app/engines/installers/installer_finder.h"
#include "platform/trash/trash_folder.h"
#include "platform/trash/trash_mover.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using ::testing::UnorderedElementsAreArray;

const std::string kExceptionReason = "protegido pela sua lista de exceções";
const std::string kAIDataReason = "configuração, memória ou credencial de ferramenta de IA";

// What becomes of one entry of the fixture home.
enum class Fate {
    trashed,        // proposed, preselected, moved to the Trash
    vanished,       // proposed and preselected, gone before the run: skipped as missing
    notProposed,    // no rule takes it
    reviewOnly,     // proposed unprotected but not low-risk: listed, not preselected, left alone
    protectedKept,  // proposed with a protection reason: never selectable, left alone
};

struct FixtureEntry {
    std::string relative;
    bool isFolder;
    std::chrono::hours age;
    Fate fate;
    std::optional<std::string> protection = std::nullopt;
};

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// The installers rule of the Clean screen turns each installer found into a candidate like this.
Candidate installerCandidate(const InstallerFile& file) {
    return Candidate{.id = Uuid::random(),
                     .path = file.url,
                     .sizeInBytes = file.sizeInBytes,
                     .category = CleanCategoryID::installers(),
                     .reason = "Installer found in scan",
                     .risk = RiskLevel::moderate,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::trash,
                     .protectionReason = std::nullopt,
                     .identity = std::nullopt};
}

TEST(CleanupEndToEndTest, ScannedLowRiskItemsGoToTheTrashWithOneHistoryRecordEach) {
    test::TempDir temp;
    const test::FixtureTree home(temp / "home");
    home.folder("");
    const std::vector<FixtureEntry> fixture = {
        {".local/state/log/old.log", false, 10 * 24h, Fate::trashed},
        {".local/state/log/vanished.log", false, 10 * 24h, Fate::vanished},
        {".local/state/log/new.log", false, 24h, Fate::notProposed},
        {".cache/com.example.editor", true, 3 * 24h, Fate::trashed},
        {".cache/com.example.keep", true, 3 * 24h, Fate::protectedKept, kExceptionReason},
        {".cache/fresh", true, 1h, Fate::notProposed},
        // The browser's cache under its own rule, what lies beside it under the caches rule.
        {".cache/mozilla/firefox/ab12.default-release/cache2/entries", true, 10 * 24h, Fate::trashed},
        {".cache/mozilla/firefox/ab12.default-release/startupCache", true, 10 * 24h, Fate::trashed},
        {".config/Code/Cache/Cache_Data", true, 10 * 24h, Fate::trashed},
        {"Downloads/movie.mp4.part", false, 10 * 24h, Fate::reviewOnly},
        {"Downloads/debian-12.iso", false, 24h, Fate::reviewOnly},
        {"Downloads/Setup.deb", false, 24h, Fate::reviewOnly},
        {"Documents/report.txt", false, 400 * 24h, Fate::notProposed},
        {".cache/huggingface/hub", true, 10 * 24h, Fate::reviewOnly},
        {".cache/huggingface/token", false, 10 * 24h, Fate::protectedKept, kAIDataReason},
        // What the user would miss: the browser profile, settings and the keyring.
        {".mozilla/firefox/ab12.default-release/places.sqlite", false, 400 * 24h, Fate::notProposed},
        {".config/Code/User/settings.json", false, 400 * 24h, Fate::notProposed},
        {".local/share/keyrings/login.keyring", false, 400 * 24h, Fate::notProposed},
    };
    const Date now = std::chrono::system_clock::now();
    for (const FixtureEntry& entry : fixture) {
        std::string path = home.path(entry.relative);
        if (entry.isFolder) {
            home.file(entry.relative + "/blob", {.size = 5000});
        } else {
            home.file(entry.relative, {.size = 3000});
        }
        // After the contents, since writing into a folder renews its date.
        test::setTimes(path, now - entry.age);
    }

    // The scan, with the safety inputs of this run.
    const std::string homePath = home.root();
    const PathPolicy policy{
        {home.path(".cache/com.example.keep")}, homePath, AIDataProtection::symlinkAliases(homePath)};
    const CleanCatalog catalog = CleanCatalog::load();
    ASSERT_FALSE(catalog.rules.empty());
    // The base folders are those of the fixture home, whatever the environment running the test says.
    CleanScanner scanner(
        policy, AppProtectionPolicy{}, homePath, [] { return std::chrono::system_clock::now(); },
        [](const std::string&) { return std::optional<std::string>(); });
    std::vector<Candidate> candidates = scanner.scan(catalog.rules).value;
    for (const InstallerFile& file :
         InstallerFinder::find(homePath, home.path("Downloads"), InstallerFinder::kNoDepthLimit, homePath)
             .value) {
        candidates.push_back(installerCandidate(file));
    }

    CleanupPlan plan{Uuid::random(), now, {}};
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(plan.candidates),
                 [](const Candidate& c) { return c.risk == RiskLevel::low && !c.protectionReason; });

    std::map<std::string, const Candidate*> proposed;
    for (const Candidate& candidate : candidates) proposed[candidate.path] = &candidate;
    std::set<std::string> planned;
    for (const Candidate& candidate : plan.candidates) planned.insert(candidate.path);

    for (const FixtureEntry& entry : fixture) {
        SCOPED_TRACE(entry.relative);
        const std::string path = home.path(entry.relative);
        const auto found = proposed.find(path);
        ASSERT_EQ(found != proposed.end(), entry.fate != Fate::notProposed);
        EXPECT_EQ(planned.contains(path), entry.fate == Fate::trashed || entry.fate == Fate::vanished);
        if (found != proposed.end()) {
            EXPECT_EQ(found->second->protectionReason, entry.protection);
        }
    }
    ASSERT_EQ(plan.candidates.size(), 6u);

    // Between the scan and the run the user deletes one item.
    std::filesystem::remove(home.path(".local/state/log/vanished.log"));

    // The run: one coordinator, one session log over the history, the Trash inside the fixture home.
    auto container = std::make_shared<HistoryContainer>(home.path(".local/share/novra/history.sqlite3"));
    auto store = std::make_shared<ActivityStore>(container);
    const Uuid session = Uuid::random();
    auto log = std::make_shared<SessionDeletionLog>(store, session);
    const TrashFolder trash = homeTrashFolder(homePath, nullptr);
    SafeActionCoordinator coordinator({
        .policy = policy,
        .trash = std::make_shared<SystemTrashProvider>(TrashMover(trash, "/proc/self/mountinfo", ::getuid())),
        .log = log,
        .runningApplicationIds = [] { return std::set<std::string>{}; },
        .home = homePath,
        .homeTrash = trash,
        .localize = {},
    });
    for (const Candidate& candidate : plan.candidates) {
        const OperationOutcome outcome = coordinator.remove(candidate, RemovalContext::cleanup);
        ASSERT_TRUE(coordinator.recordResult(candidate, outcome).recorded) << candidate.path;
    }

    // The surviving tree and the Trash.
    for (const FixtureEntry& entry : fixture) {
        SCOPED_TRACE(entry.relative);
        const std::string name = std::filesystem::path(entry.relative).filename();
        const bool inTrash = exists(trash.filesPath() + "/" + name);
        EXPECT_EQ(exists(home.path(entry.relative)),
                  entry.fate != Fate::trashed && entry.fate != Fate::vanished);
        EXPECT_EQ(inTrash, entry.fate == Fate::trashed);
        EXPECT_EQ(exists(trash.infoFilePath(name)), entry.fate == Fate::trashed);
        if (entry.isFolder && inTrash) {
            EXPECT_TRUE(exists(trash.filesPath() + "/" + name + "/blob"));
        }
    }

    // The history: one record per planned item, all of this session.
    struct Record {
        std::string path;
        std::string outcome;
        std::optional<std::int64_t> size;
        bool operator==(const Record&) const = default;
    };
    std::vector<Record> expected;
    for (const Candidate& candidate : plan.candidates) {
        const bool vanished = candidate.path == home.path(".local/state/log/vanished.log");
        expected.push_back({candidate.path, vanished ? "skippedMissing" : "trashed", candidate.sizeInBytes});
    }
    std::vector<Record> recorded;
    for (const ActivityRecordSnapshot& snapshot : store->fetchSnapshots(100)) {
        EXPECT_EQ(snapshot.sessionID, session);
        EXPECT_EQ(snapshot.mode, "trash");
        EXPECT_EQ(snapshot.detail, std::nullopt);
        recorded.push_back({snapshot.path, snapshot.outcome, snapshot.sizeInBytes});
    }
    EXPECT_THAT(recorded, UnorderedElementsAreArray(expected));
}

}  // namespace
}  // namespace novra
