/*
 * Runs a sampling loop that renews itself: step() hands a batch of reads to a background task, and
 * apply() publishes the result and asks the clock for the next step. The task and the wait both
 * carry the loop object, which stop() deletes. Quitting runs beside the loop: quit() and
 * followUp() set the message, and a step that sampled processes can clear it. Published values are
 * compared before they are replaced, so changed() is not emitted for an equal reading or message.
 */
#include "app/features/monitoring/model/monitor_view_model.h"

#include <stop_token>
#include <utility>

#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr const char* kCouldNotQuit =
    "Couldn’t quit %@. The app may be busy or the system denied the request.";
constexpr const char* kCouldNotForceQuit = "Couldn’t force quit %@.";
constexpr const char* kStillRunning = "%@ is still running. You can wait or force quit it.";

QString appNameOf(const OpenAppInfo& app) { return QString::fromStdString(app.localizedName); }

}  // namespace

// What one background step brings back to apply().
struct MonitorViewModel::StepReading {
    SystemMetricsSnapshot snapshot;
    // Tells a step that skipped the processes from one that asked and got nothing; `processes` is
    // empty in both.
    bool sampledProcesses = false;
    std::optional<std::vector<ProcessSample>> processes;
    std::vector<OpenAppInfo> apps;
    // For the pid of the message present when the step began: whether a process still runs with it.
    std::optional<std::int32_t> feedbackPid;
    // Starts as true, so a step that watched no pid cannot report an ended process.
    bool feedbackStillRunning = true;
};

// step() copies the readings for each task; the shared pointers make those copies use the same
// collector and the same lister.
MonitorReadings MonitorReadings::of(std::shared_ptr<SystemMetricsCollector> collector) {
    return MonitorReadings{
        .snapshot = [collector] { return collector->snapshot(); },
        .topProcesses = [collector](std::size_t limit) { return collector->topProcesses(limit); },
        .openApplications = [lister = std::make_shared<OpenApplicationLister>()] { return lister->list(); },
    };
}

MonitorViewModel::MonitorViewModel(MonitorReadings readings, ProcessTerminator terminator,
                                   SamplingClock& clock, QObject* parent)
    : QObject(parent), readings_(std::move(readings)), terminator_(std::move(terminator)), clock_(clock) {}

// The loop object is a child and would be deleted anyway; stop() also asks a reading in flight to
// end early.
MonitorViewModel::~MonitorViewModel() { stop(); }

// The loop and its stop source are set before the signal, so a listener already sees isRunning()
// as true.
void MonitorViewModel::start() {
    if (loop_) return;
    loop_ = new QObject(this);
    loopStop_ = std::make_shared<std::stop_source>();
    emit changed();
    step(loop_, 0);
}

void MonitorViewModel::stop() {
    if (!loop_) return;
    // Tokens held by a running task keep the stop state alive, so the source can be released right
    // after the request.
    loopStop_->request_stop();
    loopStop_.reset();
    delete loop_;
    loop_ = nullptr;
    emit changed();
}

void MonitorViewModel::step(QObject* loop, std::int64_t tick) {
    // Ticks count from 0 for each loop, so steps 0, 2 and 4 sample processes while 1 and 3 leave
    // them out.
    const bool sampleProcesses = tick % 2 == 0;
    std::optional<std::int32_t> watched;
    if (quitFeedback_) watched = quitFeedback_->pid;
    runCancellableDetached(
        TaskPriority::utility, loopStop_->get_token(), loop,
        [readings = readings_, terminator = terminator_, sampleProcesses, watched](std::stop_token token) {
            StepReading reading;
            reading.snapshot = readings.snapshot();
            if (sampleProcesses && !token.stop_requested()) {
                reading.sampledProcesses = true;
                reading.processes = readings.topProcesses(kTopProcessLimit);
            }
            if (!token.stop_requested()) reading.apps = readings.openApplications();
            if (watched) {
                reading.feedbackPid = *watched;
                reading.feedbackStillRunning = terminator.isRunning(*watched);
            }
            return reading;
        },
        [this, loop, tick](StepReading reading) { apply(loop, tick, std::move(reading)); });
}

void MonitorViewModel::apply(QObject* loop, std::int64_t tick, StepReading reading) {
    // A result belonging to a loop other than the current one publishes nothing and schedules no
    // further step.
    if (loop != loop_) return;
    bool changedAny = false;
    // An empty snapshot_ differs from any reading, so the first one is always published.
    if (snapshot_ != reading.snapshot) {
        snapshot_ = std::move(reading.snapshot);
        changedAny = true;
    }
    if (openApplications_ != reading.apps) {
        // Copied, not moved: applyProcessSample() below may still need the list as its fallback.
        openApplications_ = reading.apps;
        changedAny = true;
    }
    if (changedAny) emit changed();
    if (reading.sampledProcesses) {
        applyProcessSample(reading.processes, reading.apps);
        // The message's application has ended.
        if (quitFeedback_ && reading.feedbackPid == quitFeedback_->pid && !reading.feedbackStillRunning)
            setQuitFeedback(std::nullopt);
    }
    // The wait is requested only after the result is applied, so a slow reading delays the next
    // step instead of overlapping it.
    clock_.callAfter(kInterval, loop, [this, loop, tick] {
        if (loop == loop_) step(loop, tick + 1);
    });
}

