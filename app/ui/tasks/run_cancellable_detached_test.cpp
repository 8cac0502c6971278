/*
 * Runs real jobs on small private pools and checks where they run, what comes back, and what
 * cancellation, shutdown, a dead receiver or an exception does to them. Work runs off the main
 * thread while completions arrive on it, so each test keeps the main thread's events going with
 * processEventsUntil until the awaited effect shows. Flags written by the work are atomic or
 * guarded by a mutex; those written by completions alone can be plain. Pools of one worker make
 * the order of jobs predictable, and a Gate holds that worker until the test has set its scene.
 */
#include "app/ui/tasks/run_cancellable_detached.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/logger.h"
#include "tests/support/core_application.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using test::processEventsUntil;

// A latch the test opens to let blocked work go on.
class Gate {
public:
    // Sets the flag under the mutex so a waiter cannot miss the change between its check and its
    // sleep. The gate never closes again, so a wait that comes after open returns at once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers both a gate opened before the wait and a spurious wakeup.
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

class RunCancellableDetachedTest : public ::testing::Test {
protected:
    // The tests use qApp as a receiver and compare against its thread, so the application object
    // has to exist before the body runs.
    void SetUp() override { test::ensureCoreApplication(); }
};

TEST_F(RunCancellableDetachedTest, RunsOffTheMainThreadAndDeliversOnIt) {
    DetachedWorkPool pool(2);
    QObject receiver;
    std::atomic<bool> ranOnWorker{false};
    std::optional<int> delivered;
    bool deliveredOnMain = false;

    // The empty caller token has no stop state, so only the pool's shutdown could stop this work.
    runCancellableDetached(
        TaskPriority::userInitiated, {}, &receiver,
        [&](std::stop_token) {
            ranOnWorker = pool.isWorkerThread() && QThread::currentThread() != qApp->thread();
            return 42;
        },
        [&](int value) {
            delivered = value;
            deliveredOnMain = QThread::currentThread() == qApp->thread();
        },
        pool);

    // The completion is posted to this thread, so a plain blocking wait here would keep it from
    // ever running.
    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(*delivered, 42);
    EXPECT_TRUE(ranOnWorker);
    EXPECT_TRUE(deliveredOnMain);
}

TEST_F(RunCancellableDetachedTest, ACallerCancelledBeforehandStillGetsTheValue) {
    DetachedWorkPool pool(1);
    QObject receiver;
    std::stop_source caller;
    // Stopped before the call: the stop callback linking caller to job then fires while it is
    // being constructed, so the job's own token is already stopped when the work is submitted. The
    // work still runs and reports "stopped".
    caller.request_stop();
    std::optional<std::string> delivered;

    runCancellableDetached(
        TaskPriority::userInitiated, caller.get_token(), &receiver,
        [](std::stop_token stop) { return std::string(stop.stop_requested() ? "stopped" : "ran"); },
        [&](std::string value) { delivered = std::move(value); }, pool);

    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(*delivered, "stopped");
}

TEST_F(RunCancellableDetachedTest, CancellingTheCallerStopsTheWorkBetweenItems) {
    DetachedWorkPool pool(1);
    QObject receiver;
    std::stop_source caller;
    Gate firstItemDone;
    std::optional<std::vector<int>> delivered;

    runCancellableDetached(
        TaskPriority::userInitiated, caller.get_token(), &receiver,
        [&](std::stop_token stop) {
            std::vector<int> items;
            for (int item = 0; item < 1000 && !stop.stop_requested(); ++item) {
                items.push_back(item);
                // Only item 0 opens the gate and waits for the cancellation; any later item would
                // just be added.
                if (item != 0) continue;
                firstItemDone.open();
                // Holds the work at the first item until the caller's cancellation has arrived.
                while (!stop.stop_requested()) std::this_thread::yield();
            }
            return items;
        },
        [&](std::vector<int> items) { delivered = std::move(items); }, pool);

    // Without this wait the cancellation could arrive before the loop's first check, and the work
    // would return an empty list instead of one item.
    firstItemDone.wait();
    caller.request_stop();

    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    // Item 0 is added, the spin ends on the stop, the loop moves to item 1 and its condition
    // fails, so the list holds 0 alone.
    EXPECT_EQ(*delivered, (std::vector<int>{0}));
}

TEST_F(RunCancellableDetachedTest, AReceiverThatIsGoneDropsTheValue) {
    DetachedWorkPool pool(1);
    auto receiver = std::make_unique<QObject>();
    Gate release;
    std::atomic<bool> finished{false};
    bool delivered = false;

    runCancellableDetached(
        TaskPriority::userInitiated, {}, receiver.get(),
        [&](std::stop_token) {
            release.wait();
            return 1;
        },
        [&](int) { delivered = true; }, pool);
    // A second job on the one worker marks when the first has posted its value.
    runCancellableDetached(
        TaskPriority::userInitiated, {}, qApp, [](std::stop_token) { return 0; },
        [&](int) { finished = true; }, pool);

    // The receiver goes while the work is still held at the gate, so the guarded pointer is
    // already null when the value is posted.
    receiver.reset();
    release.open();
    ASSERT_TRUE(processEventsUntil([&] { return finished.load(); }));
    // The marker's value was posted after the first job's, so by now a delivery to the dead
    // receiver would have shown.
    EXPECT_FALSE(delivered);
}

TEST_F(RunCancellableDetachedTest, UserInitiatedWorkGoesAheadOfUtilityWork) {
    DetachedWorkPool pool(1);
    Gate release;
    std::mutex mutex;
    std::vector<std::string> order;
    // Jobs call this from the pool's thread, so the list is written under a mutex.
    auto record = [&](std::string name) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(name));
    };
    int delivered = 0;
    // Each call gets its own copy of this lambda, but all copies raise the same counter.
    // Completions run on the main thread, so a plain int is enough.
    auto count = [&](int) { ++delivered; };

    runCancellableDetached(
        TaskPriority::utility, {}, qApp,
        [&](std::stop_token) {
            release.wait();
            return 0;
        },
        count, pool);
    // The comma yields 0 after recording: the work has to return a value, because its result is
    // kept in an optional, which cannot hold void.
    runCancellableDetached(
        TaskPriority::utility, {}, qApp, [&](std::stop_token) { return record("utility"), 0; }, count, pool);
    runCancellableDetached(
        TaskPriority::userInitiated, {}, qApp, [&](std::stop_token) { return record("user"), 0; }, count,
        pool);
    // Opened only after both jobs are submitted, so their priority and not the order of submission
    // decides: "user" was submitted last and is recorded first.
    release.open();

    ASSERT_TRUE(processEventsUntil([&] { return delivered == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"user", "utility"}));
}

