#pragma once
// Runs submitted calls one at a time, in submission order, on a thread of its own: the executor of an
// object that must take one call at a time.

#include <future>
#include <type_traits>
#include <utility>

#include "platform/async/work_pool.h"

namespace novra {

class SerialExecutor {
public:
    SerialExecutor() : thread_(1) {}
    // Runs every call already submitted, then joins its thread. Must not run inside one of its calls.
    ~SerialExecutor() = default;
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Queues `fn` behind every call submitted before; the future gives its result or rethrows what it threw.
    template <class F>
    [[nodiscard]] std::future<std::invoke_result_t<F&>> run(F fn) {
        return thread_.submit(std::move(fn));
    }

    // Runs `fn` on the executor and waits for it; returns its result or rethrows. Called from inside one of
    // the executor's own calls it runs `fn` at once, since waiting for the queue there could never end.
    template <class F>
    std::invoke_result_t<F&> sync(F fn) {
        if (isCurrent()) return fn();
        return run(std::move(fn)).get();
    }

    // True inside the executor's calls.
    bool isCurrent() const { return thread_.isWorkerThread(); }

private:
    WorkPool thread_;
};

}  // namespace novra
