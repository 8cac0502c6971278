#pragma once
// The sampling model behind the tray panel and the Monitor screen's readings: while its owner is shown it
// reads CPU, memory, GPU and battery every 1.5 s into a short history, reads the root volume's space once
// per start, and writes the live widget snapshot on every step. Main thread only; the readings are taken
// off it.

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/access/metrics/system_metrics_collector.h"
#include "app/features/monitoring/model/sampling_clock.h"
#include "platform/sysinfo/battery_metrics.h"
#include "platform/sysinfo/volume_space.h"

namespace novra {

class DashboardViewModel;
class PreferenceStore;
class WidgetSnapshotStore;

struct MetricSample {
    std::int64_t id = 0;  // the step that produced it; increasing, not always consecutive
    double cpu = 0;       // percent, 0 to 100
    double ram = 0;
    std::optional<double> gpu;

    friend bool operator==(const MetricSample&, const MetricSample&) = default;
};

// Where the panel's readings come from; each function runs off the main thread, one call at a time.
struct PanelReadings {
    std::function<SystemMetricsSnapshot()> snapshot;
    std::function<std::optional<double>()> gpuPercent;
    std::function<std::optional<BatteryMetrics>()> battery;
    std::function<DiskSnapshot()> disk;

    // A collector of its own over "/" and the machine's GPU, battery and root volume below `root`.
    static PanelReadings ofMachine(const std::string& root = "/");
};

// What the model needs of the application; everything outlives the model.
struct PanelServices {
    WidgetSnapshotStore& widgets;
    // Where the Clean screen keeps the time of its last scan.
    const PreferenceStore& preferences;
    // Its finished estimate is published as the recoverable space; none (or no finished one) gives 0.
    const DashboardViewModel* dashboard = nullptr;
    SamplingClock& clock;
};

class TrayPanelViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{1500};
    // How long the worker waits after the priming reading, so that the first step finds CPU ticks elapsed
    // (read back to back, the counters often have not moved, and the first reading would come a whole
    // interval later).
    static constexpr std::chrono::milliseconds kPrimingPause{100};
    static constexpr std::size_t kHistoryLimit = 40;
    static constexpr std::size_t kWidgetSeriesLimit = 20;
    static constexpr const char* kLastPreviewScanKey = "novra.lastPreviewScan";

    TrayPanelViewModel(PanelReadings readings, PanelServices services, QObject* parent = nullptr);
    ~TrayPanelViewModel() override;

    // Reads the last scan time and the volume, and starts the loop unless it runs. The loop first takes
    // one reading it discards, so that the first step has CPU figures.
    void start();
    void stop();

    bool isRunning() const { return loop_ != nullptr; }
    const std::optional<DiskSnapshot>& disk() const { return disk_; }
    std::int64_t recoverableBytes() const;
    const std::optional<Date>& lastUpdated() const { return lastUpdated_; }
    const std::optional<Date>& lastPreview() const { return lastPreview_; }
    const std::vector<MetricSample>& samples() const { return samples_; }
    const std::optional<double>& currentCPU() const { return currentCPU_; }
    const std::optional<double>& currentRAM() const { return currentRAM_; }
    const std::optional<double>& currentGPU() const { return currentGPU_; }
    const std::optional<BatteryMetrics>& battery() const { return battery_; }
    std::int64_t sampleCounter() const { return sampleCounter_; }

    // The memory in use as a percent of the total; none without both figures or with a total below 1.
    static std::optional<double> memoryPercent(const SystemMetricsSnapshot& snapshot);

signals:
    void changed();

private:
    struct StepReading {
        SystemMetricsSnapshot snapshot;
        std::optional<double> gpu;
        std::optional<BatteryMetrics> battery;
    };
    void step(QObject* loop);
    void apply(QObject* loop, StepReading reading);
    void publishWidgetSnapshot();

    PanelReadings readings_;
    PanelServices services_;
    QObject* loop_ = nullptr;
    std::shared_ptr<std::stop_source> loopStop_;
    // Only the latest start's volume reading counts.
    std::uint64_t diskGeneration_ = 0;

    std::optional<DiskSnapshot> disk_;
    std::optional<Date> lastUpdated_;
    std::optional<Date> lastPreview_;
    std::vector<MetricSample> samples_;
    std::optional<double> currentCPU_;
    std::optional<double> currentRAM_;
    std::optional<double> currentGPU_;
    std::optional<BatteryMetrics> battery_;
    std::int64_t sampleCounter_ = 0;
};

}  // namespace novra
