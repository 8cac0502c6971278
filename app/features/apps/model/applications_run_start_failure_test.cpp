// A removal run whose work throws before its first item: the screen says so and keeps the pick.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/features/apps/model/applications_view_model.h"
#include "app/ui/tasks/screen_services.h"
#include "tests/support/run_start_failure.h"

namespace novra {
namespace {

using ApplicationsRunStartFailureTest = test::RunStartFailureTest;

// Drives the model through preview, request and confirmation with an uninstall source that throws,
// then checks what the failed run leaves behind.
TEST_F(ApplicationsRunStartFailureTest, TheScreenSaysTheUninstallCouldNotStartAndKeepsThePreview) {
    const InstalledApplication app{.url = "/home/u/Applications/Demo.AppImage",
                                   .name = "Demo",
                                   .bundleID = "com.example.demo",
                                   .version = "1.0",
                                   .isProtected = false};
    ApplicationsSources sources;
    sources.list = [app](const std::vector<std::string>&, std::stop_token) {
        return std::vector<InstalledApplication>{app};
    };
    // One candidate to remove gives the preview something to move; without work, requestMove would
    // return before any confirmation.
    const Candidate bundle{.id = Uuid::random(),
                           .path = app.url,
                           .sizeInBytes = 10,
                           .category = CleanCategoryID{"applications.uninstall"},
                           .reason = "Selected app bundle",
                           .risk = RiskLevel::low,
                           .isRebuildable = false,
                           .requiresAdmin = false,
                           .removalMode = RemovalMode::trash,
                           .protectionReason = std::nullopt,
                           .identity = std::nullopt};
    sources.find = [bundle](const InstalledApplication&, const std::vector<InstalledApplication>&,
                            const std::string&, std::stop_token) { return UninstallFindings{{bundle}}; };
    // Nothing counts as running, so neither the preview nor the check at the start of the run
    // stops the move before the uninstall source is called.
    sources.runningBundleIDs = [] { return std::vector<std::string>(); };
    sources.uninstall = [](const UninstallPlan&, std::shared_ptr<DeletionLogging>,
                           std::stop_token) -> SafeActionCoordinator::RunResults {
        throw std::runtime_error("the Trash could not be opened");
    };
    ApplicationsViewModel m(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    // The history has to be there before confirmMove, which otherwise refuses the move and never
    // starts a run.
    m.configure(history);
    m.preparePreview(app);
    // The preview arrives asynchronously, and requestMove does nothing until it is in place.
    EXPECT_TRUE(test::processEventsUntil([&] { return !m.isPreparingPreview(); }));
    m.requestMove();
    m.confirmMove();
    // The first function says when the run is over; the second gathers the error message, whether
    // the preview is still there and whether the model is idle again.
    const test::RunEnd end =
        waitFor([&] { return !m.isExecuting(); },
                [&] {
                    return test::RunEnd{m.errorMessage(), m.preview().has_value(), !m.isExecuting()};
                });
    expectRunNotStarted(end);
}

}  // namespace
}  // namespace novra
