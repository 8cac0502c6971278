#include "app/shell/schedule/clean_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimerEvent>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using namespace std::chrono_literals;

const Date kNow = dateFromSecondsSince1970(1'750'000'000.0);

// Counts its runs; each run reports one item moved. `busy` stands for a run started elsewhere.
class FakeRunner : public AutoCleanRunning {
public:
    bool isRunning() const override { return busy; }
    inline static const AutoCleanOutcome kOutcome{.date = kNow, .itemCount = 1, .bytesFreed = 4096};

    std::optional<AutoCleanOutcome> run(std::stop_token) override {
        ++runs;
        return kOutcome;
    }
    std::atomic<bool> busy{false};
    std::atomic<int> runs{0};
};

// Counts the emissions of one signal.
struct Emissions {
    template <class Signal>
    Emissions(CleanScheduler* scheduler, Signal signal) {
        QObject::connect(scheduler, signal, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// A clock the test sets, which counts how often a due check read it.
struct TestClock {
    Date now = kNow;
    int reads = 0;
    CleanScheduler::Clock clock() {
        return [this] {
            ++reads;
            return now;
        };
    }
};

void store(PreferenceStore& defaults, CleanFrequency frequency, std::optional<PreferenceValue> lastRun) {
    defaults.set(CleanSchedule::kFrequencyKey, std::string(rawValue(frequency)));
    if (lastRun) defaults.set(CleanSchedule::kLastRunKey, *lastRun);
}

TEST(CleanSchedulerTest, ADueCheckRunsOncePerPeriodAndRepairsAMissingOrFutureLastRun) {
    struct Case {
        const char* name;
        CleanFrequency frequency;
        std::optional<PreferenceValue> storedLastRun;
        bool runnerBusy;
        bool runs;
        std::optional<Date> lastRunAfter;
        // One more check a day later (runner free): does it run?
        bool runsOneDayLater;
    };
    const double now = secondsSince1970(kNow);
    const Case cases[] = {
        {"off", CleanFrequency::off, now - 172'800, false, false, kNow - 48h, false},
        {"daily, one second short", CleanFrequency::daily, now - 86'399, false, false, kNow - 86'399s, true},
        {"daily, exactly one day", CleanFrequency::daily, now - 86'400, false, true, kNow, true},
        {"daily, three days", CleanFrequency::daily, now - 259'200, false, true, kNow, true},
        {"weekly, six days", CleanFrequency::weekly, now - 518'400, false, false, kNow - 6 * 24h, true},
        {"weekly, seven days", CleanFrequency::weekly, now - 604'800, false, true, kNow, false},
        {"daily, due while the runner is busy", CleanFrequency::daily, now - 90'000, true, false,
         kNow - 90'000s, true},
        // Without a valid last run the schedule counts from this check instead of never running.
        {"daily, no last run", CleanFrequency::daily, std::nullopt, false, false, kNow, true},
        {"daily, a last run of 0", CleanFrequency::daily, 0.0, false, false, kNow, true},
        {"weekly, a negative last run", CleanFrequency::weekly, -1.0, false, false, kNow, false},
        // A last run ahead of the clock is brought back to now, so the next run is the date shown.
        {"daily, last run 2 hours ahead", CleanFrequency::daily, now + 7'200, false, false, kNow, true},
        {"daily, ahead while the runner is busy", CleanFrequency::daily, now + 7'200, true, false, kNow,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferenceStore defaults;
        store(defaults, c.frequency, c.storedLastRun);
        auto runner = std::make_shared<FakeRunner>();
        runner->busy = c.runnerBusy;
        TestClock clock;
        auto scheduler = std::make_unique<CleanScheduler>(defaults, runner, nullptr, clock.clock());
        Emissions moved(scheduler.get(), &CleanScheduler::runMovedItems);

        scheduler->runIfDue(kNow);
        EXPECT_EQ(scheduler->schedule().lastRun, c.lastRunAfter);
        EXPECT_EQ(CleanSchedule::load(defaults).lastRun, c.lastRunAfter);
        if (c.runs) {
            ASSERT_TRUE(test::processEventsUntil([&] { return moved.count() == 1; }));
        }
        EXPECT_EQ(runner->runs, c.runs ? 1 : 0);
        if (c.frequency != CleanFrequency::off && !c.runnerBusy) {
            // What the settings window shows agrees with when the next run happens.
            const Date shown = *scheduler->nextRunDate(kNow);
            EXPECT_EQ(shown, c.runs ? kNow + *period(c.frequency)
                                    : std::max(kNow, *c.lastRunAfter + *period(c.frequency)));
        }

        runner->busy = false;
        scheduler->runIfDue(kNow + 24h);
        const int expected = (c.runs ? 1 : 0) + (c.runsOneDayLater ? 1 : 0);
        if (c.runsOneDayLater) {
            ASSERT_TRUE(test::processEventsUntil([&] { return moved.count() == expected; }));
        }
        scheduler.reset();  // waits for a run still under way
        EXPECT_EQ(runner->runs, expected);
    }
}

TEST(CleanSchedulerTest, SettingTheFrequencyStoresItAndArmsTheHalfHourlyCheck) {
    MemoryPreferenceStore defaults;
    auto runner = std::make_shared<FakeRunner>();
    CleanScheduler scheduler(defaults, runner, nullptr);
    Emissions changed(&scheduler, &CleanScheduler::scheduleChanged);
    EXPECT_FALSE(scheduler.isTimerArmed());

    scheduler.setFrequency(CleanFrequency::daily, kNow);
    EXPECT_EQ(scheduler.schedule(), (CleanSchedule{CleanFrequency::daily, kNow}));
    EXPECT_EQ(CleanSchedule::load(defaults), scheduler.schedule());
    EXPECT_TRUE(scheduler.isTimerArmed());
    const auto* timer = scheduler.findChild<QTimer*>("autoClean.timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->intervalAsDuration(), 1800s);
    EXPECT_EQ(changed.count(), 1);

    // Daily again later changes nothing; weekly measures from the same last run.
    scheduler.setFrequency(CleanFrequency::daily, kNow + 5h);
    EXPECT_EQ(changed.count(), 1);
    scheduler.setFrequency(CleanFrequency::weekly, kNow + 6h);
    EXPECT_EQ(CleanSchedule::load(defaults), (CleanSchedule{CleanFrequency::weekly, kNow}));
    EXPECT_EQ(changed.count(), 2);

    scheduler.setFrequency(CleanFrequency::off, kNow + 7h);
    EXPECT_EQ(defaults.stringValue(CleanSchedule::kFrequencyKey), "off");
    EXPECT_EQ(defaults.value(CleanSchedule::kLastRunKey), std::nullopt);
    EXPECT_FALSE(scheduler.isTimerArmed());
    EXPECT_EQ(scheduler.nextRunDate(kNow), std::nullopt);
}

// The stored schedule is the truth: one changed behind the scheduler's back is taken (and armed or
// disarmed) when it is read again; an equal one changes nothing.
TEST(CleanSchedulerTest, FollowingTheStoredScheduleTakesItAndArmsTheCheck) {
    MemoryPreferenceStore defaults;
    CleanScheduler scheduler(defaults, std::make_shared<FakeRunner>(), nullptr);
    Emissions changed(&scheduler, &CleanScheduler::scheduleChanged);
    scheduler.start();

    store(defaults, CleanFrequency::daily, secondsSince1970(kNow));
    scheduler.followStoredSchedule();
    EXPECT_EQ(scheduler.schedule(), (CleanSchedule{CleanFrequency::daily, kNow}));
    EXPECT_TRUE(scheduler.isTimerArmed());
    scheduler.followStoredSchedule();
    EXPECT_EQ(changed.count(), 1);

    store(defaults, CleanFrequency::off, std::nullopt);
    defaults.remove(CleanSchedule::kLastRunKey);
    scheduler.followStoredSchedule();
    EXPECT_EQ(scheduler.schedule().frequency, CleanFrequency::off);
    EXPECT_FALSE(scheduler.isTimerArmed());
    EXPECT_EQ(changed.count(), 2);
}

// What a run moved, and whether the desktop showed its notice, goes on with the run's end.
TEST(CleanSchedulerTest, ARunsEndCarriesItsOutcome) {
    MemoryPreferenceStore defaults;
    store(defaults, CleanFrequency::daily, secondsSince1970(kNow) - 172'800);
    CleanScheduler scheduler(defaults, std::make_shared<FakeRunner>(), nullptr);
    std::vector<AutoCleanOutcome> ends;
    QObject::connect(&scheduler, &CleanScheduler::runMovedItems,
                     [&](const AutoCleanOutcome& outcome) { ends.push_back(outcome); });

    scheduler.runIfDue(kNow);
    ASSERT_TRUE(test::processEventsUntil([&] { return !ends.empty(); }));
    EXPECT_EQ(ends, (std::vector<AutoCleanOutcome>{FakeRunner::kOutcome}));
}

TEST(CleanSchedulerTest, ChecksAtStartOnTheTimerAndOnWakeUntilStopped) {
    MemoryPreferenceStore defaults;
    store(defaults, CleanFrequency::daily, secondsSince1970(kNow - 25h));
    auto runner = std::make_shared<FakeRunner>();
    TestClock clock;
    WakeNotifier wake;
    CleanScheduler scheduler(defaults, runner, &wake, clock.clock());
    Emissions moved(&scheduler, &CleanScheduler::runMovedItems);

    // Shown twice: two queued checks, one run, and still one wake observer.
    scheduler.start();
    scheduler.start();
    EXPECT_EQ(clock.reads, 0);  // the checks are queued, not run inside start
    ASSERT_TRUE(test::processEventsUntil([&] { return moved.count() == 1 && clock.reads == 2; }));
    EXPECT_EQ(runner->runs, 1);
    EXPECT_TRUE(scheduler.isTimerArmed());
    EXPECT_TRUE(scheduler.isWatchingWakes());

    clock.now += 24h;
    emit wake.didWake();
    EXPECT_EQ(clock.reads, 3);
    ASSERT_TRUE(test::processEventsUntil([&] { return moved.count() == 2; }));

    clock.now += 24h;
    auto* timer = scheduler.findChild<QTimer*>("autoClean.timer");
    ASSERT_NE(timer, nullptr);
    // What the timer receives when its interval is over.
    QTimerEvent elapsed(timer->timerId());
    QCoreApplication::sendEvent(timer, &elapsed);
    EXPECT_EQ(clock.reads, 4);
    ASSERT_TRUE(test::processEventsUntil([&] { return moved.count() == 3; }));

    scheduler.stop();
    EXPECT_FALSE(scheduler.isTimerArmed());
    EXPECT_FALSE(scheduler.isWatchingWakes());
    clock.now += 24h;
    emit wake.didWake();
    EXPECT_EQ(clock.reads, 4);
    EXPECT_EQ(runner->runs, 3);
}

// Works on its item until its stop token is set (or a long while has passed), then reports that item.
class StoppableRunner : public AutoCleanRunning {
public:
    bool isRunning() const override { return started && !ended; }
    std::optional<AutoCleanOutcome> run(std::stop_token stop) override {
        started = true;
        for (int i = 0; i < 10'000 && !stop.stop_requested(); ++i) std::this_thread::sleep_for(1ms);
        askedToStop = stop.stop_requested();
        ended = true;
        return AutoCleanOutcome{.date = kNow, .itemCount = 1};
    }
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> askedToStop{false};
};

TEST(CleanSchedulerTest, StoppingAsksARunUnderWayToEndAfterItsItem) {
    MemoryPreferenceStore defaults;
    store(defaults, CleanFrequency::daily, secondsSince1970(kNow) - 172'800);
    auto runner = std::make_shared<StoppableRunner>();
    CleanScheduler scheduler(defaults, runner, nullptr, [] { return kNow; });
    Emissions moved(&scheduler, &CleanScheduler::runMovedItems);
    scheduler.runIfDue(kNow);
    ASSERT_TRUE(test::processEventsUntil([&] { return runner->started.load(); }));
    scheduler.stop();
    ASSERT_TRUE(test::processEventsUntil([&] { return moved.count() == 1; }));
    EXPECT_TRUE(runner->askedToStop);
}

// A removal of a screen under way (or a quit waiting for one) holds a due run back, the schedule as it was,
// until a later check finds the way free: the run is never started only to be refused.
TEST(CleanSchedulerTest, ADueRunWaitsWhileAnotherRemovalRuns) {
    MemoryPreferenceStore defaults;
    const double lastRun = secondsSince1970(kNow) - 172'800;
    store(defaults, CleanFrequency::daily, lastRun);
    auto runner = std::make_shared<FakeRunner>();
    RemovalRunRegistry runs;
    std::optional<RemovalRunRegistry::Run> screenRun = runs.begin(std::stop_source());
    CleanScheduler scheduler(
        defaults, runner, nullptr, [] { return kNow; }, &runs);
    Emissions moved(&scheduler, &CleanScheduler::runMovedItems);

    scheduler.runIfDue(kNow);
    QCoreApplication::processEvents();
    EXPECT_EQ(runner->runs, 0);
    EXPECT_EQ(scheduler.schedule().lastRun, dateFromSecondsSince1970(lastRun));

    screenRun.reset();
    scheduler.runIfDue(kNow);
    ASSERT_TRUE(test::processEventsUntil([&] { return moved.count() == 1; }));
    EXPECT_EQ(runner->runs, 1);
}

TEST(CleanSchedulerTest, WithTheFrequencyOffNothingStartsAtStartOrOnWake) {
    MemoryPreferenceStore defaults;
    store(defaults, CleanFrequency::off, std::nullopt);
    auto runner = std::make_shared<FakeRunner>();
    TestClock clock;
    WakeNotifier wake;
    {
        CleanScheduler scheduler(defaults, runner, &wake, clock.clock());
        scheduler.start();
        ASSERT_TRUE(test::processEventsUntil([&] { return clock.reads == 1; }));
        emit wake.didWake();
        EXPECT_EQ(clock.reads, 2);
        EXPECT_FALSE(scheduler.isTimerArmed());
        EXPECT_EQ(scheduler.nextRunDate(kNow), std::nullopt);
    }
    EXPECT_EQ(runner->runs, 0);
    EXPECT_EQ(defaults.value(CleanSchedule::kLastRunKey), std::nullopt);
}

TEST(CleanSchedulerTest, StoppedForGoodNothingStartsItAgain) {
    MemoryPreferenceStore defaults;
    store(defaults, CleanFrequency::weekly, secondsSince1970(kNow) - 8 * 86'400);  // a run is due
    auto runner = std::make_shared<FakeRunner>();
    TestClock clock;
    WakeNotifier wake;
    CleanScheduler scheduler(defaults, runner, &wake, clock.clock());
    scheduler.start();  // its check is queued, not yet made
    scheduler.stopForGood();

    scheduler.start();
    scheduler.setFrequency(CleanFrequency::daily, kNow);
    emit wake.didWake();
    QCoreApplication::processEvents();
    EXPECT_FALSE(scheduler.isTimerArmed());
    EXPECT_FALSE(scheduler.isWatchingWakes());
    // No run was started: the last run is still the one eight days ago.
    EXPECT_EQ(scheduler.schedule().lastRun, kNow - 8 * 24h);
    EXPECT_EQ(runner->runs, 0);
    EXPECT_EQ(scheduler.schedule().frequency, CleanFrequency::daily);  // the choice is still stored
}

}  // namespace
}  // namespace novra
