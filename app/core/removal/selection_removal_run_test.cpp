/*
 * Runs `moveSelectionToTrash` on real files below a temporary home and checks the progress pairs
 * it reports and the number of results it returns. The fixture points the environment at that home
 * and puts the preferences in memory, so the run meets a Trash and a history of its own. For each
 * case four files are picked, one of them protected. The progress callback both records the counts
 * and asks for the stop, which ties the stop to an exact item instead of to timing.
 */
#include "app/core/removal/selection_removal_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "platform/fs/entry_info.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Counts = std::vector<std::pair<std::int64_t, std::int64_t>>;

// A home with its own Trash and history, and the standard preferences in memory, for runs of this moment.
class SelectionRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        setStandardPreferencesForTesting(std::make_shared<MemoryPreferenceStore>());
        std::filesystem::create_directories(home + "/.local/share/Trash/files");
        std::filesystem::create_directories(home + "/.local/share/Trash/info");
    }
    void TearDown() override { setStandardPreferencesForTesting(nullptr); }

    Candidate fileCandidate(const std::string& name) {
        // The file must exist before the candidate is built, because the identity below is read
        // from the entry on disk.
        const std::string path = tree.file("picked/" + name, {.size = 4096});
        return Candidate{.id = Uuid::random(),
                         .path = path,
                         .sizeInBytes = 4096,
                         .category = CleanCategoryID{"projects"},
                         .reason = "Picked",
                         .risk = RiskLevel::moderate,
                         .isRebuildable = false,
                         .requiresAdmin = false,
                         .removalMode = RemovalMode::trash,
                         .protectionReason = std::nullopt,
                         .identity = fs::entryIdentity(path)};
    }

    // The order of these members matters: each is built from the ones above it, and destruction in
    // reverse keeps the folder until its users are gone.
    test::TempDir dir;
    std::string home = dir / "home";
    test::ScopedEnvironment homeVariable{"HOME", home};
    test::ScopedEnvironment dataVariable{"XDG_DATA_HOME", home + "/.local/share"};
    test::ScopedEnvironment configVariable{"XDG_CONFIG_HOME", dir / "config"};
    test::ScopedEnvironment sandboxVariable{"APP_SANDBOX_CONTAINER_ID", std::nullopt};
    test::FixtureTree tree{home};
    std::shared_ptr<HistoryContainer> history = std::make_shared<HistoryContainer>(dir / "history.sqlite3");
};

TEST_F(SelectionRunTest, TheRunCountsEachItemOfItsPlanUntilItEndsOrStops) {
    struct Case {
        const char* name;
        bool turnDownB;          // `stillWanted` turns the second item down
        std::int64_t stopAfter;  // a stop is asked for once this many were handled; 0: never
        Counts expected;
        std::size_t results;
    };
    // In the first case b is turned down: it raises the count to 2 but leaves no result, so a and
    // c make 2 results. In the second the stop is asked for during the report {1, 3}, so neither
    // {2, 3} nor a second result follows.
    const std::vector<Case> cases = {
        {"a whole run, a turned-down item counted too", true, 0, {{0, 3}, {1, 3}, {2, 3}, {3, 3}}, 2},
        {"a stop ends the count where the run stopped", false, 1, {{0, 3}, {1, 3}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Candidate> selected = {fileCandidate("a"), fileCandidate("b"), fileCandidate("c"),
                                           fileCandidate("kept")};
        selected[3].protectionReason = "Protected";  // not part of the plan, so not of the total
        const std::string turnedDown = selected[1].path;
        std::stop_source stop;
        Counts reported;
        const SelectionRunResults run = moveSelectionToTrash(
            selected,
            std::make_shared<SessionDeletionLog>(std::make_shared<ActivityStore>(history), Uuid::random()),
            stop.get_token(),
            [&](const Candidate& candidate) { return !c.turnDownB || candidate.path != turnedDown; },
            [&](std::int64_t handled, std::int64_t total) {
                reported.emplace_back(handled, total);
                // Without the test for 0, the opening report (0 handled) would equal a `stopAfter`
                // of 0 and stop the whole run.
                if (c.stopAfter > 0 && handled == c.stopAfter) stop.request_stop();
            });
        EXPECT_EQ(reported, c.expected);
        EXPECT_EQ(run.results.size(), c.results);
        // Both cases share one fixture, so files left in place by the first would still be there
        // for the second.
        std::filesystem::remove_all(home + "/picked");
    }
}

}  // namespace
}  // namespace novra
