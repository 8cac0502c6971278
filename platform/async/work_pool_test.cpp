/*
 * Tests WorkPool and both parallelFor overloads, the one that borrows pool tasks and the one that
 * starts its own threads. Table-driven cases choose between them by a pool thread count, where 0
 * means no pool. Rather than hope for overlap, bodies meet in a Rendezvous or wait on a stop
 * token, which forces a known number of runners to hold an index at the same moment. Shared
 * counters and flags are checked after the loop has returned or the pool is gone, when the bodies
 * that write them have ended.
 */
#include "platform/async/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace novra {
namespace {

// Far longer than any correct run needs; only there so that a broken pool fails instead of hanging.
constexpr auto failsafe = std::chrono::seconds(30);

// Lets `parties` bodies meet, so a test knows they were running at the same time.
class Rendezvous {
public:
    explicit Rendezvous(int parties) : remaining_(parties) {}

    // The last expected party brings the count to 0 and wakes the rest. Later arrivals would pass
    // straight through because the count is then negative, and with one party nobody waits at all.
    void arriveAndWait() {
        std::unique_lock lock(mutex_);
        if (--remaining_ <= 0) {
            met_.notify_all();
            return;
        }
        EXPECT_TRUE(met_.wait_for(lock, failsafe, [&] { return remaining_ <= 0; })) << "bodies never met";
    }

private:
    std::mutex mutex_;
    std::condition_variable met_;
    int remaining_;
};

// Nothing notifies this condition variable and its predicate is constantly false, so the wait ends
// on the stop request or the failsafe; the check afterwards tells the two apart.
void waitForStop(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, stop, failsafe, [] { return false; });
    EXPECT_TRUE(stop.stop_requested()) << "stop never came";
}

// Counts the bodies running at once and remembers the most.
class Concurrency {
public:
    void enter() {
        int now = running_.fetch_add(1) + 1;
        int peak = peak_.load();
        // A failed exchange reloads peak, so the loop ends as soon as another thread has stored a
        // value at least as high. With now 3 and peak 2 it stores 3, unless someone got 4 in
        // first.
        while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
        }
    }
    void leave() { running_.fetch_sub(1); }
    int peak() const { return peak_.load(); }

private:
    std::atomic<int> running_{0};
    std::atomic<int> peak_{0};
};

// Gives an over-wide loop the chance to start more bodies while this one is still running.
void linger(int turns = 200) {
    for (int i = 0; i < turns; ++i) std::this_thread::yield();
}

// Runs parallelFor on `pool`, or on threads of its own without one.
void runParallelFor(WorkPool* pool, std::size_t width, std::size_t count,
                    const std::function<void(std::size_t)>& body, std::stop_token stop = {}) {
    if (pool) return parallelFor(*pool, width, count, body, stop);
    parallelFor(width, count, body, stop);
}

// A count of 0 gives a null pool, which makes runParallelFor pick the overload that starts its own
// threads.
std::unique_ptr<WorkPool> poolOf(std::size_t threads) {
    return threads == 0 ? nullptr : std::make_unique<WorkPool>(threads);
}

