#pragma once
// The two figures the Clean landing shows before any scan: the size and free space of the root volume,
// and an estimate of the space a cleanup could recover, which grows while the catalog scan runs.
//
// One instance lives for the whole process. The landing calls `refreshIfNeeded` each time it is shown
// and `cancelEstimate` each time it is hidden; the application calls `removalRunEnded` when any removal
// run is over (RemovalRunRegistry tells it, see AppContext), so the landing never shows figures from before a
// cleanup, and whatever else shows what a run
// changes (the Trash card) hears of it through `removalRunFinished`. It also holds what the landing says
// of the automatic cleanup: whether a schedule is on, and a run the desktop's notice did not tell of.
// Main thread only.

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/access/metrics/disk_metrics_service.h"
#include "app/core/catalog/clean_rule.h"
#include "app/engines/clean/clean_scanner.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "platform/async/channel.h"
#include "platform/time/date.h"

namespace novra {

// A running catalog scan: its events, and whatever must live as long as they flow (the scanner).
struct RecoverableScan {
    std::shared_ptr<void> owner;
    // Declared after `owner`, so it goes first: dropping it stops the scan before the scanner goes.
    Channel<CleanScanner::Event>::Receiver events;
};

// Where the model's readings and scans come from; tests give fakes.
struct DashboardSources {
    // One reading of the volume; runs off the main thread.
    std::function<DiskSnapshot()> readDisk;
    // The catalog's rules in catalog order; throws when the catalog cannot be loaded. Main thread.
    std::function<std::vector<CleanRule>()> loadRules;
    // Starts scanning `rules`; runs off the main thread. The scan stops when `stop` is requested or the
    // events are dropped.
    std::function<RecoverableScan(std::vector<CleanRule> rules, std::stop_token stop)> scan;
    // Monotonic time, for the age of an estimate.
    std::function<std::chrono::steady_clock::time_point()> now;
    // The user's exceptions as a scan started now would honour them; an estimate made under other ones
    // is made again. Empty: there are none to follow.
    std::function<std::vector<std::string>()> exceptions = {};
    // Where the reading and the scan run, at the utility priority so that neither holds up what the user
    // is waiting for; null: the shared detached pool.
    DetachedWorkPool* pool = nullptr;

    // The volume of `metrics`, the shipped catalog and a scanner with this run's safety policy over the
    // real home folder.
    static DashboardSources live(DiskMetricsService metrics);
};

// What an automatic cleanup moved to the Trash, and when.
struct AutomaticRunReport {
    Date date{};
    std::int64_t itemCount = 0;
    std::int64_t bytesFreed = 0;

    friend bool operator==(const AutomaticRunReport&, const AutomaticRunReport&) = default;
};

class DashboardViewModel : public QObject {
    Q_OBJECT

public:
    enum class EstimateState {
        idle,        // no estimate yet, or one cancelled before it counted anything, or one made stale
        estimating,  // a scan is running; `recoverableBytes` is a running total
        done,        // the scan finished; `recoverableBytes` is the estimate
        cancelled,   // stopped after counting something; `recoverableBytes` holds the partial total
        failed,      // the catalog could not be loaded; `errorMessage` says why
    };

    // A finished estimate older than this is made again when the landing is shown.
    static constexpr std::chrono::minutes kEstimateLifetime{10};

    explicit DashboardViewModel(DiskMetricsService metrics, QObject* parent = nullptr);
    explicit DashboardViewModel(DashboardSources sources, QObject* parent = nullptr);
    // Stops a running scan and drops a reading under way.
    ~DashboardViewModel() override;

    // Absent until the first reading has arrived; its own fields are absent when the volume could not be
    // queried.
    const std::optional<DiskSnapshot>& snapshot() const { return snapshot_; }
    bool isLoadingSnapshot() const { return isLoadingSnapshot_; }
    EstimateState estimateState() const { return estimateState_; }
    std::int64_t recoverableBytes() const { return recoverableBytes_; }
    // The reason of the last failed estimate, in the interface language; absent otherwise.
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // The last automatic run that moved items without the desktop showing its notice, until the user has
    // seen it on the landing; absent otherwise.
    const std::optional<AutomaticRunReport>& unseenAutomaticRun() const { return unseenAutomaticRun_; }
    // The automatic cleanup is scheduled (daily or weekly), so some items leave without a review.
    bool automaticCleanupOn() const { return automaticCleanupOn_; }

