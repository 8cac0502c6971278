#include "app/ui/tasks/removal_run_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace novra {
namespace {

TEST(RemovalRunsTest, StoppingWithNoRunInProgressIsIdleAtOnce) {
    RemovalRunRegistry runs;
    bool idle = false;
    runs.stopAll([&] { idle = true; });
    EXPECT_TRUE(idle);
    EXPECT_FALSE(runs.isBusy());
}

// A removal loop as every screen writes it: one item, then its record, then the stop check.
TEST(RemovalRunsTest, AStopLetsTheRunFinishItsCurrentItemAndRecordFirst) {
    RemovalRunRegistry runs;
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

TEST(RemovalRunsTest, ARunBegunAfterAStopIsStoppedBeforeItsFirstItem) {
    RemovalRunRegistry runs;
    runs.stopAll([] {});
    std::stop_source stop;
    auto handle = runs.begin(stop);
    EXPECT_TRUE(stop.stop_requested());
}

// A quit the user asked for waits for the runs to end by themselves; a termination signal later still
// cuts them short after their item.
TEST(RemovalRunsTest, AQuitLetsTheRunsGoOnToTheirEndAndALaterStopCutsThemShort) {
    RemovalRunRegistry runs;
    std::stop_source stop;
    auto run = runs.begin(stop);
    int idleCalls = 0;
    EXPECT_TRUE(runs.finishAllThen([&] { ++idleCalls; }));
    EXPECT_FALSE(stop.stop_requested());
    EXPECT_EQ(idleCalls, 0);

    runs.stopAll([&] { ++idleCalls; });
    EXPECT_TRUE(stop.stop_requested());
    EXPECT_EQ(idleCalls, 0);
    run.finish();
    EXPECT_EQ(idleCalls, 2);

    RemovalRunRegistry idle;
    EXPECT_FALSE(idle.finishAllThen([&] { ++idleCalls; }));
    EXPECT_EQ(idleCalls, 3);
}

// One run at a time, and none once a quit is under way: a refused run is not registered, so it neither
// delays the quit nor starts only to be stopped.
TEST(RemovalRunsTest, ANewRunBeginsOnlyWhileNoneRunsAndNoQuitIsUnderWay) {
    using Held = std::optional<RemovalRunRegistry::Run>;
    struct Case {
        const char* name;
        std::function<void(RemovalRunRegistry&, Held&)> arrange;
        bool begins;
    };
    const Case cases[] = {
        {"nothing runs", [](RemovalRunRegistry&, Held&) {}, true},
        {"another runs",
         [](RemovalRunRegistry& runs, Held& other) { other = runs.begin(std::stop_source()); }, false},
        {"a quit waits for another",
         [](RemovalRunRegistry& runs, Held& other) {
             other = runs.begin(std::stop_source());
             runs.finishAllThen([] {});
         },
         false},
        {"a quit found nothing running", [](RemovalRunRegistry& runs, Held&) { runs.finishAllThen([] {}); },
         false},
        {"a termination stopped the runs", [](RemovalRunRegistry& runs, Held&) { runs.stopAll([] {}); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalRunRegistry runs;
        Held other;
        c.arrange(runs, other);
        EXPECT_EQ(runs.mayBegin(), c.begins);
        std::stop_source stop;
        Held begun = runs.tryBegin(stop);
        EXPECT_EQ(begun.has_value(), c.begins);
        EXPECT_FALSE(stop.stop_requested());
        EXPECT_EQ(runs.isBusy(), c.begins || other.has_value());
        if (other) other->finish();
        EXPECT_EQ(runs.isBusy(), c.begins);
    }
}

TEST(RemovalRunsTest, IdleWaitsForTheLastOfSeveralRuns) {
    RemovalRunRegistry runs;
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

// However its registration ends, a run is told to the listener exactly once, on the thread that ended it.
TEST(RemovalRunsTest, TheListenerHearsEachRunEndOnceOnTheRunsThread) {
    struct Case {
        const char* name;
        std::function<void(RemovalRunRegistry::Run)> end;
    };
    const Case cases[] = {
        {"finished, then dropped", [](RemovalRunRegistry::Run run) { run.finish(); }},
        {"finished twice",
         [](RemovalRunRegistry::Run run) {
             run.finish();
             run.finish();
         }},
        {"dropped unfinished", [](RemovalRunRegistry::Run) {}},
        {"moved, then finished",
         [](RemovalRunRegistry::Run run) { RemovalRunRegistry::Run(std::move(run)).finish(); }},
        {"replaced by another run's handle",
         [](RemovalRunRegistry::Run run) {
             RemovalRunRegistry::Run empty;
             run = std::move(empty);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalRunRegistry runs;
        std::atomic<int> heard{0};
        std::atomic<bool> heardOnRunThread{false};
        std::thread::id runThread;
        runs.setRunEndedListener([&] {
            heardOnRunThread = std::this_thread::get_id() == runThread;
            ++heard;
        });
        RemovalRunRegistry::Run handle = runs.begin(std::stop_source());
        std::thread run([&, handle = std::move(handle)]() mutable {
            runThread = std::this_thread::get_id();
            c.end(std::move(handle));
        });
        run.join();
        EXPECT_EQ(heard, 1);
        EXPECT_TRUE(heardOnRunThread);
        EXPECT_FALSE(runs.isBusy());
    }
}

TEST(RemovalRunsTest, EachOfSeveralRunsIsToldOnceAlsoWhileAQuitWaitsForThem) {
    RemovalRunRegistry runs;
    std::vector<std::string> journal;
    runs.setRunEndedListener([&] { journal.push_back("run ended"); });
    auto first = runs.begin(std::stop_source());
    auto second = runs.begin(std::stop_source());
    runs.stopAll([&] { journal.push_back("idle"); });

    first.finish();
    second.finish();

    EXPECT_EQ(journal, (std::vector<std::string>{"run ended", "idle", "run ended"}));
}

// A run may queue its own report first: the registration ends at once, the listener only when called.
TEST(RemovalRunsTest, ATakenEndedCallEndsTheRegistrationAndTellsTheListenerOnlyWhenMade) {
    RemovalRunRegistry runs;
    int heard = 0;
    runs.setRunEndedListener([&] { ++heard; });
    auto run = runs.begin(std::stop_source());

    const std::function<void()> ended = run.finishAndTakeEndedCall();

    EXPECT_FALSE(runs.isBusy());
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(run.finishAndTakeEndedCall());
    run.finish();
    EXPECT_EQ(heard, 0);
    ASSERT_TRUE(ended);
    ended();
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace novra
