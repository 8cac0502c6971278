#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "app/core/removal/application_roots.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "tests/support/app_bundle_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = OperationOutcome::Kind;

const std::string kInvalidIdentity = "system app or invalid identity";
const std::string kInvalidTarget = "invalid uninstall target";
const std::string kRunning = "the app is running; quit it before uninstalling";
const std::string kNeedsTrash = "uninstalling requires recoverable removal (Trash)";
const std::string kNotOwned = "item does not belong exactly to the selected app";

class RecordingLog final : public DeletionLogging {
public:
    bool recordStart() override {
        ++starts;
        return !failStart;
    }
    bool recordPendingPermanent(const std::string& path) override {
        pending.push_back(path);
        return true;
    }
    bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) override {
        outcomes.emplace_back(candidate.path, outcome);
        return !(failFrom && outcomes.size() >= *failFrom);
    }

    bool failStart = false;  // the start record is not saved
    int starts = 0;
    std::optional<std::size_t> failFrom;  // 1-based: this entry and the later ones are not saved
    std::vector<std::string> pending;
    std::vector<std::pair<std::string, OperationOutcome>> outcomes;
};

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

Candidate candidateAt(const std::string& path, RemovalMode mode = RemovalMode::trash) {
    return Candidate{.id = Uuid::random(),
                     .path = path,
                     .sizeInBytes = 1,
                     .category = CleanCategoryID::applicationsUninstall(),
                     .reason = "leftover",
                     .risk = RiskLevel::moderate,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = mode,
                     .protectionReason = std::nullopt,
                     .identity = std::nullopt};
}

// A home with Example.app (com.example.app, with the XPC service com.example.app.fetch, signed for the
// group group.com.example.tools) in its Applications folder, and the coordinator of an uninstall run.
class UninstallExecutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::makeAppBundle(tree, "Applications/Example.app",
                            {.identifier = "com.example.app",
                             .identityJson = R"({"applicationGroups": ["group.com.example.tools"]})"});
        test::makeAppBundle(tree, "Applications/Example.app/Contents/XPCServices/Fetch.xpc",
                            {.identifier = "com.example.app.fetch"});
        tree.folder(".local/share/Trash/files");
        tree.folder(".local/share/Trash/info");
    }

    std::string library(const std::string& relative) const { return dir / ("Library/" + relative); }

    SafeActionCoordinator& coordinator() {
        if (!coordinator_) {
            const TrashFolder trash = homeTrashFolder(dir.path(), nullptr);
            coordinator_ = std::make_unique<SafeActionCoordinator>(SafeActionCoordinator::Configuration{
                .policy = PathPolicy{{}, dir.path(), {}},
                .trash = std::make_shared<SystemTrashProvider>(
                    TrashMover(trash, dir / "no-mountinfo", ::getuid())),
                .log = log,
                .allowedAppRoots = defaultAllowedAppRoots(dir.path()),
                .runningBundleIDs = [this] { return running; },
                .home = dir.path(),
                .homeTrash = trash,
                .localize = [](std::string_view english) { return std::string(english); },
            });
        }
        return *coordinator_;
    }

    UninstallPlan plan(std::vector<Candidate> candidates, std::string bundleID = "com.example.app",
                       std::string bundle = {}) const {
        return UninstallPlan{.id = Uuid::random(),
                             .createdAt = std::chrono::system_clock::now(),
                             .appBundleID = std::move(bundleID),
                             .appBundleURL = bundle.empty() ? dir / "Applications/Example.app" : bundle,
                             .candidates = std::move(candidates)};
    }

    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    std::set<std::string> running;

private:
    std::unique_ptr<SafeActionCoordinator> coordinator_;
};