// A helper call waits up to its deadline: it must not wait on, or hold, the pool's only worker.
TEST_F(RunCancellableDetachedTest, ABlockingCallRunsBesideBusyWorkersOnAThreadOfItsOwn) {
    DetachedWorkPool pool(1);
    Gate release;
    std::optional<int> read;
    std::optional<bool> call;

    runCancellableDetached(
        TaskPriority::userInitiated, {}, qApp,
        [&](std::stop_token) {
            release.wait();
            return 1;
        },
        [&](int value) { read = value; }, pool);
    runCancellableDetached(
        TaskPriority::blockingCall, {}, qApp, [&](std::stop_token) { return pool.isWorkerThread(); },
        [&](bool onWorker) { call = onWorker; }, pool);

    // The only worker is still held at the gate, so this wait can succeed only if the call did not
    // need that worker.
    ASSERT_TRUE(processEventsUntil([&] { return call.has_value(); }));
    EXPECT_FALSE(*call);
    // Still empty, which shows that the worker stayed busy the whole time the call ran.
    EXPECT_FALSE(read.has_value());
    release.open();
    // The held work and its completion refer to locals of this test, so both have to finish before
    // the body ends.
    ASSERT_TRUE(processEventsUntil([&] { return read.has_value(); }));
}

// What a quit does before the application object goes: once shutDown returns, the running work has seen
// its token stop and returned, queued work never starts, and later work of every lane is dropped.
TEST_F(RunCancellableDetachedTest, ShutDownStopsTheRunningWorkDropsTheRestAndJoins) {
    DetachedWorkPool pool(1);
    std::atomic<bool> running{false};
    std::atomic<bool> returned{false};
    std::atomic<int> othersRan{0};
    std::optional<bool> delivered;
    // Counts each run, and returns the new count only because work needs a result.
    auto other = [&](std::stop_token) { return ++othersRan; };

    runCancellableDetached(
        TaskPriority::userInitiated, {}, qApp,
        [&](std::stop_token token) {
            running = true;
            while (!token.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            returned = true;
            return true;
        },
        [&](bool value) { delivered = value; }, pool);
    runCancellableDetached(
        TaskPriority::utility, {}, qApp, other, [](int) {}, pool);
    // Shutdown drops queued work, so the first job must be seen running before the pool is told to
    // stop.
    ASSERT_TRUE(processEventsUntil([&] { return running.load(); }));

    // The caller token is empty, so the stop reaches the work's loop through the link to the
    // pool's own token.
    pool.shutDown();
    // Checked with no wait in between: shutDown itself must have waited for the work to return.
    EXPECT_TRUE(returned);
    runCancellableDetached(
        TaskPriority::userInitiated, {}, qApp, other, [](int) {}, pool);
    runCancellableDetached(
        TaskPriority::blockingCall, {}, qApp, other, [](int) {}, pool);
    pool.shutDown();  // a second call changes nothing

    // Posting is the application's to close, not the pool's: the stopped work's value still comes back.
    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_TRUE(*delivered);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(50));  // time a dropped blocking call would have had
    EXPECT_EQ(othersRan, 0);
}

