#pragma once
// The one way a removal run starts: on a thread of its own (never on the shared pool, whose workers the
// screens' reads are waiting for), registered with the application's removal runs so that a quit waits
// for it, and handing the run's value back to its screen's model on the main thread. A model that is gone
// by then drops the value: what the run did stays done, with its history.

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include "app/ui/tasks/post_to_main_thread.h"
#include "app/ui/tasks/removal_run_registry.h"

namespace novra {

namespace detail {

// Logs a run that threw instead of reporting through outcomes.
void reportRemovalRunFailure(const char* what);

}  // namespace detail

// Runs `work(token)` (a value of `Result` out, removals through one coordinator inside) with `stop`'s
// token, registered with `runs` until it returns, and calls `done(value)` on the main thread while
// `receiver` exists. A run that throws is logged and hands back `failed`: by default a value-initialised
// `Result`, whose flags then say nothing was done. A run that `runs` refuses (another one runs, or a quit
// is under way) never starts: `done(failed)` comes as for one that threw, and `refused`, when given, is
// called first, on the calling thread. The returned future is ready once the work has returned, its
// registration has ended and `done` is queued (at once for a refused run): an owner that must outlive the
// run waits on it.
template <class Result, class Work, class Done>
std::shared_future<void> startRemovalThread(RemovalRunRegistry& runs, std::stop_source stop,
                                            QObject* receiver, Work work, Done done, Result failed = Result{},
                                            const std::function<void()>& refused = {}) {
    std::promise<void> ended;
    std::shared_future<void> endedFuture = ended.get_future().share();
    std::optional<RemovalRunRegistry::Run> begun = runs.tryBegin(stop);
    if (!begun) {
        if (refused) refused();
        postToMainThread(QPointer<QObject>(receiver), [done = std::move(done), failed = std::move(failed)](
                                                          QObject&) mutable { done(std::move(failed)); });
        ended.set_value();
        return endedFuture;
    }
    auto registration = std::make_shared<RemovalRunRegistry::Run>(std::move(*begun));
    std::thread([stop, registration, ended = std::move(ended), work = std::move(work), done = std::move(done),
                 failed = std::move(failed), guard = QPointer<QObject>(receiver)]() mutable {
        Result result{};
        try {
            result = work(stop.get_token());
        } catch (const std::exception& error) {
            // Removals report through outcomes; reaching here means the run could not even start.
            detail::reportRemovalRunFailure(error.what());
            result = std::move(failed);
        }
        // Every item is handled and recorded: a quit need not wait for the report.
        const std::function<void()> tellEnded = registration->finishAndTakeEndedCall();
        postToMainThread(std::move(guard), [done = std::move(done), result = std::move(result)](
                                               QObject&) mutable { done(std::move(result)); });
        // What the run's end sets off on the main thread comes after the screen's own handling.
        if (tellEnded) tellEnded();
        ended.set_value();
    }).detach();
    return endedFuture;
}

// Has `method` of `receiver` called on the main thread after the end of every run registered with `runs`
// (see RemovalRunRegistry::setRunEndedListener), while `receiver` exists: after the run's own `done`, which
// is queued first. Call it on the main thread, where `receiver` lives.
template <class Receiver>
void callOnMainThreadAfterEachRun(RemovalRunRegistry& runs, Receiver& receiver, void (Receiver::*method)()) {
    runs.setRunEndedListener([guard = QPointer<Receiver>(&receiver), method] {
        postToMainThread(guard, [method](Receiver& ended) { (ended.*method)(); });
    });
}

}  // namespace novra