void MonitorViewModel::applyProcessSample(const std::optional<std::vector<ProcessSample>>& processes,
                                          const std::vector<OpenAppInfo>& apps) {
    // Counts samples over the model's whole life, since stop() does not reset it. With no process
    // list, the first sample leaves the state at collecting; the second, at tick 2 of an unbroken
    // loop, switches to openApps or, with no applications either, to unavailable.
    ++processTickCount_;
    ProcessState next = processState_;
    if (processes) {
        next = ProcessState{ProcessState::Kind::available, *processes, {}};
    } else if (processTickCount_ >= 2) {
        // The collector answers nothing on its first call, so the fallback waits for the second sample.
        next = apps.empty() ? ProcessState{ProcessState::Kind::unavailable, {}, {}}
                            : ProcessState{ProcessState::Kind::openApps, {}, apps};
    }
    if (next != processState_) {
        processState_ = std::move(next);
        emit changed();
    }
}

std::optional<QString> MonitorViewModel::quitBlockReason(const OpenAppInfo& app, bool isRegular) const {
    switch (terminator_.classify(app.applicationId, isRegular)) {
        case QuitVerdict::ownApp:
            return localizedText("Novra can’t quit itself.");
        case QuitVerdict::protectedApp:
            return localizedFilled("%@ is part of macOS and stays protected.", appNameOf(app));
        case QuitVerdict::securityAgent:
            return localizedFilled("%@ is a security agent managed by your organization and stays protected.",
                                   appNameOf(app));
        case QuitVerdict::notRegularApp:
            return localizedText("Only regular apps can be quit from here.");
        case QuitVerdict::allowed:
            break;
    }
    return std::nullopt;
}

// Turns the terminator's result into the message. Force quit is offered only after a polite quit
// failed; a blocked request or a failed force quit leaves it off.
void MonitorViewModel::quit(const OpenAppInfo& app, bool force) {
    const QuitResult result = terminator_.terminate(app.pid, app.startTicks, app.applicationId, force);
    auto feedback = [&](QString message, bool canForceQuit) {
        return QuitFeedback{app.pid,        app.startTicks,     app.applicationId,
                            appNameOf(app), std::move(message), canForceQuit};
    };
    switch (result.kind) {
        case QuitResult::Kind::blocked:
            // The reason is looked up as for a regular app. If that lookup finds the app allowed,
            // the general message stands in.
            setQuitFeedback(feedback(
                quitBlockReason(app, true).value_or(localizedFilled(kCouldNotQuit, appNameOf(app))), false));
            break;
        case QuitResult::Kind::quitRequested:
            // An earlier message goes at once; followUp() brings a new one only if the app
            // outlives the delay.
            setQuitFeedback(std::nullopt);
            followUp(app);
            break;
        case QuitResult::Kind::forceQuitRequested:
        case QuitResult::Kind::notRunning:
            setQuitFeedback(std::nullopt);
            break;
        case QuitResult::Kind::failed:
            setQuitFeedback(force ? feedback(localizedFilled(kCouldNotForceQuit, appNameOf(app)), false)
                                  : feedback(localizedFilled(kCouldNotQuit, appNameOf(app)), true));
            break;
    }
}

void MonitorViewModel::clearQuitFeedback() { setQuitFeedback(std::nullopt); }

void MonitorViewModel::followUp(const OpenAppInfo& app) {
    // Not tied to the loop: it runs also when the screen was hidden meanwhile, and ends with the model.
    clock_.callAfter(kFollowUpDelay, this, [this, app] {
        // startTicks goes along with the pid because the system can give a pid to a later process.
        if (!terminator_.isStillRunning(app.pid, app.startTicks)) return;
        setQuitFeedback(QuitFeedback{app.pid, app.startTicks, app.applicationId, appNameOf(app),
                                     localizedFilled(kStillRunning, appNameOf(app)), true});
    });
}

void MonitorViewModel::setQuitFeedback(std::optional<QuitFeedback> feedback) {
    // Repeating the same failure for the same process gives an equal message and therefore no
    // signal.
    if (quitFeedback_ == feedback) return;
    quitFeedback_ = std::move(feedback);
    emit changed();
}

}  // namespace novra
