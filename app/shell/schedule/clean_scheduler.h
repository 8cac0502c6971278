#pragma once
// Decides when the automatic cleanup runs: keeps the schedule in the standard preferences, checks
// every half hour, when the computer wakes and once at each start whether a run is due, and then starts
// the runner as a removal run (a thread of its own). Lives on the main thread for the life of the process.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/shell/schedule/auto_clean_runner.h"
#include "app/shell/schedule/clean_schedule.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "platform/desktop/wake_notifier.h"
#include "platform/preferences/preference_store.h"

namespace novra {

class CleanScheduler : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<Date()>;

    static constexpr std::chrono::seconds kCheckInterval{1800};

    // `defaults` (the standard preferences) must outlive the scheduler. `wake` tells when the computer
    // woke (null: never); `now` is the clock of the due checks (empty: the system clock); `removalRuns`,
    // when given, lets a quit wait for a run under way (null: the scheduler keeps its runs to itself). The
    // schedule is read now; nothing is armed until `start`.
    CleanScheduler(PreferenceStore& defaults, std::shared_ptr<AutoCleanRunning> runner, WakeNotifier* wake,
                   Clock now = {}, RemovalRunRegistry* removalRuns = nullptr, QObject* parent = nullptr);
    // Asks a run under way to stop before its next item and waits for it.
    ~CleanScheduler() override;

    const CleanSchedule& schedule() const { return schedule_; }
    AutoCleanRunning& runner() { return *runner_; }

    // Arms the half-hourly check when the frequency is not off, listens for wakes (once, however often
    // it is called) and queues one due check. Called each time the main view is shown.
    void start();
    // Stores the new frequency: off forgets the last run; switching on without a last run counts from
    // `now`, so the first run comes one full period later; an existing last run stays. Re-arms the check.
    void setFrequency(CleanFrequency frequency, Date now);
    // No more checks on the timer or on wakes until `start`; a run under way is asked to stop before its
    // next item.
    void stop();
    // As `stop`, for the rest of the process: `start`, `setFrequency` and a check already queued start
    // nothing again (the self-uninstall, which takes away what a run would use and record). The schedule
    // is still stored.
    void stopForGood();

    std::optional<Date> nextRunDate(Date now) const { return schedule_.nextRunDate(now); }

    // Takes the schedule as the preferences hold it when its frequency differs from the one in memory, and
    // re-arms the check, so what the settings show is what is stored.
    void followStoredSchedule();

    // One due check at `now` (see `CleanSchedule::checkDue`); a due run is skipped, the schedule left as
    // it is, while the runner is busy or another removal runs (or a quit is under way). The scheduler calls
    // it on its timer, on wakes and at start.
    void runIfDue(Date now);

    bool isTimerArmed() const { return timer_.isActive(); }
    bool isWatchingWakes() const { return static_cast<bool>(wakeConnection_); }

signals:
    // The schedule changed (frequency or last run).
    void scheduleChanged();
    // A run moved items to the Trash, so estimates of recoverable space are out of date; `outcome` tells
    // what it moved and whether the desktop showed its notice.
    void runMovedItems(const novra::AutoCleanOutcome& outcome);

private:
    void setSchedule(const CleanSchedule& schedule);
    void storeSchedule(const CleanSchedule& schedule);
    void rearmTimer();
    bool runnerBusy() const;
    void launchRun();
    void runEnded(const std::optional<AutoCleanOutcome>& outcome);
    RemovalRunRegistry& removalRuns() { return removalRuns_ ? *removalRuns_ : ownRuns_; }

    PreferenceStore& defaults_;
    std::shared_ptr<AutoCleanRunning> runner_;
    QPointer<WakeNotifier> wake_;
    Clock now_;
    RemovalRunRegistry* removalRuns_;
    RemovalRunRegistry ownRuns_;
    CleanSchedule schedule_;
    QTimer timer_{this};
    QMetaObject::Connection wakeConnection_;
    bool stoppedForGood_ = false;
    // The run under way, from its start until its end has been handled here; none between runs.
    std::optional<std::stop_source> runStop_;
    std::shared_future<void> runThreadEnded_;
};

}  // namespace novra
