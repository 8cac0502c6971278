/*
 * Builds the application's long-lived objects and joins them with Qt signals, so that none of them
 * has to call the others directly. A removal run that ends reaches the dashboard, whose finish
 * signal refreshes the Trash model and the disk reading; each usable reading then goes to the
 * widgets' store. The scheduler feeds both the dashboard and that store. The lambdas hold
 * references, so the objects passed in must live as long as the connections can fire.
 */
#include "app/shell/app_context.h"

#include <QTimer>

#include "app/ui/tasks/removal_thread.h"

namespace novra {

void connectRemovalRunEnds(RemovalRunRegistry& runs, DashboardViewModel& dashboard,
                           SystemTasksViewModel& maintenance) {
    callOnMainThreadAfterEachRun(runs, dashboard, &DashboardViewModel::removalRunEnded);
    QObject::connect(&dashboard, &DashboardViewModel::removalRunFinished, &maintenance,
                     &SystemTasksViewModel::refreshTrash);
}

void connectWidgetSnapshot(DashboardViewModel& dashboard, WidgetSnapshotStore& widgets) {
    const auto record = [&dashboard, &widgets] {
        const std::optional<DiskSnapshot>& reading = dashboard.snapshot();
        // Without a free-space figure nothing is recorded, so the store keeps what it was last
        // given.
        if (!reading || !reading->freeBytes) return;
        // Until the estimate is done, 0 is recorded as recoverable instead of a partial sum.
        const bool estimated = dashboard.estimateState() == DashboardViewModel::EstimateState::done;
        widgets.recordDisk(reading->freeBytes, reading->totalBytes,
                           estimated ? dashboard.recoverableBytes() : 0, std::chrono::system_clock::now());
    };
    QObject::connect(&dashboard, &DashboardViewModel::snapshotChanged, &dashboard, record);
    // Nothing is written here: the new reading comes back through snapshotChanged to the recorder
    // above.
    QObject::connect(&dashboard, &DashboardViewModel::removalRunFinished, &dashboard,
                     [&dashboard] { dashboard.refreshSnapshot(); });
    // Comes after the connections, so the first reading is recorded even if its signal fires
    // during this call.
    dashboard.refreshSnapshot();
}

void connectAutomaticCleanup(CleanScheduler& scheduler, DashboardViewModel& dashboard,
                             WidgetSnapshotStore& widgets) {
    const auto followSchedule = [&scheduler, &dashboard] {
        dashboard.setAutomaticCleanupOn(scheduler.schedule().frequency != CleanFrequency::off);
    };
    QObject::connect(&scheduler, &CleanScheduler::scheduleChanged, &dashboard, followSchedule);
    // The signal only tells later changes; this call takes in the schedule already in force.
    followSchedule();
    QObject::connect(&scheduler, &CleanScheduler::runMovedItems, &dashboard,
                     [&dashboard, &widgets](const AutoCleanOutcome& outcome) {
                         dashboard.automaticRunMovedItems(
                             {outcome.date, outcome.itemCount, outcome.bytesFreed}, outcome.noticePosted);
                         widgets.recordLastCleanup(outcome.bytesFreed, WidgetFacts::Category::clean,
                                                   outcome.date);
                     });
}

// Members are initialised in the order the class declares them, whatever this list says. The
// fallback picker and scope therefore exist before grantServices_ refers to them, and removalRuns
// and wakeNotifier before the scheduler receives them.
AppContext::AppContext(PreferenceStore& defaults, std::shared_ptr<HistoryContainer> history,
                       AppAccessServices access)
    : defaults(defaults),
      localization(defaults),
      history(std::move(history)),
      grantServices_{defaults, access.picker ? *access.picker : folderPicker_,
                     access.scope ? *access.scope : folderScope_, access.sandboxed},
      homeAccess(grantServices_, std::move(access.realHome)),
      applicationsAccess(grantServices_),
      grantedRoots(grantServices_),
      capabilities(homeAccess, applicationsAccess, grantedRoots),
      updater(defaults, packageManagerUpdater,
              [this](std::chrono::milliseconds delay, std::function<void()> action) {
                  QTimer::singleShot(delay, &updaterTimers_, std::move(action));
              }),
      autoCleanRunner(std::make_shared<AutoCleanRunner>(AutoCleanRunner::Services{
          .defaults = &defaults,
          .authorization = {},
          .poster = notificationPoster,
          .now = {},
          .sandboxed = [sandboxed = access.sandboxed] { return sandboxed; },
      })),
      scheduler(defaults, autoCleanRunner, &wakeNotifier, {}, &removalRuns) {
    // The shared maintenance model records its removals in the one history.
    maintenance.configure(this->history);
    // This call and the next both connect to removalRunFinished; direct connections run in the
    // order made, so the Trash refresh is called before the disk one.
    connectRemovalRunEnds(removalRuns, dashboard, maintenance);
    connectWidgetSnapshot(dashboard, widgets);
    connectAutomaticCleanup(scheduler, dashboard, widgets);
}

}  // namespace novra
