#include "app/engines/sizer/helper_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <system_error>

namespace novra {

namespace {

std::atomic<HelperPool*> sharedPool{nullptr};

HelperPool* makeSharedPool() {
    return new HelperPool(HelperPool::helperBudget(std::thread::hardware_concurrency()));
}

}  // namespace

HelperPool& HelperPool::shared() {
    [[maybe_unused]] static const bool made = [] {
        sharedPool.store(makeSharedPool(), std::memory_order_release);
        // A forked child has none of the pool's threads and may inherit its lock held: it gets a fresh
        // pool. The parent's pool is never destroyed, so it is simply left behind in the child.
        pthread_atfork(nullptr, nullptr,
                       [] { sharedPool.store(makeSharedPool(), std::memory_order_release); });
        return true;
    }();
    return *sharedPool.load(std::memory_order_acquire);
}

int HelperPool::helperBudget(unsigned activeProcessors) {
    const int processors = static_cast<int>(std::min(activeProcessors, 1024u));
    return std::min(std::max(processors - 2, 2), 6);
}

HelperPool::HelperPool(int slots) : available_(std::max(slots, 0)), slots_(std::max(slots, 0)) {}

HelperPool::~HelperPool() {
    {
        std::lock_guard guard(lock_);
        queue_.clear();
    }
    for (auto& thread : threads_) thread.request_stop();
    wake_.notify_all();
    threads_.clear();  // joins
}

int HelperPool::lend(int wanted) {
    std::lock_guard guard(lock_);
    const int granted = std::clamp(wanted, 0, available_);
    available_ -= granted;
    return granted;
}

void HelperPool::giveBack(int slots) {
    std::lock_guard guard(lock_);
    available_ += std::max(slots, 0);
}

int HelperPool::available() const {
    std::lock_guard guard(lock_);
    return available_;
}

void HelperPool::submit(const void* owner, std::function<void()> work) {
    {
        std::lock_guard guard(lock_);
        queue_.push_back({owner, std::move(work)});
        const bool everyThreadBusy = static_cast<int>(queue_.size()) > idleThreads_;
        if (everyThreadBusy && static_cast<int>(threads_.size()) < slots_) {
            try {
                threads_.emplace_back([this](std::stop_token stop) { threadLoop(stop); });
            } catch (const std::system_error&) {
                // No thread to be had: the work waits for a running one, or is withdrawn unstarted by its
                // owner, whose own thread then does it.
            }
        }
    }
    wake_.notify_one();
}

int HelperPool::withdraw(const void* owner) {
    std::lock_guard guard(lock_);
    const auto removed = std::erase_if(queue_, [owner](const Work& work) { return work.owner == owner; });
    return static_cast<int>(removed);
}

void HelperPool::threadLoop(std::stop_token stop) {
    std::unique_lock guard(lock_);
    for (;;) {
        ++idleThreads_;
        const bool hasWork = wake_.wait(guard, stop, [this] { return !queue_.empty(); });
        --idleThreads_;
        if (!hasWork) return;
        Work work = std::move(queue_.front());
        queue_.pop_front();
        guard.unlock();
        work.run();
        work.run = nullptr;  // what the work holds goes away outside the lock
        guard.lock();
    }
}

}  // namespace novra
