/*
 * Measures in one process how fast the tray panel opens: the first showing includes building its
 * models and view, and each later round hides and shows the same panel. runPanelOpenCommand reads
 * the round count, sets up the application and in-memory stores, and hands a start time to
 * showPanel, which turns the event loop by hand. PanelPaintWatch tells that loop when a paint has
 * come, and the times return in a PanelOpening.
 */
#include "bench/panel_open_command.h"

#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/access/metrics/system_metrics_collector.h"
#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localization_manager.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/features/maintenance/trash_confirmation_view.h"
#include "app/features/monitoring/model/process_terminator.h"
#include "app/features/monitoring/model/sampling_clock.h"
#include "app/features/monitoring/tray_panel_view.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"
#include "platform/process/process_table.h"

namespace novra {

namespace {

using PanelOpenClock = std::chrono::steady_clock;

double secondsBetween(PanelOpenClock::time_point start, PanelOpenClock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

// Notes when the watched widget's first paint has been handled.
class PanelPaintWatch : public QObject {
public:
    using QObject::QObject;
    // Set but never cleared, so each showing needs a new watch.
    bool painted = false;

protected:
    // Runs before the panel receives the event, so painted turns true just ahead of the painting
    // itself; showPanel reads it after processEvents returns. The base filter returns false, which
    // lets the event go on to the panel.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Seconds since the click; a field stays at -1 when its event did not come before the deadline.
struct PanelOpening {
    double secondsToPaint = -1;
    double secondsToFirstReading = -1;
};

// Shows `panel` (built now, or again after a hide) and waits for its first paint and its first CPU reading,
// timed from `click`.
PanelOpening showPanel(TrayPanelView& panel, PanelOpenClock::time_point click) {
    PanelOpening opening;
    PanelPaintWatch watch;
    // Installed before show(), so that an early paint is not missed.
    panel.installEventFilter(&watch);
    panel.show();
    // Counted from the click, so building the panel uses up part of the ten seconds.
    const PanelOpenClock::time_point deadline = click + std::chrono::seconds(10);
    while ((opening.secondsToPaint < 0 || opening.secondsToFirstReading < 0) &&
           PanelOpenClock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const PanelOpenClock::time_point now = PanelOpenClock::now();
        // The clock is read after a pass of events, so a time includes whatever else that pass
        // handled. The < 0 test keeps the first time.
        if (watch.painted && opening.secondsToPaint < 0) opening.secondsToPaint = secondsBetween(click, now);
        if (panel.metrics().currentCPU() && opening.secondsToFirstReading < 0)
            opening.secondsToFirstReading = secondsBetween(click, now);
    }
    panel.removeEventFilter(&watch);
    return opening;
}

}  // namespace

int runPanelOpenCommand(const std::vector<std::string>& arguments) {
    int rounds = 5;
    if (!arguments.empty()) {
        char* end = nullptr;
        const long value = std::strtol(arguments[0].c_str(), &end, 10);
        // Text after the digits leaves end short of the terminator, so 12x is refused. An empty
        // argument reads as 0 and an overflowing one as the largest or smallest long, both outside
        // 1 to 1000.
        if (arguments.size() > 1 || !end || *end != '\0' || value < 1 || value > 1000) {
            std::fprintf(stderr, "usage: novra-bench panel-open [ROUNDS]\n");
            return 2;
        }
        rounds = static_cast<int>(value);
    }
    // Must come before QApplication, which picks its platform plugin when built; the final 0 keeps
    // a value already set.
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    MemoryPreferenceStore preferences;
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    LocalizationManager loc(preferences);
    SystemTasksViewModel maintenance(ScreenServices{preferences, widgets, sounds, runs});

    // The first click builds the panel; later clicks show the same panel again.
    const PanelOpenClock::time_point click = PanelOpenClock::now();
    auto* metrics =
        new TrayPanelViewModel(PanelReadings::ofMachine(),
                               PanelServices{widgets, preferences, nullptr, SystemSamplingClock::shared()});
    auto* monitor = new MonitorViewModel(
        MonitorReadings::of(std::make_shared<SystemMetricsCollector>(DiskMetricsService{"/"})),
        ProcessTerminator(ownApplicationId(), std::make_shared<const SystemProcessTable>()),
        SystemSamplingClock::shared());
    TrayPanelView panel(
        metrics, monitor,
        PanelContext{maintenance,
                     nullptr,
                     loc,
                     {},
                     [&](QWidget* parent) { return new TrashConfirmationView(maintenance, loc, parent); },
                     {},
                     {}});
    panel.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    const PanelOpening first = showPanel(panel, click);
    if (first.secondsToPaint < 0 || first.secondsToFirstReading < 0) return 1;
    // Covers reopenings only: 5 rounds give four of them, and 1 round gives none, so 0 is printed.
    double slowestPaint = 0;
    for (int round = 1; round < rounds; ++round) {
        panel.hide();
        // Lets the hide's pending events run before the next start time is taken.
        QApplication::processEvents();
        const PanelOpening again = showPanel(panel, PanelOpenClock::now());
        if (again.secondsToPaint < 0) return 1;
        slowestPaint = std::max(slowestPaint, again.secondsToPaint);
    }
    std::printf(
        "{\"rounds\": %d, \"firstSecondsToPaint\": %.6f, \"firstSecondsToFirstReading\": %.6f, "
        "\"slowestReopenSecondsToPaint\": %.6f}\n",
        rounds, first.secondsToPaint, first.secondsToFirstReading, slowestPaint);
    return 0;
}

}  // namespace novra