TEST_F(UninstallExecutionTest, MovesWhatBelongsToTheAppAndRefusesTheRest) {
    const std::vector<std::string> owned{
        dir / "Applications/Example.app",
        tree.file("Library/Caches/com.example.app/cache.db"),
        tree.file("Library/Preferences/com.example.app.plist"),
        tree.folder("Library/Containers/com.example.app.fetch"),
        tree.folder("Library/Group Containers/group.com.example.tools"),
        tree.file("Library/LaunchAgents/com.example.app.agent.plist"),
    };
    const std::string foreign = tree.folder("Library/Caches/com.other.app");
    const std::string byHost = tree.file("Library/Preferences/ByHost/com.example.app.0A1B.plist");
    const std::string permanent = tree.file("Library/Logs/com.example.app/old.log");

    std::vector<Candidate> candidates;
    for (const std::string& path : owned) candidates.push_back(candidateAt(path));
    candidates.push_back(candidateAt(foreign));
    candidates.push_back(candidateAt(byHost));
    candidates.push_back(candidateAt(dir / "Library/Logs/com.example.app", RemovalMode::permanent));
    std::vector<std::string> reported;

    const SafeActionCoordinator::RunResults run = coordinator().uninstall(
        plan(candidates), [&](const OperationResult& result) { reported.push_back(result.candidate.path); });

    ASSERT_EQ(run.results.size(), candidates.size());
    ASSERT_EQ(log->outcomes.size(), candidates.size());
    EXPECT_FALSE(run.historyFailed);
    std::vector<std::string> handled;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const OperationResult& result = run.results[i];
        handled.push_back(result.candidate.path);
        const OperationOutcome expected = i < owned.size() ? OperationOutcome::trashed()
                                          : i == owned.size() + 2
                                              ? OperationOutcome::refusedProtected(kNeedsTrash)
                                              : OperationOutcome::refusedProtected(kNotOwned);
        EXPECT_EQ(result.outcome, expected) << result.candidate.path;
        EXPECT_EQ(log->outcomes[i], std::pair(result.candidate.path, expected));
    }
    EXPECT_EQ(reported, handled);
    for (const std::string& path : owned) EXPECT_FALSE(exists(path)) << path;
    EXPECT_TRUE(exists(foreign));
    EXPECT_TRUE(exists(byHost));
    EXPECT_TRUE(exists(permanent));
    EXPECT_TRUE(exists(dir / ".local/share/Trash/files/Example.app/Contents/Info.plist"));
    EXPECT_THAT(log->pending, IsEmpty());
}

