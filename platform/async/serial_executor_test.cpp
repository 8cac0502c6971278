/*
 * Checks that SerialExecutor runs calls singly and in order, hands results and exceptions back to
 * the caller, and lets a call use sync on its own executor. The ordering test reads its plain
 * vector only after the executor's destructor has joined the worker, so no lock is needed.
 */
#include "platform/async/serial_executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace novra {
namespace {

TEST(SerialExecutorTest, RunsEveryCallOneAtATimeInSubmissionOrder) {
    constexpr int submitters = 4;
    constexpr int perSubmitter = 500;
    std::vector<std::pair<int, int>> log;  // written only by the calls, without a lock
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    // Sized up front, so each submitter thread appends to an inner vector of its own and the outer
    // one never reallocates.
    std::vector<std::vector<std::future<int>>> results(submitters);
    {
        SerialExecutor executor;
        std::vector<std::jthread> threads;
        for (int s = 0; s < submitters; ++s) {
            threads.emplace_back([&, s] {
                for (int i = 0; i < perSubmitter; ++i) {
                    results[s].push_back(executor.run([&, s, i] {
                        // fetch_add returns the count before this call, so anything but 0 means
                        // another call is still inside; the yield below widens that window.
                        if (running.fetch_add(1) != 0) overlaps.fetch_add(1);
                        log.emplace_back(s, i);
                        std::this_thread::yield();
                        running.fetch_sub(1);
                        return i;
                    }));
                }
            });
        }
        threads.clear();
    }  // the executor finishes what was submitted before it goes

    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(log.size(), static_cast<std::size_t>(submitters * perSubmitter));
    std::vector<int> nextExpected(submitters, 0);
    // Only the order within one submitter is fixed, as the four threads race to the queue.
    for (auto [submitter, sequence] : log) EXPECT_EQ(sequence, nextExpected[submitter]++);
    for (auto& perThread : results) {
        for (int i = 0; i < perSubmitter; ++i) EXPECT_EQ(perThread[i].get(), i);
    }
}

TEST(SerialExecutorTest, ResultsAndErrorsTravelToTheCaller) {
    SerialExecutor executor;
    EXPECT_EQ(executor.run([] { return 6 * 7; }).get(), 42);
    EXPECT_THROW(executor.run([]() -> int { throw std::runtime_error("run"); }).get(), std::runtime_error);
    EXPECT_EQ(executor.sync([] { return std::string("sync"); }), "sync");
    EXPECT_THROW(executor.sync([] { throw std::out_of_range("sync"); }), std::out_of_range);

    bool ranOnExecutor = false;
    executor.sync([&] { ranOnExecutor = executor.isCurrent(); });
    EXPECT_TRUE(ranOnExecutor);
    EXPECT_FALSE(executor.isCurrent());
}

TEST(SerialExecutorTest, SyncFromInsideACallDoesNotWaitForItself) {
    SerialExecutor executor;
    // The inner sync finds itself on the executor's thread and calls its function directly;
    // queued, it would wait behind the very call that is waiting for it.
    auto nested = executor.run([&] { return executor.sync([&] { return executor.isCurrent() ? 1 : -1; }); });
    EXPECT_EQ(nested.get(), 1);
}

}  // namespace
}  // namespace novra
