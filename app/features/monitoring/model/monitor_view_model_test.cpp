/*
 * Drives the model through its public calls with scripted readings, a fake process table and a
 * clock moved by hand, so no test waits for real seconds. Readings come back through the event
 * loop: after starting or advancing a loop the tests process events until the clock holds a new
 * wait, which means the reading has been applied, and only then look at the published values.
 * Quits go through a real terminator over the fake table, so the entries a test adds decide the
 * outcome.
 */
#include "app/features/monitoring/model/monitor_view_model.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>

#include "app/features/monitoring/model/monitoring_test_support.h"
#include "app/ui/text/localized_text.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Kind = MonitorViewModel::ProcessState::Kind;
using test::FakeProcessTable;
using namespace std::chrono_literals;

// Scripted readings: process samples in the order given (then none), the applications as set.
// Shared with the reading functions, which may still run on a worker when a test ends.
struct ScriptedReadings : std::enable_shared_from_this<ScriptedReadings> {
    // Guards the two vectors against a reading on a worker; the tests fill them before the loop
    // starts.
    std::mutex mutex;
    std::vector<std::optional<std::vector<ProcessSample>>> processSamples;
    std::vector<OpenAppInfo> apps;
    std::atomic<int> snapshots{0};
    // Counts the process readings and is also the index of the next sample.
    std::atomic<int> processCalls{0};

    MonitorReadings readings() {
        return MonitorReadings{
            .snapshot =
                [this] {
                    SystemMetricsSnapshot snapshot;
                    snapshot.uptimeSeconds = ++snapshots;
                    return snapshot;
                },
            .topProcesses = [this](std::size_t) -> std::optional<std::vector<ProcessSample>> {
                std::lock_guard lock(mutex);
                const auto index = static_cast<std::size_t>(processCalls++);
                // Past the script's end the answer is none, meaning the processes could not be
                // listed, which is not the same as an empty list.
                return index < processSamples.size() ? processSamples[index] : std::nullopt;
            },
            .openApplications =
                [this] {
                    std::lock_guard lock(mutex);
                    return apps;
                },
        };
    }
};

class MonitorViewModelTest : public ::testing::Test {
protected:
    // `scripted` has its own initializer and is declared before `model`, so it exists when the
    // model asks for its readings. The terminator gets no identifier of its own here, and pid 10
    // stands for this process.
    MonitorViewModelTest()
        : tree(root.path()),
          table(std::make_shared<FakeProcessTable>()),
          model(scripted->readings(), ProcessTerminator(std::nullopt, table), clock) {
        table->setOwnPid(10);
    }

    // Runs the event loop until the loop waits for its next step (or has ended).
    void settle() {
        // Any pending wait satisfies this, also the check after an accepted polite quit, so a test
        // with such a check outstanding can't use it to wait for a step. A failed assertion leaves
        // only this helper; the test goes on.
        ASSERT_TRUE(test::processEventsUntil([&] { return clock.pendingCount() > 0 || !model.isRunning(); }));
    }
    // One more step: the wait ends and its reading is applied.
    void nextStep() {
        clock.advance(MonitorViewModel::kInterval);
        settle();
    }

    test::TempDir root;
    test::FixtureTree tree;
    const std::string editor = "/opt/editor/editor";
    std::shared_ptr<FakeProcessTable> table;
    std::shared_ptr<ScriptedReadings> scripted = std::make_shared<ScriptedReadings>();
    // Declared before the model, so it is destroyed after it; the model keeps a reference.
    ManualSamplingClock clock;
    MonitorViewModel model;
};

TEST_F(MonitorViewModelTest, StartingTwiceKeepsOneLoopAndStopEndsIt) {
    model.start();
    model.start();
    settle();
    EXPECT_EQ(clock.pendingCount(), 1u);
    EXPECT_EQ(scripted->snapshots.load(), 1);
    ASSERT_TRUE(model.snapshot().has_value());
    nextStep();
    EXPECT_EQ(scripted->snapshots.load(), 2);
    // Processes only every second step.
    EXPECT_EQ(scripted->processCalls.load(), 1);

    model.stop();
    EXPECT_FALSE(model.isRunning());
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.advance(10s);
    EXPECT_EQ(scripted->snapshots.load(), 2);

    // A fresh loop starts at once and samples processes on its first step again.
    model.start();
    settle();
    EXPECT_EQ(scripted->snapshots.load(), 3);
    EXPECT_EQ(scripted->processCalls.load(), 2);
}

