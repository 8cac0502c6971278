#pragma once
// The process-wide budget of helper threads that folder measurements borrow. However many measurements
// run at once, no more helpers work in total than the budget, so concurrent callers never oversubscribe
// the processors; a measurement that finds no free slot is walked by its calling thread alone.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace novra {

class HelperPool {
public:
    // The one pool of the process, made on first use with helperBudget(active processors) slots. It is
    // never destroyed, so a measurement still running while the process exits finds it intact.
    static HelperPool& shared();

    // min(max(processors − 2, 2), 6): the slots of the shared pool. One measurement asks for one fewer,
    // since its calling thread walks too.
    static int helperBudget(unsigned activeProcessors);

    // A pool with `slots` slots (at least 0) and no thread yet: threads are started when work arrives and
    // then kept, never more of them than slots.
    explicit HelperPool(int slots);
    // Waits for work in hand to end; work still queued is dropped.
    ~HelperPool();
    HelperPool(const HelperPool&) = delete;
    HelperPool& operator=(const HelperPool&) = delete;

    // Takes up to `wanted` slots and returns how many it took (0 when none is free).
    int lend(int wanted);
    // Returns slots taken with `lend`.
    void giveBack(int slots);
    // Slots not lent out at this moment.
    int available() const;

    // Runs `work` on one of the pool's threads. The caller must hold a lent slot for each piece of work
    // it submits, and give the slot back only once that work has ended or been withdrawn. `owner` tags
    // the work for `withdraw`.
    void submit(const void* owner, std::function<void()> work);
    // Removes the work of `owner` that no thread has started yet and returns how many pieces it removed;
    // work already started is left to end by itself.
    int withdraw(const void* owner);

private:
    struct Work {
        const void* owner;
        std::function<void()> run;
    };

    void threadLoop(std::stop_token stop);

    mutable std::mutex lock_;
    std::condition_variable_any wake_;
    int available_;
    int slots_;
    int idleThreads_ = 0;
    std::deque<Work> queue_;
    std::vector<std::jthread> threads_;
};

}  // namespace novra