TEST(WorkPoolTest, RunsEverySubmittedTaskBeforeItIsDestroyed) {
    constexpr int tasks = 200;
    std::vector<std::future<int>> results;
    std::future<void> failing;
    std::atomic<int> completed{0};
    std::atomic<int> completedOnWorker{0};
    // One slot per task, sized before the pool starts, so completions on different workers write
    // without a lock. These locals are declared outside the block because queued tasks still use
    // them while the pool is being destroyed.
    std::vector<std::string> completionErrors(tasks);
    {
        WorkPool pool(3);
        EXPECT_EQ(pool.threadCount(), 3u);
        EXPECT_FALSE(pool.isWorkerThread());
        for (int i = 0; i < tasks; ++i) {
            results.push_back(pool.submit([i, &pool] { return pool.isWorkerThread() ? i * i : -1; }));
            pool.submit(
                [i] {
                    if (i % 2) throw std::runtime_error("odd " + std::to_string(i));
                    return i;
                },
                [i, &pool, &completed, &completedOnWorker, &completionErrors](std::future<int> result) {
                    // The task's exception is stored in the future and comes out of get(); it has
                    // to be caught here, since a completion must not throw.
                    try {
                        EXPECT_EQ(result.get(), i);
                    } catch (const std::runtime_error& error) {
                        completionErrors[i] = error.what();
                    }
                    if (pool.isWorkerThread()) completedOnWorker.fetch_add(1);
                    completed.fetch_add(1);
                });
        }
        failing = pool.submit([] { throw std::logic_error("broken"); });
    }
    EXPECT_EQ(completed.load(), tasks);
    EXPECT_EQ(completedOnWorker.load(), tasks);
    for (int i = 0; i < tasks; ++i) {
        // A zero timeout asks for the state without waiting: the pool's destructor must already
        // have run the task.
        ASSERT_EQ(results[i].wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(results[i].get(), i * i);
        EXPECT_EQ(completionErrors[i], i % 2 ? "odd " + std::to_string(i) : "");
    }
    EXPECT_THROW(failing.get(), std::logic_error);
}

TEST(WorkPoolTest, ParallelForRunsEachIndexOnceWithAtMostWidthInFlight) {
    struct Case {
        std::string name;
        std::size_t poolThreads;  // 0: threads of its own
        std::size_t width;
        std::size_t count;
        // The smallest of width (0 counting as 1), count and, with a pool, its threads plus the
        // caller: width 8 on 2 threads gives 3, and 4 items at width 6 give 4.
        int expectedPeak;
    };
    const std::vector<Case> cases = {
        {"pool, width 1", 4, 1, 64, 1},
        {"pool, width 3", 8, 3, 64, 3},
        {"pool smaller than the width", 2, 8, 64, 3},
        {"fewer items than the width", 8, 6, 4, 4},
        {"no items", 4, 3, 0, 0},
        {"own threads, width 4", 0, 4, 64, 4},
        {"own threads, width 0 counts as 1", 0, 0, 16, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::atomic<int>> hits(c.count);
        Concurrency concurrency;
        Rendezvous firstBodies(c.expectedPeak);
        auto pool = poolOf(c.poolThreads);
        runParallelFor(pool.get(), c.width, c.count, [&](std::size_t index) {
            concurrency.enter();
            hits[index].fetch_add(1);
            // The first indices go to different runners, so the expected number of them meet.
            if (index < static_cast<std::size_t>(c.expectedPeak)) firstBodies.arriveAndWait();
            // The rendezvous makes sure the peak is reached; lingering gives a surplus runner time
            // to push it past the expected value.
            linger();
            concurrency.leave();
        });
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(hits[i].load(), 1) << "index " << i;
        EXPECT_EQ(concurrency.peak(), c.expectedPeak);
    }
}

TEST(WorkPoolTest, ParallelForHandsOutNoIndexAfterStop) {
    struct Case {
        std::string name;
        std::size_t poolThreads;  // 0: threads of its own
        std::size_t width;
        bool stoppedBefore;
    };
    const std::vector<Case> cases = {
        {"pool, width 1", 4, 1, false},
        {"pool, width 4", 4, 4, false},
        {"own threads, width 3", 0, 3, false},
        {"pool, stopped before the call", 4, 4, true},
        {"own threads, stopped before the call", 0, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr std::size_t count = 100;
        std::stop_source stop;
        if (c.stoppedBefore) stop.request_stop();
        std::vector<std::atomic<bool>> ran(count);
        auto pool = poolOf(c.poolThreads);
        // Each of the first `width` runners holds one index; the last of them stops the loop.
        runParallelFor(
            pool.get(), c.width, count,
            [&](std::size_t index) {
                ran[index] = true;
                // With width 4, indices 0 to 2 block until index 3 requests stop, so no runner is
                // free to take index 4 before that. With width 1, index 0 stops the loop itself.
                if (index + 1 == c.width) {
                    stop.request_stop();
                } else {
                    waitForStop(stop.get_token());
                }
            },
            stop.get_token());
        for (std::size_t i = 0; i < count; ++i) {
            // Stopped beforehand, the loop must run no index at all; otherwise exactly those below
            // width.
            EXPECT_EQ(ran[i].load(), !c.stoppedBefore && i < c.width) << "index " << i;
        }
    }
}

TEST(WorkPoolTest, ParallelForRethrowsTheFirstErrorAndHandsOutNothingAfterIt) {
    // A plain vector will do: width 1 means no helpers, so the bodies run in turn on the calling
    // thread.
    std::vector<std::size_t> ran;
    try {
        parallelFor(1, 10, [&](std::size_t index) {
            ran.push_back(index);
            if (index == 3) throw std::runtime_error("three");
            if (index == 5) throw std::runtime_error("five");
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "three");
    }
    // Index 5 would throw too, but it is never handed out once index 3 has failed.
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(WorkPoolTest, ParallelForRethrowsOnlyAfterRunningBodiesFinished) {
    struct Case {
        std::string name;
        std::size_t poolThreads;  // 0: threads of its own
    };
    for (const auto& c : std::vector<Case>{{"pool", 4}, {"own threads", 0}}) {
        SCOPED_TRACE(c.name);
        constexpr std::size_t count = 50;
        const auto caller = std::this_thread::get_id();
        std::vector<std::atomic<bool>> started(count);
        std::vector<std::atomic<bool>> finished(count);
        Rendezvous firstThree(3);
        auto pool = poolOf(c.poolThreads);
        // The calling thread throws at once while the two helpers are still busy with their bodies.
        std::optional<std::string> error;
        try {
            runParallelFor(pool.get(), 3, count, [&](std::size_t index) {
                started[index] = true;
                if (index < 3) {
                    // Holds the caller until both helpers have a body too, so its exception comes
                    // with three bodies started.
                    firstThree.arriveAndWait();
                    if (std::this_thread::get_id() == caller) throw std::runtime_error("caller");
                }
                linger(5000);
                finished[index] = true;
            });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        std::size_t unfinished = 0;
        // Counts bodies that began but never reached their last line. Helpers may pick up further
        // indices before the failure is recorded, and those must have finished too.
        for (std::size_t i = 0; i < count; ++i) unfinished += started[i] && !finished[i];
        EXPECT_EQ(unfinished, 1u) << "only the body that threw may be left unfinished";
        EXPECT_EQ(error, "caller");
    }
}

TEST(WorkPoolTest, NestedParallelForInsideBusyPoolTasksCompletes) {
    WorkPool pool(2);
    Rendezvous everyWorkerBusy(2);
    std::vector<std::future<int>> outer;
    for (int task = 0; task < 2; ++task) {
        outer.push_back(pool.submit([&] {
            // Both workers are taken now: no helper task of the loops below can start until they finish.
            everyWorkerBusy.arriveAndWait();
            std::atomic<int> leaves{0};
            // Completes because a caller works through the indices itself and waits just for
            // helpers that have started; waiting for queued ones would block both workers for
            // good. The 8 outer indices times 8 inner ones make 64 leaves per task.
            parallelFor(pool, 4, 8, [&](std::size_t) {
                parallelFor(pool, 4, 8, [&](std::size_t) { leaves.fetch_add(1); });
            });
            return leaves.load();
        }));
    }
    for (auto& result : outer) EXPECT_EQ(result.get(), 64);
}

}  // namespace
}  // namespace novra
