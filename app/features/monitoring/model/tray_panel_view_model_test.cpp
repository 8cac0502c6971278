/*
 * The model runs against scripted readings, in-memory stores and a clock moved by hand, while its
 * workers are real. A test therefore advances the clock, then processes events until the step has
 * been applied and the next one is waiting. Results are checked both on the model and in the
 * widget snapshot read back from the store.
 */
#include "app/features/monitoring/model/tray_panel_view_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "app/access/widget_data/widget_snapshot_store.h"
#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using namespace std::chrono_literals;

// Readings whose step figures the test sets; CPU and memory of the n-th snapshot are n and 2n.
// Shared with the reading functions, which may still run on a worker when a test ends.
struct ScriptedPanel : std::enable_shared_from_this<ScriptedPanel> {
    // Guards the plain fields below, which a test may change while the loop is running.
    std::mutex mutex;
    // Atomic because the workers raise the counts and the tests read them without the lock.
    std::atomic<int> snapshots{0};
    std::atomic<int> disks{0};
    std::int64_t memoryTotal = 1000;
    std::optional<double> gpu;
    std::optional<BatteryMetrics> battery;

    PanelReadings readings() {
        // The functions hold a shared pointer, so a late worker still finds the script alive after
        // the fixture is gone.
        auto self = shared_from_this();
        return PanelReadings{
            .snapshot =
                [self] {
                    const int n = ++self->snapshots;
                    std::lock_guard lock(self->mutex);
                    const std::int64_t memoryTotal = self->memoryTotal;
                    SystemMetricsSnapshot snapshot;
                    snapshot.cpu = CPUMetrics{static_cast<double>(n), {}};
                    // A total of 1000 gives 20 bytes per snapshot, so the second one uses 40 of
                    // 1000, which is 4 percent. A total of 0 leaves no memory percentage.
                    snapshot.memory =
                        MemoryMetrics{.totalBytes = memoryTotal, .usedBytes = memoryTotal / 50 * n};
                    return snapshot;
                },
            .gpuPercent =
                [self] {
                    std::lock_guard lock(self->mutex);
                    return self->gpu;
                },
            .battery =
                [self] {
                    std::lock_guard lock(self->mutex);
                    return self->battery;
                },
            .disk =
                [self] {
                    ++self->disks;
                    return DiskSnapshot{.totalBytes = 500, .freeBytes = 200};
                },
        };
    }
};

class TrayPanelViewModelTest : public ::testing::Test {
protected:
    TrayPanelViewModelTest()
        : model(panel->readings(), PanelServices{widgets, preferences, nullptr, clock}) {}

    // apply() schedules the next step last, so a waiting call shows that the current step is
    // stored and published.
    void settle() {
        ASSERT_TRUE(test::processEventsUntil([&] { return clock.pendingCount() > 0; }));
    }
    void steps(int count) {
        for (int index = 0; index < count; ++index) {
            // Running the due call also removes it, so settle() then waits for the call that the
            // new step adds.
            clock.advance(TrayPanelViewModel::kInterval);
            settle();
        }
    }
    WidgetSnapshot written() const {
        const auto stored = suite.dataValue(kWidgetSnapshotKey);
        if (!stored) return {};
        // A missing or unreadable document gives a default snapshot, so the checks on its fields
        // fail instead of crashing.
        return WidgetSnapshot::decode(std::string(stored->begin(), stored->end())).value_or(WidgetSnapshot{});
    }

    std::shared_ptr<ScriptedPanel> panel = std::make_shared<ScriptedPanel>();
    MemoryPreferenceStore suite;
    MemoryPreferenceStore preferences;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{suite, reloader};
    ManualSamplingClock clock;
    // Declared last, so the stores and the clock it refers to are built before it and destroyed
    // after it.
    TrayPanelViewModel model;
};

TEST_F(TrayPanelViewModelTest, TheFirstStepFollowsADiscardedReadingAndWritesTheSnapshot) {
    model.start();
    // The second call must not open another loop, which the single waiting call below confirms.
    model.start();
    settle();
    // The volume comes from a worker of its own and may arrive after the first step.
    ASSERT_TRUE(test::processEventsUntil([&] { return model.disk().has_value(); }));
    EXPECT_EQ(clock.pendingCount(), 1u);
    // One priming reading and one step; the first sample therefore holds the figures of snapshot
    // 2.
    EXPECT_EQ(panel->snapshots.load(), 2);
    EXPECT_EQ(model.sampleCounter(), 1);
    ASSERT_EQ(model.samples().size(), 1u);
    EXPECT_EQ(model.samples()[0].id, 1);
    EXPECT_EQ(model.samples()[0].cpu, 2.0);
    EXPECT_DOUBLE_EQ(model.samples()[0].ram, 4.0);
    EXPECT_EQ(model.samples()[0].gpu, std::nullopt);
    EXPECT_EQ(model.lastUpdated(), clock.now());

    const Date first = written().updatedAt;
    steps(1);
    const WidgetSnapshot snapshot = written();
    EXPECT_EQ(snapshot.updatedAt - first,
              std::chrono::duration_cast<Date::duration>(TrayPanelViewModel::kInterval));
    EXPECT_EQ(snapshot.cpuPercent, 3.0);
    EXPECT_EQ(snapshot.freeBytes, 200);
    EXPECT_EQ(snapshot.totalBytes, 500);
    EXPECT_EQ(snapshot.recoverableBytes, 0);
    EXPECT_EQ(snapshot.cpuSamples, (std::vector<double>{2.0, 3.0}));
    // The volume is read once per start (twice here), not per step.
    steps(2);
    EXPECT_EQ(panel->disks.load(), 2);

    model.stop();
    const WidgetSnapshot last = written();
    // Several intervals pass, yet nothing may run, because stop() deleted the context of the
    // waiting call.
    clock.advance(10s);
    QCoreApplication::processEvents();
    EXPECT_EQ(written().updatedAt, last.updatedAt);
    // One step from the start, one from steps(1) and two from steps(2).
    EXPECT_EQ(model.sampleCounter(), 4);
}

