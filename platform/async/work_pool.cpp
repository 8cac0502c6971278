#include "platform/async/work_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace novra {

namespace {

thread_local const WorkPool* currentPool = nullptr;

// What the runners of one parallelFor share.
class LoopState {
public:
    LoopState(std::size_t count, const std::function<void(std::size_t)>& body, std::stop_token stop)
        : count_(count), body_(&body), stop_(std::move(stop)) {}

    // Takes indices one at a time until they run out, stop is requested or a body has thrown.
    void work() {
        while (!failed_.load(std::memory_order_acquire) && !stop_.stop_requested()) {
            std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
            if (index >= count_) return;
            try {
                (*body_)(index);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!firstError_) firstError_ = std::current_exception();
                failed_.store(true, std::memory_order_release);
            }
        }
    }

    // A pool helper may only touch the body while the caller is still in the loop; a helper that starts
    // later finds the state closed and leaves at once.
    void helpFromPool() {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            ++helpersRunning_;
        }
        work();
        std::lock_guard lock(mutex_);
        if (--helpersRunning_ == 0) helpersDone_.notify_all();
    }

    // Called by the caller after its own work(): waits only for helpers that already started.
    void closeAndWaitForHelpers() {
        std::unique_lock lock(mutex_);
        closed_ = true;
        helpersDone_.wait(lock, [&] { return helpersRunning_ == 0; });
    }

    void rethrowFirstError() {
        std::lock_guard lock(mutex_);
        if (firstError_) std::rethrow_exception(firstError_);
    }

private:
    const std::size_t count_;
    const std::function<void(std::size_t)>* body_;
    const std::stop_token stop_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable helpersDone_;
    std::size_t helpersRunning_ = 0;
    bool closed_ = false;
    std::exception_ptr firstError_;
};

std::size_t helperCount(std::size_t width, std::size_t count) {
    return std::min(std::max<std::size_t>(width, 1) - 1, count - 1);
}

}  // namespace

std::size_t WorkPool::defaultThreadCount() { return std::max(1u, std::thread::hardware_concurrency()); }

WorkPool::WorkPool(std::size_t threadCount) {
    threadCount = std::max<std::size_t>(threadCount, 1);
    workers_.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) workers_.emplace_back([this] { workLoop(); });
}

WorkPool::~WorkPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    workers_.clear();
}

bool WorkPool::isWorkerThread() const { return currentPool == this; }

void WorkPool::enqueue(detail::PoolTask task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkPool::workLoop() {
    currentPool = this;
    for (;;) {
        detail::PoolTask task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

void parallelFor(WorkPool& pool, std::size_t width, std::size_t count,
                 const std::function<void(std::size_t)>& body, std::stop_token stop) {
    if (count == 0) return;
    auto state = std::make_shared<LoopState>(count, body, std::move(stop));
    try {
        for (std::size_t i = helperCount(width, count); i > 0; --i) {
            pool.enqueue(detail::PoolTask([state] { state->helpFromPool(); }));
        }
    } catch (...) {
        // Without memory for more helpers the caller does the rest alone.
    }
    state->work();
    state->closeAndWaitForHelpers();
    state->rethrowFirstError();
}

void parallelFor(std::size_t width, std::size_t count, const std::function<void(std::size_t)>& body,
                 std::stop_token stop) {
    if (count == 0) return;
    LoopState state(count, body, std::move(stop));
    {
        std::vector<std::jthread> helpers;
        try {
            helpers.reserve(helperCount(width, count));
            for (std::size_t i = helperCount(width, count); i > 0; --i) {
                helpers.emplace_back([&state] { state.work(); });
            }
        } catch (...) {
            // Without more threads the caller does the rest with those it got.
        }
        state.work();
    }
    state.rethrowFirstError();
}

}  // namespace novra
