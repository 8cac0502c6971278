/*
 * Checks the pool's slot arithmetic without starting a thread, then its queue with one real
 * thread. The threaded test orders its steps with a latch and promises, not sleeps.
 */
#include "app/engines/sizer/helper_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>
#include <utility>
#include <vector>

namespace novra {
namespace {

TEST(HelperPoolTest, BudgetFollowsTheProcessorCount) {
    // Five processors give 5 − 2 = 3; counts below 4 rise to 2 and counts above 8 stay at 6.
    const std::vector<std::pair<unsigned, int>> cases{{0, 2}, {1, 2}, {4, 2}, {5, 3},
                                                      {7, 5}, {8, 6}, {64, 6}};
    for (const auto& [processors, budget] : cases) {
        EXPECT_EQ(HelperPool::helperBudget(processors), budget) << processors << " processors";
    }
}

TEST(HelperPoolTest, LendsNoMoreThanItHas) {
    HelperPool pool(3);
    EXPECT_EQ(pool.lend(2), 2);
    EXPECT_EQ(pool.lend(5), 1);
    EXPECT_EQ(pool.lend(1), 0);
    EXPECT_EQ(pool.available(), 0);
    pool.giveBack(3);
    EXPECT_EQ(pool.available(), 3);
    // A negative request clamps to 0, so it cannot add slots.
    EXPECT_EQ(pool.lend(-1), 0);
    EXPECT_EQ(pool.available(), 3);
}

TEST(HelperPoolTest, RunsWorkOnItsOwnThreadsAndWithdrawsWorkNotStarted) {
    HelperPool pool(1);  // one thread: the second piece waits behind the first
    std::latch firstStarted(1);
    std::promise<void> releaseFirst;
    std::promise<std::thread::id> firstThread;
    std::atomic<bool> secondRan = false;
    int owner = 0;

    // std::function needs a copyable callable, hence the shared future.
    pool.submit(&owner, [&, release = releaseFirst.get_future().share()] {
        firstThread.set_value(std::this_thread::get_id());
        firstStarted.count_down();
        release.wait();
    });
    // Without this wait the first piece could still be queued, and withdraw would return 2.
    firstStarted.wait();
    pool.submit(&owner, [&] { secondRan = true; });
    EXPECT_EQ(pool.withdraw(&owner), 1);
    EXPECT_EQ(pool.withdraw(&owner), 0);
    releaseFirst.set_value();

    EXPECT_NE(firstThread.get_future().get(), std::this_thread::get_id());
    std::promise<void> third;
    pool.submit(&owner, [&] { third.set_value(); });
    third.get_future().wait();  // the thread is free again and runs what comes next
    // Work starts in queue order, so a second piece still queued would have run before the third.
    EXPECT_FALSE(secondRan);
}

}  // namespace
}  // namespace novra