// One absent sample leaves the state at collecting; the second in a row turns to the applications,
// or to unavailable when there are none. Samples fall on the first and third step, so each case
// takes three steps to use its two samples.
TEST_F(MonitorViewModelTest, TheOpenApplicationsStandInFromTheSecondAbsentProcessSample) {
    struct Case {
        const char* what;
        std::vector<std::optional<std::vector<ProcessSample>>> samples;
        std::vector<OpenAppInfo> apps;
        Kind afterFirst;
        Kind afterSecond;
    };
    const std::vector<OpenAppInfo> apps{{5, "org.example.Mail", "Mail", false}, {6, "", "notes", false}};
    const std::vector<ProcessSample> busy{{7, "make", 80.0}, {8, "cc", 20.0}};
    const Case cases[] = {
        {"no process list", {std::nullopt, std::nullopt}, apps, Kind::collecting, Kind::openApps},
        {"no process list, no application",
         {std::nullopt, std::nullopt},
         {},
         Kind::collecting,
         Kind::unavailable},
        {"an empty list is a list",
         {std::nullopt, std::vector<ProcessSample>{}},
         apps,
         Kind::collecting,
         Kind::available},
        {"processes", {busy, busy}, apps, Kind::available, Kind::available},
    };
    for (const Case& c : cases) {
        auto readings = std::make_shared<ScriptedReadings>();
        readings->processSamples = c.samples;
        readings->apps = c.apps;
        ManualSamplingClock ownClock;
        // A model and clock of its own for each case, since the absent samples of one case would
        // otherwise carry over into the next.
        MonitorViewModel monitor(readings->readings(), ProcessTerminator(std::nullopt, table), ownClock);
        monitor.start();
        ASSERT_TRUE(test::processEventsUntil([&] { return ownClock.pendingCount() > 0; })) << c.what;
        EXPECT_EQ(monitor.processState().kind, c.afterFirst) << c.what;
        // The first of these steps reads no processes, the second does: two calls in all.
        for (int step = 0; step < 2; ++step) {
            ownClock.advance(MonitorViewModel::kInterval);
            ASSERT_TRUE(test::processEventsUntil([&] { return ownClock.pendingCount() > 0; })) << c.what;
        }
        ASSERT_EQ(readings->processCalls.load(), 2) << c.what;
        EXPECT_EQ(monitor.processState().kind, c.afterSecond) << c.what;
        if (c.afterSecond == Kind::openApps) {
            EXPECT_EQ(monitor.processState().apps, c.apps) << c.what;
        }
        if (c.afterSecond == Kind::available) {
            EXPECT_EQ(monitor.processState().processes, *c.samples[1]) << c.what;
        }
        EXPECT_EQ(monitor.openApplications(), c.apps) << c.what;
    }
}

// The rows have pid 1 while this process is pid 10, so each reason follows from the identifier or
// from `isRegular`, not from the pid.
TEST_F(MonitorViewModelTest, BlockReasonsNameTheApplication) {
    const ProcessTerminator terminator("novra", table);
    MonitorViewModel monitor(scripted->readings(), terminator, clock);
    EXPECT_EQ(monitor.quitBlockReason({1, "novra", "Novra"}, true),
              localizedText("Novra can’t quit itself."));
    EXPECT_EQ(monitor.quitBlockReason({1, "com.apple.finder", "Files"}, true),
              localizedFilled("%@ is part of macOS and stays protected.", "Files"));
    EXPECT_EQ(
        monitor.quitBlockReason({1, "com.sophos.av", "Guard"}, true),
        localizedFilled("%@ is a security agent managed by your organization and stays protected.", "Guard"));
    EXPECT_EQ(monitor.quitBlockReason({1, "org.example.Editor", "Editor"}, false),
              localizedText("Only regular apps can be quit from here."));
    EXPECT_EQ(monitor.quitBlockReason({1, "org.example.Editor", "Editor"}, true), std::nullopt);
    // The comparisons above would also hold if both sides lacked the name, so this shows that it
    // really is filled in.
    EXPECT_TRUE(localizedFilled("%@ is part of macOS and stays protected.", "Files").contains("Files"));
}

