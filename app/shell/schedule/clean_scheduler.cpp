#include "app/shell/schedule/clean_scheduler.h"

#include <utility>

namespace novra {

CleanScheduler::CleanScheduler(PreferenceStore& defaults, std::shared_ptr<AutoCleanRunning> runner,
                               WakeNotifier* wake, Clock now, RemovalRuns* removalRuns, QObject* parent)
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
    workerStop_.request_stop();
    if (worker_.joinable()) worker_.join();
}

void CleanScheduler::start() {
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
    setSchedule(next);
    schedule_.save(defaults_);
    rearmTimer();
}

void CleanScheduler::stop() {
    timer_.stop();
    if (wakeConnection_) disconnect(wakeConnection_);
    wakeConnection_ = {};
}

void CleanScheduler::runIfDue(Date now) {
    const CleanDueCheck check = schedule_.checkDue(now);
    if (check.runNow && runnerBusy()) return;
    if (check.updated) {
        setSchedule(*check.updated);
        schedule_.save(defaults_);
    }
    // A run that the runner skips or that fails still counts as the last run.
    if (check.runNow) launchRun();
}

void CleanScheduler::setSchedule(const CleanSchedule& schedule) {
    if (schedule == schedule_) return;
    schedule_ = schedule;
    emit scheduleChanged();
}

void CleanScheduler::rearmTimer() {
    timer_.stop();
    if (schedule_.frequency != CleanFrequency::off) timer_.start();
}

bool CleanScheduler::runnerBusy() const {
    // The worker stays joinable until its end has been handled here, so two runs never overlap.
    return runner_->isRunning() || worker_.joinable();
}

void CleanScheduler::launchRun() {
    std::stop_source stop;
    RemovalRuns::Run registration;
    if (removalRuns_) registration = removalRuns_->begin(stop);
    workerStop_ = stop;
    worker_ = std::thread(
        [this, runner = runner_, token = stop.get_token(), registration = std::move(registration)]() mutable {
            const std::optional<AutoCleanOutcome> outcome = runner->run(token);
            registration.finish();
            const bool movedItems = outcome && outcome->itemCount > 0;
            // The destructor joins this thread before the scheduler goes, so `this` is alive here; a call
            // still queued when it goes is dropped with it.
            QMetaObject::invokeMethod(
                this, [this, movedItems] { runEnded(movedItems); }, Qt::QueuedConnection);
        });
}

void CleanScheduler::runEnded(bool movedItems) {
    if (worker_.joinable()) worker_.join();
    if (movedItems) emit runMovedItems();
}

}  // namespace novra
