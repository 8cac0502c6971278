#include "app/ui/tasks/detached_work_pool.h"

#include <algorithm>
#include <atomic>

namespace novra {

namespace {
thread_local const DetachedWorkPool* currentPool = nullptr;
std::atomic<DetachedWorkPool*> sharedPool{nullptr};
}  // namespace

DetachedWorkPool& DetachedWorkPool::shared() {
    // Screens block in reads (a slow disk, a network mount), so the pool is wider than the processor
    // count would suggest on small machines.
    static auto* pool = [] {
        auto* made = new DetachedWorkPool(std::max(4u, std::thread::hardware_concurrency()));
        sharedPool = made;
        return made;
    }();
    return *pool;
}

DetachedWorkPool* DetachedWorkPool::sharedIfStarted() { return sharedPool.load(); }

DetachedWorkPool::DetachedWorkPool(std::size_t threadCount) {
    threadCount = std::max<std::size_t>(threadCount, 1);
    workers_.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) workers_.emplace_back([this] { workLoop(); });
}

DetachedWorkPool::~DetachedWorkPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

void DetachedWorkPool::submit(TaskPriority priority, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;  // the job is destroyed unrun, outside the lock
        if (priority != TaskPriority::blockingCall) {
            (priority == TaskPriority::userInitiated ? userInitiated_ : utility_).push_back(std::move(job));
        }
    }
    if (priority == TaskPriority::blockingCall) {
        // It only waits; a worker of the pool would wait with it.
        std::thread(std::move(job)).detach();
        return;
    }
    wake_.notify_one();
}

void DetachedWorkPool::shutDown(std::chrono::milliseconds patience) {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        stopping_ = true;
        dropped.swap(userInitiated_);
        for (auto& job : utility_) dropped.push_back(std::move(job));
        utility_.clear();
    }
    shutDown_.request_stop();
    wake_.notify_all();
    bool returned = false;
    {
        std::unique_lock lock(mutex_);
        returned = idle_.wait_for(lock, patience, [&] { return running_ == 0; });
    }
    for (auto& worker : workers_) {
        if (!worker.joinable()) continue;
        if (returned) {
            worker.join();
        } else {
            worker.detach();
        }
    }
}

bool DetachedWorkPool::isWorkerThread() const { return currentPool == this; }

void DetachedWorkPool::workLoop() {
    currentPool = this;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !userInitiated_.empty() || !utility_.empty(); });
            auto& queue = !userInitiated_.empty() ? userInitiated_ : utility_;
            if (queue.empty()) return;  // stopping and drained
            job = std::move(queue.front());
            queue.pop_front();
            ++running_;
        }
        job();
        job = nullptr;  // what it holds goes before shutDown hears that it returned
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

}  // namespace novra
