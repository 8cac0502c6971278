// A removal run whose work throws before its first item: every screen that starts runs says so with the
// one shared text and Basso, touches nothing, and keeps what the user had picked.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/core/removal/removal_run.h"
#include "app/features/ai_data/model/ai_data_view_model.h"
#include "app/features/analyze/model/analyze_view_model.h"
#include "app/features/apps/model/applications_view_model.h"
#include "app/features/projects/model/projects_view_model.h"
#include "app/ui/text/localized_text.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra {
namespace {

using ::testing::Contains;

// The move of every screen below: it cannot even start.
[[noreturn]] SelectionRunResults throwingMove(const std::vector<Candidate>&, std::shared_ptr<DeletionLogging>,
                                              std::stop_token, const RunProgressCallback&) {
    // Thrown before the log or the progress callback is touched. The test expects the shared text
    // on the screen, not this one.
    throw std::runtime_error("the Trash could not be opened");
}

// What a screen shows once its failed run has come back.
struct RunEnd {
    std::optional<QString> message;
    bool pickKept = false;  // the selection or the pending targets are still there
    bool runEnded = false;  // the screen is no longer executing
};

// Each screen has a method that builds its model around a move that throws, brings it to a pick,
// confirms the move and reads the end state. The models live on the method's stack and the lambdas
// refer to them, so waitFor has to return before the method does.
class RunStartFailureTest : public test::MaintenanceFixture {
public:
    // Waits until `ended` holds, then gives back what `read` says.
    RunEnd waitFor(const std::function<bool()>& ended, const std::function<RunEnd()>& read) {
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a
        // timeout `read` still runs, so the checks of that row show the state the screen was stuck
        // in.
        EXPECT_TRUE(test::processEventsUntil(ended));
        // One more round of events delivers what was still queued when `ended` became true, before
        // the state is read.
        QCoreApplication::processEvents();
        return read();
    }

    RunEnd analyze() {
        // The folder holds a single file, so Select All picks one item, and a count of 1 after the
        // failure shows that the pick was kept.
        tree.file("f/a", {.size = 4096});
        AnalyzeSources sources;
        // Points the screen at the fixture's home, so the test does not depend on the real one.
        sources.homePath = home;
        sources.moveToTrash = throwingMove;
        AnalyzeViewModel m(AnalyzeServices{*preferences, sounds, runs, nullptr}, std::nullopt, sources);
        m.configure(history);
        m.openFolder(home + "/f");
        // The folder is listed asynchronously; Select All has to wait until there are rows to
        // pick.
        EXPECT_TRUE(test::processEventsUntil([&] { return !m.isLoadingDirectory(); }));
        m.toggleSelectAll();
        // This screen asks before it moves: the request opens the question and the confirmation
        // starts the run.
        m.requestMoveSelected();
        m.confirmMoveToTrash();
        return waitFor([&] { return !m.isExecuting(); },
                       [&] {
                           return RunEnd{m.errorMessage(), m.selectedCount() == 1, !m.isExecuting()};
                       });
    }

    RunEnd projects() {
        // A project file next to a node_modules folder gives the scan one finding, which the count
        // of 1 below relies on.
        tree.fileWithContent("code/p/package.json", "{}");
        tree.file("code/p/node_modules/a.js", {.size = 4096});
        ProjectsSources sources;
        sources.moveToTrash = throwingMove;
        ProjectsViewModel m(ProjectsServices{*preferences, sounds, runs, nullptr}, sources);
        m.configure(history);
        m.scan({home + "/code"});
        EXPECT_TRUE(test::processEventsUntil([&] { return m.phase() == ReviewFlowPhase::review; }));
        m.toggleSelectAll();
        m.moveSelectedToTrash();
        return waitFor(
            [&] { return m.phase() != ReviewFlowPhase::executing; },
            [&] {
                // Back in the review phase, not merely out of executing, so the user can try again
                // with the same pick.
                return RunEnd{m.errorMessage(), m.selectedCount() == 1, m.phase() == ReviewFlowPhase::review};
            });
    }

