// The end of each removal run reaches the Trash cards through the dashboard's one notification: a
// preference repair, an automatic cleanup and a screen's run whose screen closed meanwhile each lead to
// one refresh and a fresh reading of the fixture Trash, and no model reads it on a clock.

#include "app/shell/app_context.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/features/projects/model/projects_view_model.h"
#include "app/ui/tasks/post_to_main_thread.h"
#include "shared/widget_data/widget_document_loaders.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using Phase = SystemTasksViewModel::RepairPhase;

// An automatic cleanup whose run does what the test says and reports one item moved.
class ScriptedCleanup : public AutoCleanRunning {
public:
    explicit ScriptedCleanup(std::function<void()> removals) : removals_(std::move(removals)) {}
    bool isRunning() const override { return false; }
    std::optional<AutoCleanOutcome> run(std::stop_token) override {
        removals_();
        return AutoCleanOutcome{.date = std::chrono::system_clock::now(), .itemCount = 1};
    }

private:
    std::function<void()> removals_;
};

// Whether `object` or one of its children has a timer running.
bool holdsTimer(QObject& object) {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher->registeredTimers(&object).isEmpty()) return true;
    for (QObject* child : object.findChildren<QObject*>()) {
        if (!dispatcher->registeredTimers(child).isEmpty()) return true;
    }
    return false;
}

class RemovalRunEndsTest : public test::MaintenanceFixture {
protected:
    void TearDown() override {
        scheduler.reset();
        MaintenanceFixture::TearDown();
    }

    // An empty Trash, a new history, the maintenance model and a scheduler wired as the application
    // wires them, and the model's first reading of the Trash taken.
    void prepare() {
        scheduler.reset();
        resetTrash();
        std::filesystem::remove(history->path());
        history = std::make_shared<HistoryContainer>(dir / "history.sqlite3");
        model = makeModel();
        // A daily cleanup last run two days ago: the next due check runs it.
        preferences->set(CleanSchedule::kFrequencyKey, std::string(rawValue(CleanFrequency::daily)));
        preferences->set(CleanSchedule::kLastRunKey,
                         secondsSince1970(std::chrono::system_clock::now() - 48h));
        scheduler = std::make_unique<CleanScheduler>(
            *preferences, std::make_shared<ScriptedCleanup>([this] { trashItem("swept.log"); }), nullptr,
            CleanScheduler::Clock{}, &runs);
        runs.setRunEndedListener({});  // the fixture's own wiring gives way to the application's
        connectRemovalRunEnds(runs, runDashboard, *model);
        model->configure(history);
        // Only a reading after the run can show what the run moved.
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return widgets.facts().trash && widgets.facts().trash->itemCount == 0; }));
    }

    void repairOneBrokenPreference() {
        tree.fileWithContent(".local/share/editor/broken.xbel", "");
        model->startRepairScan();
        ASSERT_TRUE(test::processEventsUntil([&] { return model->repairPhase() == Phase::review; }));
        ASSERT_EQ(model->found().size(), 1u);
        model->executeRepair();
        ASSERT_TRUE(test::processEventsUntil([&] { return model->repairPhase() == Phase::done; }));
        ASSERT_EQ(model->trashedRepairCount(), 1);
    }

    std::unique_ptr<CleanScheduler> scheduler;
};

TEST_F(RemovalRunEndsTest, EachRunEndsInOneNotificationAndAFreshTrashReading) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a preference repair", [&] { repairOneBrokenPreference(); }},
        {"an automatic cleanup", [&] { scheduler->runIfDue(std::chrono::system_clock::now()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        ASSERT_EQ(model->trash().itemCount, 0);
        int finished = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&runDashboard, &DashboardViewModel::removalRunFinished, [&] { ++finished; });

        c.run();

        // The reading the Trash cards show takes in the one item the run moved.
        ASSERT_TRUE(test::processEventsUntil([&] { return model->trash().itemCount == 1; }));
        EXPECT_EQ(widgets.facts().trash->itemCount, 1);
        EXPECT_EQ(finished, 1);
        // Nothing reads the Trash on a clock: the reading came from the run's end.
        EXPECT_FALSE(holdsTimer(*model));
        EXPECT_FALSE(holdsTimer(runDashboard));
        QObject::disconnect(counting);
    }
}

