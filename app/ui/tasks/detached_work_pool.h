#pragma once
// The worker threads that run screens' blocking file-system work off the main thread. Work of the
// user-initiated priority is always taken before work of the utility priority, so a background refresh
// never holds up what the user is waiting for. Calls that may block far longer than a read (a request to
// the privileged helper waits up to its 90 s deadline) take the blocking-call lane: a thread of their own
// each, so they never hold a worker the screens' reads are waiting for.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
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
    // The process-wide pool: created on first use and never destroyed; the application shuts it down
    // before its application object goes (shutDownBackgroundWork).
    static DetachedWorkPool& shared();
    // The process-wide pool if anything has used it, else null (never creates it).
    static DetachedWorkPool* sharedIfStarted();

    // Starts `threadCount` workers (at least 1).
    explicit DetachedWorkPool(std::size_t threadCount);
    // Runs every job already queued, then joins the workers (unless shut down before). Must not run on one
    // of its own workers.
    ~DetachedWorkPool();
    DetachedWorkPool(const DetachedWorkPool&) = delete;
    DetachedWorkPool& operator=(const DetachedWorkPool&) = delete;

    // Queues `job` behind the jobs of its priority and ahead of every job of a lower one; a blocking call
    // starts at once on a thread of its own, which nobody joins. A job must not throw.
    void submit(TaskPriority priority, std::function<void()> job);

    // True on the worker threads of this pool (not on the threads of blocking calls).
    bool isWorkerThread() const;

    // Ends the pool for good: work submitted later and work still queued is dropped unrun (its completion
    // never comes), the running work is asked to stop through stopToken and waited for, up to `patience`,
    // and the workers are joined, so when it returns no job of the pool runs. Work that has not returned
    // by then (a read stuck on a dead network mount) is left to end on its own rather than holding up a
    // quit: its workers are detached, and the pool must outlive them (the shared pool does). Blocking calls
    // are not waited for (they may wait out a helper's deadline). Later calls do nothing more. Must not
    // run on one of its own workers.
    void shutDown(std::chrono::milliseconds patience = std::chrono::seconds(5));

    // Stopped by shutDown. Work run through runCancellableDetached sees it through its own token.
    std::stop_token stopToken() const { return shutDown_.get_token(); }

private:
    void workLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;  // a job has returned
    std::size_t running_ = 0;       // jobs running on the workers
    std::deque<std::function<void()>> userInitiated_;
    std::deque<std::function<void()>> utility_;
    bool stopping_ = false;
    bool closed_ = false;  // shut down: submit drops its job
    std::stop_source shutDown_;
    std::vector<std::thread> workers_;
};

}  // namespace novra
