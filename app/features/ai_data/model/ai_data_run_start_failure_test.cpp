// A removal run whose work throws before its first item: the screen says so and keeps the pick.

#include <gtest/gtest.h>

#include "app/features/ai_data/model/ai_data_view_model.h"
#include "app/ui/tasks/screen_services.h"
#include "tests/support/run_start_failure.h"

namespace novra {
namespace {

using AIDataRunStartFailureTest = test::RunStartFailureTest;

TEST_F(AIDataRunStartFailureTest, TheScreenSaysTheRunCouldNotStartAndKeepsTheSelection) {
    // This single file gives the scan one cache entry. Cache entries with a target are
    // preselected, so the test can confirm without selecting anything.
    tree.file(".demo/cache/a.bin", {.size = 4096});
    AIDataSources sources;
    sources.loadCatalog = [] {
        return AIDataCatalog::decode(R"({"version": 1, "tools": [
          {"id": "demo", "name": "Demo", "symbol": "brain", "source": "fixture", "items": [
            {"id": "cache", "title": "Cache", "category": "cache", "path": "~/.demo/cache", "children": true}
          ]}]})");
    };
    sources.runningApplicationIds = [] { return std::vector<std::string>(); };
    sources.moveToTrash = test::throwingMove;
    AIDataViewModel m(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    // The history store has to exist before confirmMove, which would otherwise refuse the removal
    // and never reach the throwing move.
    m.prepare(history);
    m.scan();
    EXPECT_TRUE(test::processEventsUntil([&] { return m.phase() == ReviewFlowPhase::review; }));
    m.confirmMove();
    // confirmMove has already set the executing phase, so leaving it means that removalEnded has
    // run.
    const test::RunEnd end = waitFor([&] { return m.phase() != ReviewFlowPhase::executing; },
                                     [&] {
                                         // One selected entry in the review phase also shows that
                                         // no rescan began, since scan() empties the selection and
                                         // changes the phase.
                                         return test::RunEnd{m.errorMessage(), m.selection().size() == 1,
                                                             m.phase() == ReviewFlowPhase::review};
                                     });
    expectRunNotStarted(end);
}

}  // namespace
}  // namespace novra
