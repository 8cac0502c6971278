// A removal run whose work throws before its first item: the screen says so and keeps the pick.

#include <gtest/gtest.h>

#include "app/features/projects/model/projects_view_model.h"
#include "app/ui/tasks/screen_services.h"
#include "tests/support/run_start_failure.h"

namespace novra {
namespace {

using ProjectsRunStartFailureTest = test::RunStartFailureTest;

// Starts a removal whose move function throws and checks the state that the failure path of the
// model leaves behind. Only the move is replaced: the search stays empty in the sources, so the
// constructor supplies the live one and it reads the files made here.
TEST_F(ProjectsRunStartFailureTest, TheScreenSaysTheRunCouldNotStartAndKeepsTheSelection) {
    tree.fileWithContent("code/p/package.json", "{}");
    tree.file("code/p/node_modules/a.js", {.size = 4096});
    ProjectsSources sources;
    sources.moveToTrash = test::throwingMove;
    ProjectsViewModel m(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    m.configure(history);
    m.scan({home + "/code"});
    EXPECT_TRUE(test::processEventsUntil([&] { return m.phase() == ReviewFlowPhase::review; }));
    m.toggleSelectAll();
    m.moveSelectedToTrash();
    // The start of the removal sets the phase to executing, so this wait cannot end on the review
    // phase that the search left.
    const test::RunEnd end = waitFor([&] { return m.phase() != ReviewFlowPhase::executing; },
                                     [&] {
                                         // Only marks that match a listed artifact are counted, so
                                         // 1 shows that both the entry and its mark survived.
                                         return test::RunEnd{m.errorMessage(), m.selectedCount() == 1,
                                                             m.phase() == ReviewFlowPhase::review};
                                     });
    expectRunNotStarted(end);
}

}  // namespace
}  // namespace novra