// Work that does not heed its token (a read stuck on a dead network mount) holds a quit up no longer than
// the patience given; it ends on its own later.
TEST_F(RunCancellableDetachedTest, ShutDownLeavesWorkThatDoesNotReturnBehindAfterItsPatience) {
    // Never destroyed: its worker is left behind, as the shared pool's would be.
    auto* pool = new DetachedWorkPool(1);
    // Shared between the test and the work, which holds its own reference: if the test ends early,
    // the worker can still use the gate and the flags.
    struct Stuck {
        Gate release;
        std::atomic<bool> started{false};
        std::atomic<bool> returned{false};
    };
    auto stuck = std::make_shared<Stuck>();
    runCancellableDetached(
        TaskPriority::userInitiated, {}, qApp,
        [stuck](std::stop_token) {
            stuck->started = true;
            stuck->release.wait();
            stuck->returned = true;
            return 0;
        },
        [](int) {}, *pool);
    // Makes sure the work occupies the worker; a job still in the queue would not test the
    // patience.
    ASSERT_TRUE(processEventsUntil([&] { return stuck->started.load(); }));

    // The gate is closed, so the work cannot end within these 20 ms and shutDown has to return
    // without it.
    pool->shutDown(std::chrono::milliseconds(20));
    EXPECT_FALSE(stuck->returned);
    stuck->release.open();
    // Lets the abandoned work pass its gate before the test ends.
    EXPECT_TRUE(processEventsUntil([&] { return stuck->returned.load(); }));
}

TEST_F(RunCancellableDetachedTest, WorkThatThrowsIsLoggedDeliversNothingAndLeavesThePoolWorking) {
    auto log = std::make_shared<CapturingLogSink>();
    setLogSink(log);
    DetachedWorkPool pool(1);
    bool failedDelivered = false;
    std::optional<int> next;

    // The exception is caught inside the pool job and logged; with no value to hand over, the job
    // returns before posting anything.
    runCancellableDetached(
        TaskPriority::userInitiated, {}, qApp,
        [](std::stop_token) -> int { throw std::runtime_error("unreadable"); },
        [&](int) { failedDelivered = true; }, pool);
    runCancellableDetached(
        TaskPriority::userInitiated, {}, qApp, [](std::stop_token) { return 7; }, [&](int v) { next = v; },
        pool);

    // The second job goes through the same single worker, so its value shows that the exception
    // did not end that thread.
    ASSERT_TRUE(processEventsUntil([&] { return next.has_value(); }));
    EXPECT_EQ(*next, 7);
    EXPECT_FALSE(failedDelivered);
    setLogSink(nullptr);
    const auto entries = log->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::fault);
    // The message is a fixed prefix followed by the exception's text, so only the text is looked
    // for.
    EXPECT_NE(entries[0].message.find("unreadable"), std::string::npos);
}

}  // namespace
}  // namespace novra