TEST_F(MonitorViewModelTest, QuitOutcomesBecomeOneMessage) {
    const QString couldNotQuit =
        localizedFilled("Couldn’t quit %@. The app may be busy or the system denied the request.", "Editor");
    const OpenAppInfo row{20, "org.example.Editor", "Editor", false};
    struct Case {
        const char* what;
        FakeProcessTable::Process process;
        pid_t pid;
        bool force;
        std::optional<QString> message;
        bool canForceQuit;
    };
    // Forcing is offered only after a refused polite quit of an application that may be quit;
    // after a refused force quit nothing stronger is left.
    const Case cases[] = {
        {"a refused polite quit", {editor, false, SignalOutcome::refused}, 20, false, couldNotQuit, true},
        {"a refused force quit",
         {editor, false, SignalOutcome::refused},
         20,
         true,
         localizedFilled("Couldn’t force quit %@.", "Editor"),
         false},
        // Blocked by the pid while the row's identifier is allowed: the general sentence, no force quit.
        {"this process", {editor}, 10, false, couldNotQuit, false},
        {"an accepted force quit", {editor}, 20, true, std::nullopt, false},
        {"gone", {editor, /*ended=*/true}, 20, false, std::nullopt, false},
    };
    // One model serves all cases: the accepted force quit follows a case that left a message, so
    // finding none shows that a new quit drops the old message. The clock never moves, so no later
    // check adds one.
    for (const Case& c : cases) {
        table->add(c.pid, c.process);
        OpenAppInfo target = row;
        target.pid = c.pid;
        model.quit(target, c.force);
        if (c.message) {
            ASSERT_TRUE(model.quitFeedback().has_value()) << c.what;
            EXPECT_EQ(model.quitFeedback()->message, *c.message) << c.what;
            EXPECT_EQ(model.quitFeedback()->canForceQuit, c.canForceQuit) << c.what;
            EXPECT_EQ(model.quitFeedback()->pid, c.pid) << c.what;
            EXPECT_EQ(model.quitFeedback()->appName, "Editor") << c.what;
        } else {
            EXPECT_EQ(model.quitFeedback(), std::nullopt) << c.what;
        }
        table->remove(c.pid);
    }
}

TEST_F(MonitorViewModelTest, APoliteQuitIsCheckedAgainAfterFourSeconds) {
    const OpenAppInfo row{20, "org.example.Editor", "Editor", false};
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool stillRunning;
    };
    // The row has start ticks 0. The replacement under pid 20 has 900, so it counts as another
    // process and no message about Editor may appear.
    const Case cases[] = {
        {"it keeps running", [] {}, true},
        {"it quits", [&] { table->remove(20); }, false},
        {"another process took the pid",
         [&] { table->add(20, {.executablePath = "/opt/mail/mail", .startTicks = 900}); }, false},
    };
    for (const Case& c : cases) {
        // Puts back the process that the case before removed or replaced, with start ticks 0 as in
        // the row.
        table->add(20, {editor});
        model.quit(row, false);
        ASSERT_EQ(table->sentSignals().back(), std::make_pair(pid_t{20}, SIGTERM)) << c.what;
        EXPECT_EQ(model.quitFeedback(), std::nullopt) << c.what;
        c.meanwhile();
        // 3999 ms pass without a message, and 1 ms more brings the check; it runs within
        // `advance`, with no events processed.
        clock.advance(MonitorViewModel::kFollowUpDelay - 1ms);
        EXPECT_EQ(model.quitFeedback(), std::nullopt) << c.what;
        clock.advance(1ms);
        if (c.stillRunning) {
            ASSERT_TRUE(model.quitFeedback().has_value()) << c.what;
            EXPECT_EQ(model.quitFeedback()->message.toStdString(),
                      "Editor is still running. You can wait or force quit it.");
            EXPECT_TRUE(model.quitFeedback()->canForceQuit);
        } else {
            EXPECT_EQ(model.quitFeedback(), std::nullopt) << c.what;
        }
        model.clearQuitFeedback();
    }
}

TEST_F(MonitorViewModelTest, AMessageGoesWhenItsApplicationHasEnded) {
    table->add(20, {editor, false, SignalOutcome::refused});
    model.quit({20, "org.example.Editor", "Editor", false}, false);
    ASSERT_TRUE(model.quitFeedback().has_value());
    // The script has no process samples, so the message must go even when the processes can't be
    // listed.
    model.start();
    settle();
    EXPECT_TRUE(model.quitFeedback().has_value());
    table->remove(20);
    nextStep();  // no process sample on this step
    EXPECT_TRUE(model.quitFeedback().has_value());
    nextStep();
    EXPECT_EQ(model.quitFeedback(), std::nullopt);
}

}  // namespace
}  // namespace novra