TEST_F(TrayPanelViewModelTest, KeepsTheNewestFortySamplesAndTwentyPerSeries) {
    model.start();
    settle();
    steps(40);
    ASSERT_EQ(model.samples().size(), TrayPanelViewModel::kHistoryLimit);
    // The start and 40 more make 41 steps, so the sample with id 1 has been pushed out.
    EXPECT_EQ(model.samples().front().id, 2);
    EXPECT_EQ(model.samples().back().id, 41);
    const WidgetSnapshot snapshot = written();
    ASSERT_EQ(snapshot.cpuSamples.size(), TrayPanelViewModel::kWidgetSeriesLimit);
    // The widget series takes the last 20 of 40 samples, which begin at index 20.
    EXPECT_EQ(snapshot.cpuSamples.front(), model.samples()[20].cpu);
    EXPECT_EQ(snapshot.ramSamples.back(), model.samples().back().ram);
}

TEST_F(TrayPanelViewModelTest, AStepWithoutMemoryFiguresCountsButAddsNoSample) {
    // Set without the lock, as no worker runs before start().
    panel->memoryTotal = 0;
    model.start();
    settle();
    EXPECT_EQ(model.sampleCounter(), 1);
    EXPECT_TRUE(model.samples().empty());
    EXPECT_EQ(model.currentRAM(), std::nullopt);
    EXPECT_EQ(model.currentCPU(), 2.0);
    EXPECT_EQ(written().cpuPercent, 2.0);
    {
        std::lock_guard lock(panel->mutex);
        panel->memoryTotal = 1000;
    }
    steps(1);
    ASSERT_EQ(model.samples().size(), 1u);
    // The first step used up id 1 without leaving a sample.
    EXPECT_EQ(model.samples()[0].id, 2);
}

TEST_F(TrayPanelViewModelTest, TheBatteryAndTheGPUReachTheReadings) {
    struct Case {
        const char* what;
        std::optional<BatteryMetrics> battery;
        std::optional<double> percent;
        std::optional<bool> charging;
    };
    const Case cases[] = {
        {"no battery", std::nullopt, std::nullopt, std::nullopt},
        {"a battery at 42 %", BatteryMetrics{.percent = 0.42, .isCharging = true}, 42.0, true},
        {"a battery without a charge figure", BatteryMetrics{.isCharging = false}, std::nullopt, false},
    };
    model.start();
    settle();
    for (const Case& c : cases) {
        {
            std::lock_guard lock(panel->mutex);
            panel->battery = c.battery;
            panel->gpu = 37.0;
        }
        // The values set above are read by the step that this advance starts, so one step is
        // enough to see them.
        steps(1);
        const WidgetSnapshot snapshot = written();
        ASSERT_EQ(snapshot.batteryPercent.has_value(), c.percent.has_value()) << c.what;
        if (c.percent) {
            EXPECT_DOUBLE_EQ(*snapshot.batteryPercent, *c.percent) << c.what;
        }
        EXPECT_EQ(snapshot.batteryIsCharging, c.charging) << c.what;
        EXPECT_EQ(model.currentGPU(), 37.0) << c.what;
        EXPECT_EQ(model.samples().back().gpu, 37.0) << c.what;
    }
}

TEST_F(TrayPanelViewModelTest, ReadsTheLastScanTimeAtEachStart) {
    preferences.set(TrayPanelViewModel::kLastPreviewScanKey, 1.7e9);
    model.start();
    // start() sets the scan time before it returns, so no waiting is needed here.
    EXPECT_EQ(model.lastPreview(), dateFromSecondsSince1970(1.7e9));
    model.stop();
    // 0 counts as no scan, and the second start must clear the time found by the first.
    preferences.set(TrayPanelViewModel::kLastPreviewScanKey, 0.0);
    model.start();
    EXPECT_EQ(model.lastPreview(), std::nullopt);
    settle();
}

TEST(TrayPanelMemoryPercentTest, IsUsedOverTotalWithinZeroToAHundred) {
    struct Case {
        std::optional<std::int64_t> total, used;
        std::optional<double> expected;
    };
    // Usage above the total is cut to 100 and a negative one to 0, while a zero or missing total
    // and a missing usage give no value.
    const Case cases[] = {
        {1000, 250, 25.0},
        {1000, 2000, 100.0},
        {1000, -5, 0.0},
        {0, 10, std::nullopt},
        {std::nullopt, 10, std::nullopt},
        {1000, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SystemMetricsSnapshot snapshot;
        snapshot.memory = MemoryMetrics{.totalBytes = c.total, .usedBytes = c.used};
        EXPECT_EQ(TrayPanelViewModel::memoryPercent(snapshot), c.expected);
    }
    // Here the snapshot has no memory reading at all, not just empty figures.
    EXPECT_EQ(TrayPanelViewModel::memoryPercent(SystemMetricsSnapshot{}), std::nullopt);
}

}  // namespace
}  // namespace novra
