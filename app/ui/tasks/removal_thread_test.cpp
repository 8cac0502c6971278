/*
 * Exercises startRemovalThread with real threads and a real registry: a normal run met by a stop,
 * a run that throws, a refused run, and a run whose receiver is destroyed. Flags shared with work
 * that is running are atomic, while the delivered value is a plain variable because `done` runs on
 * the main thread, which also reads it. The tests therefore process events before they expect a
 * value.
 */
#include "app/ui/tasks/removal_thread.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/ui/tasks/detached_work_pool.h"
#include "platform/log/logger.h"
#include "tests/support/core_application.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using test::processEventsUntil;

// By default it says nothing was done. The tests set `abandoned` only in the `failed` value they
// pass, which tells that value from a default-constructed result.
struct RunValue {
    int items = 0;
    bool stopped = false;
    bool abandoned = false;
};

class RemovalThreadTest : public ::testing::Test {
protected:
    // The tests dereference qApp and rely on calls posted to the main thread, so the application
    // object has to exist first.
    void SetUp() override { test::ensureCoreApplication(); }
};

// A quit that arrives while the run holds an item waits for it, and the run's value still reaches its
// model on the main thread.
TEST_F(RemovalThreadTest, TheRunIsRegisteredUntilItReturnsAndItsValueComesBackOnTheMainThread) {
    RemovalRunRegistry runs;
    QObject model;
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::atomic<bool> ranOffMain{false};
    std::optional<RunValue> delivered;
    bool deliveredOnMain = false;

    std::shared_future<void> ended = startRemovalThread<RunValue>(
        runs, std::stop_source(), &model,
        [&](std::stop_token stop) {
            // Both checks are needed: a worker of the shared pool is off the main thread too, so
            // the first alone would accept it.
            ranOffMain =
                QThread::currentThread() != qApp->thread() && !DetachedWorkPool::shared().isWorkerThread();
            holding = true;
            while (!release) std::this_thread::yield();
            // The token is read after `release`, which the test sets only after stopAll(), so
            // `stopped` comes back true.
            return RunValue{.items = 1, .stopped = stop.stop_requested()};
        },
        [&](RunValue value) {
            delivered = value;
            deliveredOnMain = QThread::currentThread() == qApp->thread();
        });

    // Waiting for `holding` makes stopAll() below meet a run in mid-item. The work's loop ignores
    // the token, so `idle` stays false until `release`.
    ASSERT_TRUE(processEventsUntil([&] { return holding.load(); }));
    EXPECT_TRUE(runs.isBusy());
    std::atomic<bool> idle{false};
    runs.stopAll([&] { idle = true; });
    EXPECT_FALSE(idle);
    release = true;
    // This blocks the main thread, so `done` is still only queued afterwards; `idle` is already
    // true because the registration ends before the future becomes ready.
    ended.wait();
    EXPECT_TRUE(idle);
    EXPECT_FALSE(runs.isBusy());

    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_TRUE(ranOffMain);
    EXPECT_TRUE(deliveredOnMain);
    EXPECT_EQ(delivered->items, 1);
    // The quit asked the run to stop after its item.
    EXPECT_TRUE(delivered->stopped);
}

TEST_F(RemovalThreadTest, ARunThatThrowsIsLoggedAndHandsBackItsFailedValue) {
    auto log = std::make_shared<CapturingLogSink>();
    setLogSink(log);
    RemovalRunRegistry runs;
    QObject model;
    std::optional<RunValue> delivered;

    startRemovalThread<RunValue>(
        runs, std::stop_source(), &model,
        [](std::stop_token) -> RunValue { throw std::runtime_error("no Trash"); },
        [&](RunValue value) { delivered = value; }, RunValue{.abandoned = true});

    // The failure is logged before the value is posted, so the log entry exists once the value has
    // arrived.
    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    setLogSink(nullptr);
    EXPECT_TRUE(delivered->abandoned);
    EXPECT_FALSE(runs.isBusy());
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].level, LogLevel::fault);
    EXPECT_NE(log->entries()[0].message.find("no Trash"), std::string::npos);
}

// A run the removal runs refuse (another one runs) never starts: its failed value comes back on a later turn,
// as any run's value, and its future is ready at once.
TEST_F(RemovalThreadTest, ARefusedRunNeverStartsAndHandsBackItsFailedValue) {
    using namespace std::chrono_literals;
    RemovalRunRegistry runs;
    // Held until the end of the test, this registration is what makes tryBegin() refuse the run
    // below.
    RemovalRunRegistry::Run other = runs.begin(std::stop_source());
    QObject model;
    bool worked = false;
    int refusals = 0;
    std::optional<RunValue> delivered;

    std::shared_future<void> ended = startRemovalThread<RunValue>(
        runs, std::stop_source(), &model,
        [&](std::stop_token) {
            worked = true;
            return RunValue{.items = 1};
        },
        [&](RunValue value) { delivered = value; }, RunValue{.abandoned = true}, [&] { ++refusals; });

    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(ended.wait_for(0s), std::future_status::ready);
    // The failed value is posted, not passed inline, and no events have been processed yet.
    EXPECT_FALSE(delivered.has_value());
    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_TRUE(delivered->abandoned);
    EXPECT_FALSE(worked);
    // The refused run left no entry, so ending `other` alone empties the registry.
    other.finish();
    EXPECT_FALSE(runs.isBusy());
}

TEST_F(RemovalThreadTest, AModelThatIsGoneDropsTheValueButTheRunEnds) {
    RemovalRunRegistry runs;
    auto model = std::make_unique<QObject>();
    std::atomic<bool> release{false};
    bool delivered = false;

    std::shared_future<void> ended = startRemovalThread<RunValue>(
        runs, std::stop_source(), model.get(),
        [&](std::stop_token) {
            while (!release) std::this_thread::yield();
            return RunValue{.items = 2};
        },
        [&](RunValue) { delivered = true; });
    // The work is still spinning here, so the QPointer is already null when the run posts its
    // value.
    model.reset();
    release = true;
    // The run queues its post before the future becomes ready, which puts the marker's post behind
    // it.
    ended.wait();
    // A later post marks when the run's own post has had its turn.
    QObject marker;
    bool markerRan = false;
    postToMainThread(QPointer<QObject>(&marker), [&](QObject&) { markerRan = true; });
    ASSERT_TRUE(processEventsUntil([&] { return markerRan; }));

    EXPECT_FALSE(delivered);
    EXPECT_FALSE(runs.isBusy());
}

}  // namespace
}  // namespace novra