TEST_F(UninstallExecutionTest, RefusesTheWholePlanWhenTheAppCannotBeUninstalled) {
    test::makeAppBundle(tree, "Applications/Tools/Nested.APP", {.identifier = "com.example.app"});
    test::makeAppBundle(tree, "Users/Shared/Example.app", {.identifier = "com.example.app"});
    test::makeAppBundle(tree, "Applications Extra/Example.app", {.identifier = "com.example.app"});
    tree.folder("Applications/Example.bundle");
    struct Case {
        std::string name;
        std::string bundleID;
        std::string bundle;  // relative to the home
        bool runs;
        std::optional<std::string> refusal;  // none: the checks pass
    };
    const std::vector<Case> cases{
        {"empty identifier", "", "Applications/Example.app", false, kInvalidIdentity},
        {"protected system app", "com.apple.finder", "Applications/Example.app", false, kInvalidIdentity},
        {"unknown identifier", "unknown", "Applications/Example.app", false, kInvalidTarget},
        {"malformed identifier", "com.example_app", "Applications/Example.app", false, kInvalidTarget},
        {"not an app bundle", "com.example.app", "Applications/Example.bundle", false, kInvalidTarget},
        {"shared users folder", "com.example.app", "Users/Shared/Example.app", false, kInvalidTarget},
        {"look-alike folder", "com.example.app", "Applications Extra/Example.app", false, kInvalidTarget},
        {"running", "com.example.app", "Applications/Example.app", true, kRunning},
        {"subfolder, upper-case extension", "com.example.app", "Applications/Tools/Nested.APP", false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string bundle = dir / c.bundle;
        const std::string cache = dir / "Library/Caches/com.example.app";
        tree.folder("Library/Caches/com.example.app");
        running = c.runs ? std::set<std::string>{c.bundleID} : std::set<std::string>{};
        log->outcomes.clear();

        const SafeActionCoordinator::RunResults run =
            coordinator().uninstall(plan({candidateAt(cache), candidateAt(bundle)}, c.bundleID, bundle));

        ASSERT_EQ(run.results.size(), 2u) << c.name;
        for (const OperationResult& result : run.results) {
            EXPECT_EQ(result.outcome, c.refusal ? OperationOutcome::refusedProtected(*c.refusal)
                                                : OperationOutcome::trashed())
                << c.name << ": " << result.candidate.path;
        }
        EXPECT_EQ(exists(cache), c.refusal.has_value()) << c.name;
        EXPECT_EQ(exists(bundle), c.refusal.has_value()) << c.name;
        EXPECT_EQ(log->outcomes.size(), 2u) << c.name;
    }
}

TEST_F(UninstallExecutionTest, OwnsOnlyTheAppsExactPlaces) {
    const std::set<std::string> ids{"com.example.app", "com.example.app.fetch"};
    const std::set<std::string> groups{"group.com.example.tools"};
    struct Case {
        std::string path;  // relative to the Library, or to the home when it begins with "/"
        bool withGroups;
        bool belongs;
    };
    const std::vector<Case> cases{
        {"Preferences/com.example.app.plist", true, true},
        {"Preferences/ByHost/com.example.app.0A1B.plist", true, false},
        {"Preferences/com.example.app.plist.lockfile", true, false},
        {"Preferences/com.example.app.fetch.plist", true, true},
        {"Caches/com.example.app", true, true},
        {"Caches/com.example.app/sub/file", true, true},
        {"Caches/com.example.appx", true, false},
        {"Caches/com.example.app.helper", true, false},
        {"Caches", true, false},
        {"Caches/com.example.app/../com.other.app", true, false},
        {"Saved Application State/com.example.app.savedState/data", true, true},
        {"WebKit/com.apple.WebKit.WebContent/com.example.app", true, true},
        {"HTTPStorages/com.example.app.binarycookies", true, true},
        {"Cookies/com.example.app.binarycookies", true, true},
        {"Containers/com.example.app", true, true},
        {"Containers/com.example.app.agent/Data/file", true, true},
        {"Containers/com.example.appextra", true, false},
        {"Containers/com.example.app-beta", true, false},
        {"Application Scripts/com.example.app.fetch", true, true},
        {"Application Support/FileProvider/com.example.app.sync", true, true},
        {"LaunchAgents/com.example.app.plist", true, true},
        {"LaunchAgents/com.example.app.agent.plist", true, true},
        {"LaunchAgents/com.example.app", true, false},
        {"LaunchAgents/com.example.application.plist", true, false},
        {"Group Containers/group.com.example.tools", true, true},
        {"Group Containers/group.com.example.tools/Library/x", true, true},
        {"Group Containers/group.com.example.tools", false, false},
        {"Group Containers/group.com.other", true, false},
        {"/.config/com.example.app", true, true},
        {"/.cache/com.example.app.fetch/blob", true, true},
        {"/.local/share/com.example.app", true, true},
        {"/.local/share/com.example.appx", true, false},
        {"/.local/com.example.app", true, false},
        {"/.config", true, false},
        {"/Applications/Example.app", true, true},
        {"/Applications/Example.app/Contents/Info.plist", true, false},
        {"/other/Library/Caches/com.example.app", true, false},
    };
    for (const Case& c : cases) {
        const std::string path = c.path.starts_with('/') ? dir.path() + c.path : library(c.path);
        EXPECT_EQ(
            coordinator().belongsExactlyToApp(path, ids, c.withGroups ? groups : std::set<std::string>{},
                                              dir / "Applications/Example.app"),
            c.belongs)
            << c.path << (c.withGroups ? "" : " (no groups)");
    }
}

TEST_F(UninstallExecutionTest, StopsBetweenItemsWhenAskedOrWhenHistoryCannotBeSaved) {
    std::vector<Candidate> candidates;
    for (int i = 1; i <= 5; ++i) {
        candidates.push_back(candidateAt(tree.file("Library/Caches/com.example.app/" + std::to_string(i))));
    }
    std::stop_source stop;
    int handled = 0;
    const SafeActionCoordinator::RunResults stopped = coordinator().uninstall(
        plan(candidates),
        [&](const OperationResult&) {
            if (++handled == 3) stop.request_stop();
        },
        stop.get_token());

    EXPECT_EQ(stopped.results.size(), 3u);
    EXPECT_EQ(log->outcomes.size(), 3u);
    EXPECT_EQ(log->starts, 1);
    EXPECT_TRUE(exists(candidates[3].path));
    EXPECT_TRUE(exists(candidates[4].path));

    // A history that takes nothing before the first item: nothing is touched.
    log->outcomes.clear();
    log->failStart = true;
    const SafeActionCoordinator::RunResults unusable =
        coordinator().uninstall(plan({candidates[3], candidates[4]}));
    EXPECT_TRUE(unusable.historyFailed);
    EXPECT_THAT(unusable.results, IsEmpty());
    EXPECT_THAT(log->outcomes, IsEmpty());
    EXPECT_TRUE(exists(candidates[3].path));
    EXPECT_TRUE(exists(candidates[4].path));

    // A history that breaks on the first record: that item alone went, the next stays.
    log->failStart = false;
    log->failFrom = 1;
    const SafeActionCoordinator::RunResults unsaved =
        coordinator().uninstall(plan({candidates[3], candidates[4]}));
    EXPECT_TRUE(unsaved.historyFailed);
    EXPECT_EQ(unsaved.results.size(), 1u);
    EXPECT_FALSE(exists(candidates[3].path));
    EXPECT_TRUE(exists(candidates[4].path));
}

TEST_F(UninstallExecutionTest, AnEmptyPlanGivesNothingAndWritesNothing) {
    EXPECT_THAT(coordinator().uninstall(plan({})).results, IsEmpty());
    EXPECT_THAT(coordinator().uninstall(plan({}, "")).results, IsEmpty());
    EXPECT_THAT(log->outcomes, IsEmpty());
    EXPECT_EQ(log->starts, 0);
}

}  // namespace
}  // namespace novra
