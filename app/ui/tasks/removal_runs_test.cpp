#include "app/ui/tasks/removal_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace novra {
namespace {

TEST(RemovalRunsTest, StoppingWithNoRunInProgressIsIdleAtOnce) {
    RemovalRuns runs;
    bool idle = false;
    runs.stopAll([&] { idle = true; });
    EXPECT_TRUE(idle);
    EXPECT_FALSE(runs.isBusy());
}

// A removal loop as every screen writes it: one item, then its record, then the stop check.
TEST(RemovalRunsTest, AQuitLetsTheRunFinishItsCurrentItemAndRecordFirst) {
    RemovalRuns runs;
    std::stop_source stop;
    std::atomic<bool> itemStarted{false};
    std::atomic<bool> quitAsked{false};
    std::vector<std::string> journal;  // written by the run only, read after it ended
    std::atomic<bool> idle{false};

    std::thread run([&, handle = runs.begin(stop)]() mutable {
        for (int item = 0; item < 5 && !stop.get_token().stop_requested(); ++item) {
            journal.push_back("moved " + std::to_string(item));
            itemStarted = true;
            while (item == 0 && !quitAsked) std::this_thread::yield();
            journal.push_back("recorded " + std::to_string(item));
        }
        handle.finish();
    });

    while (!itemStarted) std::this_thread::yield();
    EXPECT_TRUE(runs.isBusy());
    runs.stopAll([&] { idle = true; });
    EXPECT_FALSE(idle);  // the run is still on its first item
    quitAsked = true;
    run.join();

    EXPECT_TRUE(idle);
    EXPECT_EQ(journal, (std::vector<std::string>{"moved 0", "recorded 0"}));
}

TEST(RemovalRunsTest, ARunBegunAfterTheQuitIsStoppedBeforeItsFirstItem) {
    RemovalRuns runs;
    runs.stopAll([] {});
    std::stop_source stop;
    auto handle = runs.begin(stop);
    EXPECT_TRUE(stop.stop_requested());
}

TEST(RemovalRunsTest, IdleWaitsForTheLastOfSeveralRuns) {
    RemovalRuns runs;
    std::stop_source first, second;
    auto a = runs.begin(first);
    auto b = runs.begin(second);
    int idleCalls = 0;
    runs.stopAll([&] { ++idleCalls; });
    EXPECT_TRUE(first.stop_requested());
    EXPECT_TRUE(second.stop_requested());

    a.finish();
    EXPECT_EQ(idleCalls, 0);
    auto moved = std::move(b);  // a moved handle still holds the registration
    EXPECT_EQ(idleCalls, 0);
    moved.finish();
    EXPECT_EQ(idleCalls, 1);
    EXPECT_FALSE(runs.isBusy());
}

}  // namespace
}  // namespace novra
