/*
 * Follows the progress of a removal run from its source to the screen. One test records the raw
 * counts a run reports for its plan, one checks the sentence made from a count, and one checks the
 * sampler that sits between a fast run and the signals a view listens to.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "app/features/maintenance/model/maintenance_test_fixture.h"
#include "app/features/maintenance/model/run_progress_sampler.h"
#include "app/features/maintenance/model/selection_removal_run.h"
#include "platform/fs/entry_info.h"

namespace novra {
namespace {

using Counts = std::vector<std::pair<std::int64_t, std::int64_t>>;

class SelectionRunProgressTest : public test::MaintenanceFixture {
protected:
    // Makes a real file, because the candidate carries the identity read from disk and the run
    // moves the file itself.
    Candidate fileCandidate(const std::string& name) {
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
};

TEST_F(SelectionRunProgressTest, TheRunCountsEachItemOfItsPlanUntilItEndsOrStops) {
    struct Case {
        const char* name;
        bool turnDownB;          // `stillWanted` turns the second item down
        std::int64_t stopAfter;  // a stop is asked for once this many were handled; 0: never
        Counts expected;
        std::size_t results;
    };
    // Four candidates are picked but one is protected, so the total is 3. In the first case b is
    // turned down: the count still reaches 3, while only a and c leave a result.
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
                // The stop is asked for from inside the progress callback, after item 1 and before
                // item 2, so {1, 3} is the last count and one result comes back.
                if (c.stopAfter > 0 && handled == c.stopAfter) stop.request_stop();
            });
        EXPECT_EQ(reported, c.expected);
        EXPECT_EQ(run.results.size(), c.results);
        // Both cases use the same file names, so whatever a case left in the folder is cleared
        // before the next one creates its files.
        std::filesystem::remove_all(home + "/picked");
    }
}

using RunProgressLineTest = test::MaintenanceFixture;

TEST_F(RunProgressLineTest, TheLineCountsOnlyOnceTheRunKnowsItsSize) {
    applyLanguageBundle(AppLanguage::en);
    // A total of 0 means the size is not known yet, so no figures appear; with a total of 40 even
    // a handled count of 0 is shown.
    EXPECT_EQ(runProgressLine({0, 0}).toStdString(), "Moving items to the Trash…");
    EXPECT_EQ(runProgressLine({0, 40}).toStdString(), "Moving items to the Trash… 0 of 40");
    EXPECT_EQ(runProgressLine({12, 40}).toStdString(), "Moving items to the Trash… 12 of 40");
    applyLanguageBundle(AppLanguage::de);
    EXPECT_EQ(runProgressLine({12, 40}).toStdString(), "Objekte werden in den Papierkorb gelegt … 12 von 40");
    // The language applies beyond this test body, so it is set back to English for the tests that
    // follow.
    applyLanguageBundle(AppLanguage::en);
}

TEST(RunProgressSamplerTest, ManyItemsBetweenTwoSamplesMakeOneChangeAndTheEndTakesTheLastCount) {
    RunProgressSampler sampler;
    QSignalSpy changes(&sampler, &RunProgressSampler::changed);
    const RunProgressCallback first = sampler.start();
    // The 1001 calls come without the event loop running in between, so only the last count is
    // left to be sampled.
    for (std::int64_t handled = 0; handled <= 1000; ++handled) first(handled, 1000);
    ASSERT_TRUE(test::processEventsUntil([&] { return sampler.progress() == RunProgress{1000, 1000}; }));
    EXPECT_EQ(changes.count(), 1);  // one sample, not one signal per item

    // The next run starts from nothing; the earlier run's callback no longer moves what is shown, and the
    // end takes the last count at once.
    const RunProgressCallback next = sampler.start();
    EXPECT_EQ(sampler.progress(), RunProgress{});
    first(7, 1000);
    next(1, 2);
    sampler.finish();
    EXPECT_EQ(sampler.progress(), (RunProgress{1, 2}));
    // One sample from the first run, the reset to nothing at the second start and the final count
    // make 3; the late call of the old callback adds none.
    EXPECT_EQ(changes.count(), 3);
}

}  // namespace
}  // namespace novra
