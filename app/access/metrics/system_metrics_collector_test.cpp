#include "app/access/metrics/system_metrics_collector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "app/core/language/localized.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::TempDir;
using test::writeKernelFile;
using test::writeProcess;

// user, nice, system, idle of one processor, as the first four counters of its proc/stat line.
using Ticks = std::array<std::uint64_t, 4>;

constexpr std::int64_t kBootSeconds = 1'700'000'000;

void writeCPUTicks(const std::string& root, const std::vector<Ticks>& cores) {
    std::string stat = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (std::size_t i = 0; i < cores.size(); ++i) {
        const Ticks& t = cores[i];
        stat += "cpu" + std::to_string(i) + " " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " +
                std::to_string(t[2]) + " " + std::to_string(t[3]) + " 0 0 0 0 0 0\n";
    }
    stat += "btime " + std::to_string(kBootSeconds) + "\n";
    writeKernelFile(root, "proc/stat", stat);
}

std::uint64_t ticksOfSeconds(double seconds) {
    return static_cast<std::uint64_t>(seconds * static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

// A fixture machine below a temporary root, with clocks the test moves.
struct FixtureMachine {
    TempDir root;
    Date now = Date(std::chrono::seconds(kBootSeconds + 3600));
    double uptime = 100.0;

    SystemMetricsCollector collector() {
        return SystemMetricsCollector(DiskMetricsService{root.path()},
                                      SystemMetricsSources{.root = root.path(),
                                                           .now = [this] { return now; },
                                                           .uptimeSeconds = [this] { return uptime; }});
    }
};

TEST(SystemMetricsCollectorTest, SnapshotOfADesktopWithoutBattery) {
    FixtureMachine machine;
    const std::string& root = machine.root.path();
    writeCPUTicks(root, {{100, 0, 100, 800}, {50, 50, 0, 900}});
    writeKernelFile(root, "proc/meminfo",
                    "MemTotal: 8000 kB\nMemAvailable: 3000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
    writeKernelFile(root, "proc/pressure/memory", "some avg10=12.50 avg60=1.00 avg300=0.00 total=9\n");
    writeKernelFile(root, "sys/class/power_supply/AC/type", "Mains\n");
    SystemMetricsCollector collector = machine.collector();

    const SystemMetricsSnapshot first = collector.snapshot();
    EXPECT_EQ(first.cpu, std::nullopt);  // the first reading only sets the baseline
    ASSERT_TRUE(first.memory);
    EXPECT_EQ(first.memory->usedBytes, 5000 * 1024);
    EXPECT_EQ(first.memory->pressureLevel, MemoryPressureLevel::warning);
    ASSERT_TRUE(first.disk);
    EXPECT_EQ(first.disk->totalBytes, readVolumeSpace(root).totalBytes);
    EXPECT_EQ(first.uptimeSeconds, 3600.0);
    EXPECT_EQ(first.battery, std::nullopt);

    // Core 0 was busy for 60 of 100 ticks; nothing elapsed on core 1.
    writeCPUTicks(root, {{130, 10, 120, 840}, {50, 50, 0, 900}});
    const SystemMetricsSnapshot second = collector.snapshot();
    ASSERT_TRUE(second.cpu);
    EXPECT_EQ(second.cpu->perCoreUsagePercent, (std::vector<std::optional<double>>{60.0, std::nullopt}));
    EXPECT_EQ(second.cpu->totalUsagePercent, 60.0);

    // Nothing elapsed anywhere: every share is absent.
    const SystemMetricsSnapshot third = collector.snapshot();
    ASSERT_TRUE(third.cpu);
    EXPECT_EQ(third.cpu->perCoreUsagePercent,
              (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(third.cpu->totalUsagePercent, std::nullopt);
}

TEST(SystemMetricsCollectorTest, SnapshotOfALaptopCharging) {
    FixtureMachine machine;
    const std::string& root = machine.root.path();
    writeKernelFile(root, "sys/class/power_supply/AC/type", "Mains\n");
    writeKernelFile(root, "sys/class/power_supply/AC/online", "1\n");
    writeKernelFile(root, "sys/class/power_supply/BAT0/type", "Battery\n");
    writeKernelFile(root, "sys/class/power_supply/BAT0/status", "Charging\n");
    writeKernelFile(root, "sys/class/power_supply/BAT0/capacity", "81\n");
    writeKernelFile(root, "sys/class/power_supply/BAT0/time_to_full_now", "1500\n");
    // Neither CPU, memory nor boot time can be read on this machine: those readings are absent.
    SystemMetricsSnapshot snapshot = machine.collector().snapshot();
    // The volume is shared with other programs, so only its size is stable between two readings.
    ASSERT_TRUE(snapshot.disk);
    EXPECT_EQ(snapshot.disk->totalBytes, readVolumeSpace(root).totalBytes);
    snapshot.disk.reset();
    EXPECT_EQ(
        snapshot,
        (SystemMetricsSnapshot{
            .battery =
                BatteryMetrics{.percent = 0.81, .isCharging = true, .isOnAC = true, .minutesRemaining = 25},
        }));
}

TEST(SystemMetricsCollectorTest, CountersThatShrinkOrWrapContributeNothing) {
    struct Case {
        const char* name;
        Ticks before, after;
        std::optional<double> share;
    };
    const Case cases[] = {
        {"all grew", {100, 0, 100, 1000}, {125, 0, 125, 1050}, 50.0},
        // iowait can go back, taking idle below its last value: the busy ticks alone count.
        {"idle went back", {100, 0, 100, 1000}, {150, 0, 100, 990}, 100.0},
        {"user wrapped", {4000, 0, 100, 1000}, {10, 0, 100, 1100}, 0.0},
        {"system and nice went back", {100, 50, 100, 1000}, {120, 40, 90, 1080}, 20.0},
        {"nothing changed", {100, 0, 100, 1000}, {100, 0, 100, 1000}, std::nullopt},
        {"everything went back", {100, 10, 100, 1000}, {90, 5, 50, 900}, std::nullopt},
    };
    for (const Case& c : cases) {
        FixtureMachine machine;
        SystemMetricsCollector collector = machine.collector();
        writeCPUTicks(machine.root.path(), {c.before});
        EXPECT_EQ(collector.cpuMetrics(), std::nullopt) << c.name;
        writeCPUTicks(machine.root.path(), {c.after});
        const auto cpu = collector.cpuMetrics();
        ASSERT_TRUE(cpu) << c.name;
        EXPECT_EQ(cpu->perCoreUsagePercent, std::vector<std::optional<double>>{c.share}) << c.name;
        EXPECT_EQ(cpu->totalUsagePercent, c.share) << c.name;
    }
}

TEST(SystemMetricsCollectorTest, BaselineRestartsOnANewProcessorCountAndSurvivesAFailedRead) {
    FixtureMachine machine;
    const std::string& root = machine.root.path();
    SystemMetricsCollector collector = machine.collector();
    writeCPUTicks(root, {{0, 0, 0, 100}, {0, 0, 0, 100}});
    EXPECT_EQ(collector.cpuMetrics(), std::nullopt);

    // A processor came online: no shares, and the three processors become the baseline.
    writeCPUTicks(root, {{10, 0, 0, 190}, {0, 0, 0, 200}, {0, 0, 0, 50}});
    EXPECT_EQ(collector.cpuMetrics(), std::nullopt);

    // An unreadable statistics file changes nothing: the next reading measures from the last good one.
    std::filesystem::remove(machine.root / "proc/stat");
    EXPECT_EQ(collector.cpuMetrics(), std::nullopt);
    writeCPUTicks(root, {{20, 0, 0, 280}, {0, 0, 100, 200}, {25, 0, 0, 125}});
    const auto cpu = collector.cpuMetrics();
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->perCoreUsagePercent, (std::vector<std::optional<double>>{10.0, 100.0, 25.0}));
    EXPECT_EQ(cpu->totalUsagePercent, 45.0);
}

TEST(SystemMetricsCollectorTest, TopProcessesRankTheSharesSinceTheLastCall) {
    setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    applyLanguageBundle(AppLanguage::de);
    FixtureMachine machine;
    const std::string& root = machine.root.path();
    writeProcess(root, 100, "idle", 10, 10);
    writeProcess(root, 200, "compiler", ticksOfSeconds(5), ticksOfSeconds(1));
    writeProcess(root, 300, "browser", ticksOfSeconds(2), 0);
    writeProcess(root, 400, "", 0, 0);  // no name
    writeProcess(root, 500, "short-lived", 0, 0);
    writeProcess(root, 700, "old", ticksOfSeconds(30), 0);
    SystemMetricsCollector collector = machine.collector();
    EXPECT_EQ(collector.topProcesses(5), std::nullopt);  // the first call only sets the baseline

    // Two seconds later: 500 has ended, 600 has started and 700 is a new process under a reused pid.
    machine.uptime += 2.0;
    writeProcess(root, 200, "compiler", ticksOfSeconds(7), ticksOfSeconds(2));  // 3 s of CPU: 150 %
    writeProcess(root, 300, "browser", ticksOfSeconds(3), 0);                   // 1 s: 50 %
    writeProcess(root, 400, "", ticksOfSeconds(0.5), ticksOfSeconds(0.5));      // 1 s: 50 %
    std::filesystem::remove_all(machine.root / "proc/500");
    writeProcess(root, 600, "newcomer", ticksOfSeconds(1), 0);
    writeProcess(root, 700, "reused", ticksOfSeconds(1), 0);
    EXPECT_EQ(collector.topProcesses(3), (std::vector<ProcessSample>{
                                             {200, "compiler", 150.0},
                                             {300, "browser", 50.0},
                                             {400, "Prozess 400", 50.0},
                                         }));
    setMainResourceDirectoryForTesting(std::nullopt);

    // The next call measures from the previous one; nothing ran, so all shares are 0, ordered by pid.
    machine.uptime += 1.0;
    const auto quiet = collector.topProcesses(10);
    ASSERT_TRUE(quiet);
    std::vector<std::int32_t> pids;
    for (const ProcessSample& sample : *quiet) {
        pids.push_back(sample.pid);
        EXPECT_EQ(sample.cpuPercent, 0.0);
    }
    EXPECT_EQ(pids, (std::vector<std::int32_t>{100, 200, 300, 400, 600, 700}));
}

TEST(SystemMetricsCollectorTest, TopProcessesNeedTimeAListingAndTwoMeasurableProcesses) {
    FixtureMachine machine;
    const std::string& root = machine.root.path();
    writeProcess(root, 10, "a", 100, 0);
    writeProcess(root, 20, "b", 100, 0);
    SystemMetricsCollector collector = machine.collector();
    EXPECT_EQ(collector.topProcesses(5), std::nullopt);

    // No time passed: nothing, and the readings become the new baseline.
    writeProcess(root, 10, "a", 200, 0);
    EXPECT_EQ(collector.topProcesses(5), std::nullopt);

    // The listing fails: nothing, and the baseline stays at the last good listing.
    machine.uptime += 1.0;
    std::filesystem::rename(machine.root / "proc", machine.root / "proc-away");
    EXPECT_EQ(collector.topProcesses(5), std::nullopt);
    std::filesystem::rename(machine.root / "proc-away", machine.root / "proc");
    writeProcess(root, 10, "a", 200 + ticksOfSeconds(0.25), 0);
    writeProcess(root, 20, "b", 100 + ticksOfSeconds(0.5), 0);
    machine.uptime += 1.0;
    EXPECT_EQ(collector.topProcesses(1), (std::vector<ProcessSample>{{20, "b", 25.0}}));

    // Only one process is still measurable: nothing.
    std::filesystem::remove_all(machine.root / "proc/20");
    machine.uptime += 1.0;
    EXPECT_EQ(collector.topProcesses(5), std::nullopt);
}

TEST(SystemMetricsCollectorTest, ACallMeasuresOnlyTheProcessesOfThePreviousCall) {
    // Process 20 used 4 s of CPU and started at tick 200; two seconds later, in the second call, it is:
    struct Case {
        const char* what;
        bool ended;
        bool newFolder;  // its process folder was made again
        double cpuSeconds;
        std::uint64_t startTicks;
        std::optional<double> share;  // its share in the second call; none when not measured
    };
    const Case cases[] = {
        {"the same process, which used 1 s", false, false, 5, 200, 50.0},
        {"another process with the pid, started later", false, false, 5, 300, std::nullopt},
        {"the same, in a new process folder", false, true, 5, 300, std::nullopt},
        {"a process whose CPU time went down", false, false, 1, 200, std::nullopt},
        {"gone", true, false, 0, 0, std::nullopt},
    };
    const auto shareOf20 = [](const std::optional<std::vector<ProcessSample>>& top) {
        std::optional<double> share;
        if (top)
            for (const ProcessSample& sample : *top)
                if (sample.pid == 20) share = sample.cpuPercent;
        return share;
    };
    for (const Case& c : cases) {
        FixtureMachine machine;
        const std::string& root = machine.root.path();
        writeProcess(root, 10, "steady", 0, 0, 100);  // always measured, so that a list can be made
        writeProcess(root, 30, "other", 0, 0, 150);
        writeProcess(root, 20, "watched", ticksOfSeconds(4), 0, 200);
        SystemMetricsCollector collector = machine.collector();
        EXPECT_EQ(collector.topProcesses(5), std::nullopt) << c.what;

        machine.uptime += 2.0;
        if (c.ended || c.newFolder) std::filesystem::rename(machine.root / "proc/20", machine.root / "ended");
        if (!c.ended) writeProcess(root, 20, "watched", ticksOfSeconds(c.cpuSeconds), 0, c.startTicks);
        const auto second = collector.topProcesses(5);
        ASSERT_TRUE(second) << c.what;
        EXPECT_EQ(second->size(), c.share ? 3u : 2u) << c.what;
        EXPECT_EQ(shareOf20(second), c.share) << c.what;
        if (c.ended) continue;

        // The next call measures whatever runs under pid 20 from the second call: 1 s in 1 s.
        machine.uptime += 1.0;
        writeProcess(root, 20, "watched", ticksOfSeconds(c.cpuSeconds + 1), 0, c.startTicks);
        EXPECT_EQ(shareOf20(collector.topProcesses(5)), 100.0) << c.what;
    }
}

TEST(SystemMetricsCollectorTest, SamplesThisMachine) {
    SystemMetricsCollector collector(DiskMetricsService{});
    collector.snapshot();
    const SystemMetricsSnapshot snapshot = collector.snapshot();
    ASSERT_TRUE(snapshot.memory);
    EXPECT_GT(snapshot.memory->totalBytes.value_or(0), 0);
    ASSERT_TRUE(snapshot.disk);
    EXPECT_GT(snapshot.disk->totalBytes.value_or(0), 0);
    EXPECT_GT(snapshot.uptimeSeconds.value_or(0), 0);
    ASSERT_TRUE(snapshot.cpu);
    EXPECT_FALSE(snapshot.cpu->perCoreUsagePercent.empty());
}

}  // namespace
}  // namespace novra