    RunEnd aiData() {
        tree.file(".demo/cache/a.bin", {.size = 4096});
        AIDataSources sources;
        // A catalog of one tool with one item replaces the app's own. Its path matches the file
        // made above, and the scan then has one finding to offer.
        sources.loadCatalog = [] {
            return AIDataCatalog::decode(R"({"version": 1, "tools": [
              {"id": "demo", "name": "Demo", "symbol": "brain", "source": "fixture", "items": [
                {"id": "cache", "title": "Cache", "category": "cache", "path": "~/.demo/cache", "children": true}
              ]}]})");
        };
        // No app counts as running, so the result does not depend on what is open on the machine
        // that runs the test.
        sources.runningBundleIDs = [] { return std::vector<std::string>(); };
        sources.moveToTrash = throwingMove;
        AIDataViewModel m(AIDataServices{*preferences, widgets, sounds, runs, nullptr}, sources);
        m.prepare(history);
        m.scan();
        EXPECT_TRUE(test::processEventsUntil([&] { return m.phase() == ReviewFlowPhase::review; }));
        // Nothing is ticked by hand here: the scan itself leaves its finding selected, which is
        // why a selection of size 1 is expected after the failure.
        m.confirmMove();
        return waitFor([&] { return m.phase() != ReviewFlowPhase::executing; },
                       [&] {
                           return RunEnd{m.errorMessage(), m.selection().size() == 1,
                                         m.phase() == ReviewFlowPhase::review};
                       });
    }

    RunEnd apps() {
        // The app is only described and never put on disk; the list and find sources below hand it
        // to the screen.
        const InstalledApplication app{.url = "/Applications/Demo.app",
                                       .name = "Demo",
                                       .bundleID = "com.example.demo",
                                       .version = "1.0",
                                       .isProtected = false};
        ApplicationsSources sources;
        sources.list = [app](const std::vector<std::string>&, std::stop_token) {
            return std::vector<InstalledApplication>{app};
        };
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
        // Finds the app bundle alone, with the second list of the findings left empty, so the
        // preview has something to move.
        sources.find = [bundle](const InstalledApplication&, const std::vector<InstalledApplication>&,
                                const std::string&, std::stop_token) {
            return UninstallFindings{{bundle}, {}};
        };
        sources.runningBundleIDs = [] { return std::vector<std::string>(); };
        // The uninstall source takes a plan and not a list of candidates, so throwingMove does not
        // fit. The return type is spelled out because a lambda that only throws would deduce void,
        // which does not convert to a function that gives back run results.
        sources.uninstall = [](const UninstallPlan&, std::shared_ptr<DeletionLogging>,
                               std::stop_token) -> SafeActionCoordinator::RunResults {
            throw std::runtime_error("the Trash could not be opened");
        };
        ApplicationsViewModel m(
            ApplicationsServices{
                .preferences = *preferences, .sounds = sounds, .removalRuns = runs, .dashboard = nullptr},
            sources);
        m.configure(history);
        m.preparePreview(app);
        // The preview is prepared in the background, and the move needs it to be there.
        EXPECT_TRUE(test::processEventsUntil([&] { return !m.isPreparingPreview(); }));
        m.requestMove();
        m.confirmMove();
        return waitFor([&] { return !m.isExecuting(); },
                       [&] {
                           // What this screen keeps is the preview of the app, not a selection, so
                           // the pick counts as kept while the preview has a value.
                           return RunEnd{m.errorMessage(), m.preview().has_value(), !m.isExecuting()};
                       });
    }
};

// Runs the four screens in one fixture and holds them to the same end. The table stores pointers
// to the member functions, so a further screen needs a method that returns a RunEnd and a row
// here.
TEST_F(RunStartFailureTest, EveryScreenSaysTheRunCouldNotStartAndKeepsThePick) {
    struct Case {
        const char* screen;
        RunEnd (RunStartFailureTest::*run)();
    };
    const std::vector<Case> cases = {
        {"analyze", &RunStartFailureTest::analyze},
        {"projects", &RunStartFailureTest::projects},
        {"ai data", &RunStartFailureTest::aiData},
        {"apps", &RunStartFailureTest::apps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // The sounds are shared by the rows; without clearing them, the Basso of an earlier screen
        // would satisfy the check for a later one.
        sounds.played.clear();
        const RunEnd end = (this->*c.run)();
        EXPECT_EQ(end.message, localizedText(kRunNotStartedText));
        // Contains and not equality, as a screen may play other sounds on its way to the failure.
        EXPECT_THAT(sounds.played, Contains(SystemSound::basso));
        EXPECT_TRUE(end.pickKept);
        EXPECT_TRUE(end.runEnded);
        // The move threw before its first item, so the history must not have gained a record from
        // any screen so far.
        EXPECT_TRUE(records().empty());
    }
}

}  // namespace
}  // namespace novra
