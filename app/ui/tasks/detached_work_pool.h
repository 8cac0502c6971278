#pragma once
// The worker threads that run screens' blocking file-system work off the main thread. Work of the
// user-initiated priority is always taken before work of the utility priority, so a background refresh
// never holds up what the user is waiting for. Calls that may block far longer than a read (a request to
// the privileged helper waits up to its 90 s deadline) take the blocking-call lane: a thread of their own
// each, so they never hold a worker the screens' reads are waiting for.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace novra {

enum class TaskPriority {
    userInitiated,  // what the user is waiting for: a scan, a reading behind an open sheet
    utility,        // background refreshes and estimates; taken only when no user-initiated work waits
    blockingCall,   // a call that may block for up to a minute and more: a thread of its own, off the pool
};

class DetachedWorkPool {
public:
    // The process-wide pool: created on first use and never destroyed, so work still running when the
    // process ends is simply left behind (it only reads).
    static DetachedWorkPool& shared();

    // Starts `threadCount` workers (at least 1).
    explicit DetachedWorkPool(std::size_t threadCount);
    // Runs every job already queued, then joins the workers. Must not run on one of its own workers.
    ~DetachedWorkPool();
    DetachedWorkPool(const DetachedWorkPool&) = delete;
    DetachedWorkPool& operator=(const DetachedWorkPool&) = delete;

    // Queues `job` behind the jobs of its priority and ahead of every job of a lower one; a blocking call
    // starts at once on a thread of its own, which nobody joins. A job must not throw.
    void submit(TaskPriority priority, std::function<void()> job);

    // True on the worker threads of this pool (not on the threads of blocking calls).
    bool isWorkerThread() const;

private:
    void workLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> userInitiated_;
    std::deque<std::function<void()>> utility_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace novra
