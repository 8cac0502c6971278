#include "app/shell/schedule/clean_scheduler.h"

#include <utility>

#include "app/ui/tasks/removal_thread.h"

namespace novra {

CleanScheduler::CleanScheduler(PreferenceStore& defaults, std::shared_ptr<AutoCleanRunning> runner,
                               WakeNotifier* wake, Clock now, RemovalRunRegistry* removalRuns,
                               QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      runner_(std::move(runner)),
      wake_(wake),
      now_(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })),
      removalRuns_(removalRuns),
      schedule_(CleanSchedule::load(defaults)) {
    timer_.setObjectName(QStringLiteral("autoClean.timer"));
    // A coarse timer lets the system group this wake-up with others; minutes early or late do not matter.
    timer_.setTimerType(Qt::CoarseTimer);
    timer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kCheckInterval));
    connect(&timer_, &QTimer::timeout, this, [this] { runIfDue(now_()); });
}

CleanScheduler::~CleanScheduler() {
    if (runStop_) runStop_->request_stop();
    // The run reads the preferences the application owns: it ends before they can go.
    if (runThreadEnded_.valid()) runThreadEnded_.wait();
}

void CleanScheduler::start() {
    if (stoppedForGood_) return;
    rearmTimer();
    if (wakeConnection_) disconnect(wakeConnection_);
    if (wake_) wakeConnection_ = connect(wake_, &WakeNotifier::didWake, this, [this] { runIfDue(now_()); });
    QMetaObject::invokeMethod(
        this, [this] { runIfDue(now_()); }, Qt::QueuedConnection);
}

void CleanScheduler::setFrequency(CleanFrequency frequency, Date now) {
    CleanSchedule next = schedule_;
    next.frequency = frequency;
    if (frequency == CleanFrequency::off) {
        next.lastRun.reset();
    } else if (!next.lastRun) {
        next.lastRun = now;
    }
    storeSchedule(next);
    rearmTimer();
}

void CleanScheduler::stop() {
    // A run under way ends before its next item.
    if (runStop_) runStop_->request_stop();
    timer_.stop();
    if (wakeConnection_) disconnect(wakeConnection_);
    wakeConnection_ = {};
}

void CleanScheduler::stopForGood() {
    stoppedForGood_ = true;
    stop();
}

void CleanScheduler::runIfDue(Date now) {
    if (stoppedForGood_) return;
    const CleanDueCheck check = schedule_.checkDue(now);
    // Another removal under way (or a quit waiting for one) would refuse the run: it comes at a later check.
    if (check.runNow && (runnerBusy() || !removalRuns().mayBegin())) return;
    if (check.updated) {
        storeSchedule(*check.updated);
    }
    // A run that the runner skips or that fails still counts as the last run.
    if (check.runNow) launchRun();
}

void CleanScheduler::followStoredSchedule() {
    const CleanSchedule stored = CleanSchedule::load(defaults_);
    // Only another frequency counts: a last run read back from its stored seconds may differ from the one
    // in memory by a fraction of a microsecond.
    if (stored.frequency == schedule_.frequency) return;
    setSchedule(stored);
    rearmTimer();
}

void CleanScheduler::storeSchedule(const CleanSchedule& schedule) {
    // Stored before anyone hears of the change, so whoever reads the preferences then reads the new one.
    schedule.save(defaults_);
    setSchedule(schedule);
}

void CleanScheduler::setSchedule(const CleanSchedule& schedule) {
    if (schedule == schedule_) return;
    schedule_ = schedule;
    emit scheduleChanged();
}

void CleanScheduler::rearmTimer() {
    timer_.stop();
    if (schedule_.frequency != CleanFrequency::off && !stoppedForGood_) timer_.start();
}

bool CleanScheduler::runnerBusy() const {
    // A run counts until its end has been handled here, so two runs never overlap.
    return runner_->isRunning() || runStop_.has_value();
}

void CleanScheduler::launchRun() {
    runStop_ = std::stop_source();
    runThreadEnded_ = startRemovalThread<std::optional<AutoCleanOutcome>>(
        removalRuns(), *runStop_, this,
        [runner = runner_](std::stop_token token) { return runner->run(token); },
        [this](std::optional<AutoCleanOutcome> outcome) { runEnded(outcome); });
}

void CleanScheduler::runEnded(const std::optional<AutoCleanOutcome>& outcome) {
    runStop_.reset();
    if (outcome && outcome->itemCount > 0) emit runMovedItems(*outcome);
}

}  // namespace novra