    // For the landing, each time it is shown: reads the volume again (unless a reading is under way; the
    // last reading stays until the new one arrives) and starts an estimate when there is none, when the
    // last was cancelled, when the last finished more than `kEstimateLifetime` ago, or when the user's
    // exceptions changed since it started (it counted what they now protect). A failed estimate is not
    // repeated.
    void refreshIfNeeded();
    // For the landing, when its window becomes active again: only when the user's exceptions changed
    // since the estimate started, makes it again (the volume is not read).
    void followExceptions();
    // Reads the volume off the main thread, unless a reading is under way.
    void refreshSnapshot();
    // Loads the catalog and starts the scan from 0, unless one is running. A catalog that cannot be
    // loaded makes the estimate `failed` at once.
    void estimateRecoverable();
    // For the landing, each time it is hidden: stops the scan; a running estimate becomes `cancelled`
    // with what it counted, or `idle` when it counted nothing.
    void cancelEstimate();
    // For every removal run, when it is over: whatever the estimate was, it no longer describes the
    // disk, so it stops and returns to `idle` with no total and no error; then `removalRunFinished`.
    // While the landing shows the figures (refreshed since it last stopped the estimate), the volume is
    // read and the estimate made again at once.
    void removalRunEnded();

    void setAutomaticCleanupOn(bool on);
    // An automatic run moved items. When the desktop did not show its notice (`noticePosted` false: no
    // notification server, no permission, or notices switched off), the run becomes the unseen one;
    // otherwise nothing changes here.
    void automaticRunMovedItems(const AutomaticRunReport& run, bool noticePosted);
    // The user closed the landing's notice of the unseen run.
    void dismissAutomaticRun();
    // The user asked to see the unseen run in the history: it is seen, and `activityRequested` follows.
    void showAutomaticRunInActivity();

signals:
    void snapshotChanged();
    void isLoadingSnapshotChanged();
    void estimateStateChanged();
    void recoverableBytesChanged();
    void errorMessageChanged();
    // A removal run ended (once per `removalRunEnded`, whatever changed here): what it moved or deleted
    // is to be read again.
    void removalRunFinished();
    void unseenAutomaticRunChanged();
    void automaticCleanupOnChanged();
    // The history (Settings, Activity) is to be shown.
    void activityRequested();

private:
    void setSnapshot(std::optional<DiskSnapshot> value);
    void setLoadingSnapshot(bool value);
    void setEstimateState(EstimateState value);
    void setRecoverableBytes(std::int64_t value);
    void setErrorMessage(std::optional<std::string> value);
    void setUnseenAutomaticRun(std::optional<AutomaticRunReport> value);

    void stopEstimateTask();
    bool isEstimateStale() const;
    // True when the exceptions differ from those the last estimate started under.
    bool exceptionsChanged() const;
    // Called on the main thread by the scan's worker; ignored unless `estimate` is the running one.
    void addRecoverable(std::uint64_t estimate, std::int64_t bytes);
    void finishEstimate(std::uint64_t estimate);

    DashboardSources sources_;

    std::optional<DiskSnapshot> snapshot_;
    bool isLoadingSnapshot_ = false;
    EstimateState estimateState_ = EstimateState::idle;
    std::int64_t recoverableBytes_ = 0;
    std::optional<std::string> errorMessage_;
    std::optional<AutomaticRunReport> unseenAutomaticRun_;
    bool automaticCleanupOn_ = false;

    // The running estimate's identity and its stop source; none when no scan runs.
    std::uint64_t nextEstimate_ = 1;
    std::optional<std::uint64_t> runningEstimate_;
    std::stop_source estimateStop_;
    std::optional<std::chrono::steady_clock::time_point> estimateFinishedAt_;
    // The exceptions the last estimate started under.
    std::vector<std::string> estimatedExceptions_;
    // The landing shows the figures: between `refreshIfNeeded` and `cancelEstimate`.
    bool shown_ = false;
};

}  // namespace novra
