#pragma once
// Moves one piece of blocking work (a reading, a scan, a call to the privileged helper; never a removal)
// off the main thread and hands its value back to the object that asked for it.
//
// The work runs on the shared detached pool (a helper call in its blocking-call lane, on a thread of its
// own) with a stop token of its own that the caller's token and the pool's shutdown stop: cancelling the
// caller (or quitting) asks the work to stop, and work that checks its token between items returns what it
// has. The value always comes back, also
// after a cancellation, so the caller decides on its own token whether to use it. It is delivered on the main
// thread through postToMainThread: when the receiver (a closed screen's view model) is gone by then, the
// value is dropped.

#include <QObject>
#include <QPointer>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/post_to_main_thread.h"

namespace novra {

namespace detail {

// Logs work that broke the rule of turning its failures into values; its completion never runs.
void reportDetachedWorkFailure(const char* what);

struct StopLink {
    void operator()() const noexcept { target.request_stop(); }
    std::stop_source target;
};

}  // namespace detail

// Runs `operation(std::stop_token)` on `pool` at `priority` and calls `completion(value)` on the main
// thread while `receiver` exists. `receiver` lives on the main thread. `operation` must be safe to run
// on another thread (it captures values only) and turns its failures into values; if it throws anyway,
// the failure is logged and `completion` does not run.
template <class Operation, class Completion>
void runCancellableDetached(TaskPriority priority, std::stop_token caller, QObject* receiver,
                            Operation operation, Completion completion,
                            DetachedWorkPool& pool = DetachedWorkPool::shared()) {
    using Result = std::invoke_result_t<Operation&, std::stop_token>;
    struct Job {
        std::stop_source source;
        // Pass the caller's cancellation and the pool's shutdown on while the work runs; each runs at
        // once when already stopped, and both are removed as soon as the work has returned.
        std::optional<std::stop_callback<detail::StopLink>> link;
        std::optional<std::stop_callback<detail::StopLink>> shutDownLink;
    };
    auto job = std::make_shared<Job>();
    job->link.emplace(std::move(caller), detail::StopLink{job->source});
    job->shutDownLink.emplace(pool.stopToken(), detail::StopLink{job->source});

    pool.submit(priority, [job, guard = QPointer<QObject>(receiver), operation = std::move(operation),
                           completion = std::move(completion)]() mutable {
        std::optional<Result> value;
        try {
            value.emplace(operation(job->source.get_token()));
        } catch (const std::exception& error) {
            detail::reportDetachedWorkFailure(error.what());
        } catch (...) {
            detail::reportDetachedWorkFailure("unknown exception");
        }
        job->link.reset();
        job->shutDownLink.reset();
        if (!value) return;
        postToMainThread(std::move(guard), [completion = std::move(completion), value = std::move(*value)](
                                               QObject&) mutable { completion(std::move(value)); });
    });
}

}  // namespace novra
