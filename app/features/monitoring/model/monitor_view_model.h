#pragma once
// The model behind the open applications of the Monitor screen and the tray panel. While its owner is
// shown it samples once a second on its own collector: the latest readings, the applications the user
// runs and, every second step, the five busiest processes (the open applications when the processes
// cannot be listed). It quits and force quits applications through the terminator and keeps one message
// about the last quit, checked again 4 s after a polite quit. Main thread only; the readings are taken
// off it.

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/access/metrics/system_metrics_collector.h"
#include "app/features/monitoring/model/open_applications.h"
#include "app/features/monitoring/model/process_terminator.h"
#include "app/features/monitoring/model/sampling_clock.h"

namespace novra {

// Where the monitor's readings come from; each function runs off the main thread, one call at a time.
struct MonitorReadings {
    std::function<SystemMetricsSnapshot()> snapshot;
    std::function<std::optional<std::vector<ProcessSample>>(std::size_t limit)> topProcesses;
    std::function<std::vector<OpenAppInfo>()> openApplications;

    // The readings of `collector` and this user's applications.
    static MonitorReadings of(std::shared_ptr<SystemMetricsCollector> collector);
};

class MonitorViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{1000};
    static constexpr std::chrono::milliseconds kFollowUpDelay{4000};
    static constexpr std::size_t kTopProcessLimit = 5;

    struct ProcessState {
        enum class Kind { collecting, available, openApps, unavailable };
        Kind kind = Kind::collecting;
        std::vector<ProcessSample> processes;  // available: CPU share descending, at most five
        std::vector<OpenAppInfo> apps;         // openApps

        friend bool operator==(const ProcessState&, const ProcessState&) = default;
    };

    struct QuitFeedback {
        std::int32_t pid = 0;
        std::uint64_t startTicks = 0;
        std::string applicationId;
        QString appName;
        QString message;  // in the interface language
        bool canForceQuit = false;

        friend bool operator==(const QuitFeedback&, const QuitFeedback&) = default;
    };

    // `clock` outlives the model.
    MonitorViewModel(MonitorReadings readings, ProcessTerminator terminator, SamplingClock& clock,
                     QObject* parent = nullptr);
    ~MonitorViewModel() override;

    // Starts the loop unless it runs; the first reading is taken at once.
    void start();
    // Ends the loop; a reading in flight is dropped.
    void stop();

    bool isRunning() const { return loop_ != nullptr; }
    const std::optional<SystemMetricsSnapshot>& snapshot() const { return snapshot_; }
    const ProcessState& processState() const { return processState_; }
    const std::optional<QuitFeedback>& quitFeedback() const { return quitFeedback_; }
    // The regular applications as last read (every step), for the screens' lists.
    const std::vector<OpenAppInfo>& openApplications() const { return openApplications_; }
    std::int64_t processTickCount() const { return processTickCount_; }

    // Why `app` may not be quit, in the interface language; none when it may.
    std::optional<QString> quitBlockReason(const OpenAppInfo& app, bool isRegular) const;
    // Asks the terminator; the outcome shows only through quitFeedback.
    void quit(const OpenAppInfo& app, bool force);
    // Forgets the message (the screens' feedback row has no close button; tests and owners may).
    void clearQuitFeedback();

signals:
    // Any published value changed.
    void changed();

private:
    struct StepReading;
    void step(QObject* loop, std::int64_t tick);
    void apply(QObject* loop, std::int64_t tick, StepReading reading);
    void applyProcessSample(const std::optional<std::vector<ProcessSample>>& processes,
                            const std::vector<OpenAppInfo>& apps);
    void followUp(const OpenAppInfo& app);
    void setQuitFeedback(std::optional<QuitFeedback> feedback);

    MonitorReadings readings_;
    ProcessTerminator terminator_;
    SamplingClock& clock_;
    // The running loop: its waits and readings are tied to it, so deleting it ends them.
    QObject* loop_ = nullptr;
    std::shared_ptr<std::stop_source> loopStop_;

    std::optional<SystemMetricsSnapshot> snapshot_;
    ProcessState processState_;
    std::optional<QuitFeedback> quitFeedback_;
    std::vector<OpenAppInfo> openApplications_;
    std::int64_t processTickCount_ = 0;
};

}  // namespace novra
