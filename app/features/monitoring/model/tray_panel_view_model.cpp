/*
 * A run of the loop goes from start() through a discarded priming reading to step(), which reads
 * on a worker, and apply(), which stores the figures on the main thread, publishes the widget
 * snapshot and schedules the next step. The loop_ object stands for the current run: it is the
 * context of its callbacks, and results carrying another one are dropped. The volume is read apart
 * from the loop and is guarded by a generation number instead.
 */
#include "app/features/monitoring/model/tray_panel_view_model.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "platform/preferences/preference_store.h"
#include "platform/sysinfo/gpu_busy.h"

namespace novra {

PanelReadings PanelReadings::ofMachine(const std::string& root) {
    // Copies of the snapshot function share this one collector, so the CPU ticks kept from the
    // priming reading are there for the steps that follow.
    auto collector =
        std::make_shared<SystemMetricsCollector>(DiskMetricsService{"/"}, SystemMetricsSources{root});
    return PanelReadings{
        .snapshot = [collector] { return collector->snapshot(); },
        .gpuPercent = [root] { return readGPUBusyPercent(root); },
        .battery = [root] { return BatteryMetrics::read(root); },
        .disk = [] { return DiskMetricsService{"/"}.snapshot(); },
    };
}

TrayPanelViewModel::TrayPanelViewModel(PanelReadings readings, PanelServices services, QObject* parent)
    : QObject(parent), readings_(std::move(readings)), services_(services) {}

TrayPanelViewModel::~TrayPanelViewModel() { stop(); }

std::int64_t TrayPanelViewModel::recoverableBytes() const {
    const DashboardViewModel* dashboard = services_.dashboard;
    if (!dashboard || dashboard->estimateState() != DashboardViewModel::EstimateState::done) return 0;
    return dashboard->recoverableBytes();
}

std::optional<double> TrayPanelViewModel::memoryPercent(const SystemMetricsSnapshot& snapshot) {
    if (!snapshot.memory || !snapshot.memory->totalBytes || !snapshot.memory->usedBytes) return std::nullopt;
    // Keeps a zero total out of the division below; 250 of 1000 gives 25, and -5 of 1000 is
    // clamped to 0.
    if (*snapshot.memory->totalBytes < 1) return std::nullopt;
    const double fraction =
        static_cast<double>(*snapshot.memory->usedBytes) / static_cast<double>(*snapshot.memory->totalBytes);
    return (std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0)) * 100.0;
}

