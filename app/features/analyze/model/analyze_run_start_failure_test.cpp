// A removal run whose work throws before its first item: the screen says so and keeps the pick.

#include <gtest/gtest.h>

#include "app/features/analyze/model/analyze_view_model.h"
#include "app/ui/tasks/screen_services.h"
#include "tests/support/run_start_failure.h"

namespace novra {
namespace {

using AnalyzeRunStartFailureTest = test::RunStartFailureTest;

TEST_F(AnalyzeRunStartFailureTest, TheScreenSaysTheRunCouldNotStartAndKeepsTheSelection) {
    // The folder holds a single file, so selecting all picks exactly one entry, the count checked
    // at the end.
    tree.file("f/a", {.size = 4096});
    AnalyzeSources sources;
    sources.homePath = home;
    sources.moveToTrash = test::throwingMove;
    AnalyzeViewModel m(ScreenServices{*preferences, widgets, sounds, runs}, std::nullopt, sources);
    m.configure(history);
    m.openFolder(home + "/f");
    // The listing finishes asynchronously, so the test handles events until it is over; selecting
    // earlier could find no rows to pick.
    EXPECT_TRUE(test::processEventsUntil([&] { return !m.isLoadingDirectory(); }));
    m.toggleSelectAll();
    m.requestMoveSelected();
    m.confirmMoveToTrash();
    const test::RunEnd end =
        waitFor([&] { return !m.isExecuting(); },
                [&] {
                    // Gathers the error text, whether the one entry is still selected, and whether
                    // execution has ended, for the shared check below.
                    return test::RunEnd{m.errorMessage(), m.selectedCount() == 1, !m.isExecuting()};
                });
    expectRunNotStarted(end);
}

}  // namespace
}  // namespace novra