// A screen closed while its run goes on drops the run's report, not the dashboard's refresh.
TEST_F(RemovalRunEndsTest, ARunWhoseScreenClosedMidRunStillRefreshesTheDashboardOnce) {
    prepare();
    tree.fileWithContent("code/p/package.json", "{}");
    tree.file("code/p/node_modules/left-pad/index.js", {.size = 4096});
    auto projects = std::make_unique<ProjectsViewModel>(ScreenServices{*preferences, widgets, sounds, runs});
    projects->configure(history);
    projects->scan({home + "/code"});
    ASSERT_TRUE(
        test::processEventsUntil([&] { return projects->phase() == ProjectsViewModel::Phase::review; }));
    projects->toggleSelectAll();
    ASSERT_EQ(projects->selectedCount(), 1);
    int finished = 0;
    QObject::connect(&runDashboard, &DashboardViewModel::removalRunFinished, [&] { ++finished; });

    projects->moveSelectedToTrash();
    projects.reset();  // before the run's end can reach the screen

    ASSERT_TRUE(test::processEventsUntil([&] { return finished == 1 && !runs.isBusy(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return model->trash().itemCount == 1; }));
    // A later post marks when everything the run's end queued has had its turn.
    bool markerRan = false;
    postToMainThread(QPointer<QObject>(&runDashboard), [&](QObject&) { markerRan = true; });
    ASSERT_TRUE(test::processEventsUntil([&] { return markerRan; }));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(std::filesystem::exists(home + "/code/p/node_modules"));
}

// The widgets show the volume from the start and after every run, without the tray panel: the
// dashboard's readings are written to their snapshot.
TEST(WidgetSnapshotWiringTest, TheVolumeReachesTheWidgetsAtStartAndAfterEachRun) {
    auto free = std::make_shared<std::atomic<std::int64_t>>(100'000);
    DashboardSources sources;
    sources.readDisk = [free] { return DiskSnapshot{.totalBytes = 900'000, .freeBytes = free->load()}; };
    sources.loadRules = [] { return std::vector<CleanRule>{}; };
    sources.scan = [](std::vector<CleanRule>, std::stop_token) {
        auto [sender, receiver] = Channel<CleanScanner::Event>::create();
        sender.close();
        return RecoverableScan{nullptr, std::move(receiver)};
    };
    sources.now = [] { return std::chrono::steady_clock::now(); };
    DashboardViewModel dashboard(sources);
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets(group, reloader);

    connectWidgetSnapshot(dashboard, widgets);
    ASSERT_TRUE(test::processEventsUntil([&] { return loadWidgetSnapshot(group).freeBytes == 100'000; }));
    EXPECT_EQ(loadWidgetSnapshot(group).totalBytes, 900'000);

    free->store(250'000);  // a run moved things to the Trash and the Trash was emptied
    dashboard.removalRunEnded();
    EXPECT_TRUE(test::processEventsUntil([&] { return loadWidgetSnapshot(group).freeBytes == 250'000; }));
}

// An automatic run reaches the landing (only when the desktop did not show its notice) and the widgets'
// last cleanup (always); the landing knows whether a schedule is on from the start and on each change.
TEST(AutomaticCleanupWiringTest, ARunReachesTheLandingAndTheWidgets) {
    struct Case {
        const char* name;
        bool noticePosted;
    };
    const Case cases[] = {{"no notification server", false}, {"the desktop showed the notice", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Date ended = dateFromSecondsSince1970(1'750'000'000.0);
        const AutoCleanOutcome outcome{
            .date = ended, .itemCount = 44, .bytesFreed = 80'000'000, .noticePosted = c.noticePosted};
        class Reporting : public AutoCleanRunning {
        public:
            explicit Reporting(AutoCleanOutcome outcome) : outcome_(outcome) {}
            bool isRunning() const override { return false; }
            std::optional<AutoCleanOutcome> run(std::stop_token) override { return outcome_; }

        private:
            AutoCleanOutcome outcome_;
        };
        MemoryPreferenceStore defaults;
        defaults.set(CleanSchedule::kFrequencyKey, std::string(rawValue(CleanFrequency::daily)));
        defaults.set(CleanSchedule::kLastRunKey, secondsSince1970(std::chrono::system_clock::now() - 48h));
        CleanScheduler scheduler(defaults, std::make_shared<Reporting>(outcome), nullptr);
        DashboardViewModel dashboard{DashboardSources{}};
        MemoryPreferenceStore group;
        RecordingWidgetReloader reloader;
        WidgetSnapshotStore widgets(group, reloader);

        connectAutomaticCleanup(scheduler, dashboard, widgets);
        EXPECT_TRUE(dashboard.automaticCleanupOn());

        scheduler.runIfDue(std::chrono::system_clock::now());
        ASSERT_TRUE(test::processEventsUntil([&] { return widgets.facts().lastCleanup.has_value(); }));
        EXPECT_EQ(widgets.facts().lastCleanup->freedBytes, 80'000'000);
        EXPECT_EQ(widgets.facts().lastCleanup->date, ended);
        const std::optional<AutomaticRunReport> expected =
            c.noticePosted
                ? std::nullopt
                : std::optional(AutomaticRunReport{.date = ended, .itemCount = 44, .bytesFreed = 80'000'000});
        EXPECT_EQ(dashboard.unseenAutomaticRun(), expected);

        scheduler.setFrequency(CleanFrequency::off, std::chrono::system_clock::now());
        EXPECT_FALSE(dashboard.automaticCleanupOn());
    }
}

}  // namespace
}  // namespace novra