void TrayPanelViewModel::start() {
    // An absent time becomes 0, and like a negative or infinite one it leaves no last scan to
    // show.
    const double lastScan = services_.preferences.doubleValue(kLastPreviewScanKey).value_or(0);
    std::optional<Date> lastPreview;
    if (std::isfinite(lastScan) && lastScan > 0) lastPreview = dateFromSecondsSince1970(lastScan);
    if (lastPreview_ != lastPreview) {
        lastPreview_ = lastPreview;
        emit changed();
    }

    // If a second start() comes while the first volume reading is under way, that reading carries
    // 1 against a current 2 and is dropped, even if it arrives last. The empty stop token means
    // that stop() does not cancel it.
    const std::uint64_t generation = ++diskGeneration_;
    runCancellableDetached(
        TaskPriority::utility, std::stop_token(), this,
        [disk = readings_.disk](std::stop_token) { return disk(); },
        [this, generation](DiskSnapshot snapshot) {
            if (generation != diskGeneration_) return;
            disk_ = snapshot;
            lastUpdated_ = services_.clock.now();
            emit changed();
        });

    // Placed after the volume reading, so a repeated start() refreshes the scan time and the
    // volume without opening a second loop.
    if (loop_) return;
    loop_ = new QObject(this);
    loopStop_ = std::make_shared<std::stop_source>();
    emit changed();
    QObject* loop = loop_;
    // The priming reading: the collector needs earlier CPU ticks before it can report CPU use.
    runCancellableDetached(
        TaskPriority::utility, loopStop_->get_token(), loop,
        [snapshot = readings_.snapshot](std::stop_token stop) {
            snapshot();
            // Sleeps in slices of 10 ms, so a stop request ends the wait after about one slice,
            // not the whole pause.
            for (auto waited = std::chrono::milliseconds(0); waited < kPrimingPause && !stop.stop_requested();
                 waited += std::chrono::milliseconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return true;
        },
        [this, loop](bool) {
            if (loop == loop_) step(loop);
        });
}

void TrayPanelViewModel::stop() {
    if (!loop_) return;
    // The request must come before the reset, as dropping the source does not itself tell the
    // worker's token to stop.
    loopStop_->request_stop();
    loopStop_.reset();
    // Calls waiting on the clock have this object as their context, so deleting it cancels them.
    delete loop_;
    loop_ = nullptr;
    emit changed();
}

void TrayPanelViewModel::step(QObject* loop) {
    runCancellableDetached(
        TaskPriority::utility, loopStop_->get_token(), loop,
        [readings = readings_](std::stop_token) {
            StepReading reading;
            reading.snapshot = readings.snapshot();
            reading.gpu = readings.gpuPercent();
            reading.battery = readings.battery();
            return reading;
        },
        [this, loop](StepReading reading) { apply(loop, std::move(reading)); });
}

void TrayPanelViewModel::apply(QObject* loop, StepReading reading) {
    if (loop != loop_) return;
    std::optional<double> cpu;
    if (reading.snapshot.cpu) cpu = reading.snapshot.cpu->totalUsagePercent;
    const std::optional<double> ram = memoryPercent(reading.snapshot);
    // Compared before the fields are overwritten. With both figures present a sample is added
    // below, so the history changes even when the figures repeat.
    const bool changedAny = cpu != currentCPU_ || ram != currentRAM_ || reading.gpu != currentGPU_ ||
                            reading.battery != battery_ || (cpu && ram);
    currentCPU_ = cpu;
    currentRAM_ = ram;
    currentGPU_ = reading.gpu;
    battery_ = reading.battery;
    // Counts steps without a sample too, which is why sample ids can have gaps.
    ++sampleCounter_;
    if (cpu && ram) {
        samples_.push_back({sampleCounter_, *cpu, *ram, reading.gpu});
        // Drops from the front: with 41 samples the oldest goes and the newest 40 stay.
        if (samples_.size() > kHistoryLimit)
            samples_.erase(samples_.begin(), samples_.end() - static_cast<std::ptrdiff_t>(kHistoryLimit));
    }
    if (changedAny) emit changed();
    publishWidgetSnapshot();
    // Scheduled only once this step is applied, so steps of one loop do not overlap; their spacing
    // is the interval plus the time the readings take.
    services_.clock.callAfter(kInterval, loop, [this, loop] {
        if (loop == loop_) step(loop);
    });
}

void TrayPanelViewModel::publishWidgetSnapshot() {
    WidgetSnapshot snapshot;
    // The first steps may come before the volume reading, and the space figures then stay unset.
    if (disk_) {
        snapshot.freeBytes = disk_->freeBytes;
        snapshot.totalBytes = disk_->totalBytes;
    }
    snapshot.recoverableBytes = recoverableBytes();
    snapshot.cpuPercent = currentCPU_;
    snapshot.ramPercent = currentRAM_;
    if (battery_) {
        // The reading is a fraction, the widget takes a percentage: 0.42 becomes 42.
        if (battery_->percent) snapshot.batteryPercent = *battery_->percent * 100.0;
        snapshot.batteryIsCharging = battery_->isCharging;
    }
    // With 40 samples the series starts at index 20. The comparison comes first because the
    // unsigned subtraction would wrap for a shorter history.
    const std::size_t first = samples_.size() > kWidgetSeriesLimit ? samples_.size() - kWidgetSeriesLimit : 0;
    for (std::size_t index = first; index < samples_.size(); ++index) {
        snapshot.cpuSamples.push_back(samples_[index].cpu);
        snapshot.ramSamples.push_back(samples_[index].ram);
    }
    snapshot.updatedAt = services_.clock.now();
    services_.widgets.write(snapshot);
}

}  // namespace novra
