/*
 * Checks the self-test readings against kernel files faked in a temporary folder, so the expected
 * figures follow from text written in the test and not from the machine. A test writes files at
 * the paths they would have below the real root, then hands the temporary folder to the reader as
 * its root. Files that are absent or incomplete must give std::nullopt, never a zero or a partial
 * result. The page size is the one figure asked of the running system.
 */
#include "platform/sysinfo/self_test_readings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/fixture_tree.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

TEST(SelfTestReadingsTest, FreeMemoryInPages) {
    TempDir root;
    FixtureTree tree(root.path());
    EXPECT_EQ(readFreeMemoryPages(root.path()), std::nullopt);
    test::writeKernelFile(root.path(), "proc/meminfo",
                          "MemTotal:       16000000 kB\nMemAvailable:    9000000 kB\n");
    EXPECT_EQ(readFreeMemoryPages(root.path()), std::nullopt);
    test::writeKernelFile(root.path(), "proc/meminfo",
                          "MemTotal:       16000000 kB\nMemFree:         2048000 kB\n");
    // The page size differs between machines, so it is asked for here. With 4096-byte pages,
    // 2048000 kB is 2048000 * 1024 / 4096 = 512000 pages.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(readFreeMemoryPages(root.path()), 2048000ULL * 1024 / page);
}

TEST(SelfTestReadingsTest, LoadAveragesNeedAllThree) {
    struct Case {
        const char* content;
        std::optional<std::array<double, 3>> expected;
    };
    const Case cases[] = {
        {"0.52 1.25 2.00 2/1234 56789\n", std::array<double, 3>{0.52, 1.25, 2.0}},
        {"0.52 1.25\n", std::nullopt},
        {"0.52 busy 2.00 2/1234 56789\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh root for each case keeps one case's file from being read by the next.
        TempDir root;
        FixtureTree(root.path()).fileWithContent("proc/loadavg", c.content);
        EXPECT_EQ(readLoadAverages(root.path()), c.expected) << c.content;
    }
}

TEST(SelfTestReadingsTest, BytesReadComeFromTheFirstWholeDisk) {
    TempDir root;
    FixtureTree tree(root.path());
    EXPECT_EQ(readFirstDiskBytesRead(root.path()), std::nullopt);
    // The sixth column holds the sectors read. The loop device and the partition come before the
    // disk, so simply taking the first row would give the wrong figure.
    test::writeKernelFile(root.path(), "proc/diskstats",
                          "   7       0 loop0 90 0 4000 10 0 0 0 0 0 10 10\n"
                          " 259       1 nvme0n1p1 70 0 3000 10 0 0 0 0 0 10 10\n"
                          " 259       0 nvme0n1 120 3 4096000 50 10 0 80 0 0 60 60\n"
                          "   8       0 sda 50 0 2048 5 0 0 0 0 0 5 5\n");
    // The partition gets no folder here, which is what tells it from a whole disk; loop0 has one
    // and must still be passed over.
    for (const char* device : {"loop0", "nvme0n1", "sda"}) tree.folder(std::string("sys/block/") + device);
    // 4096000 sectors of 512 bytes are 2097152000 bytes; sda comes later and must not be added.
    EXPECT_EQ(readFirstDiskBytesRead(root.path()), 4096000ULL * 512);

    // Only loop devices and partitions: no disk.
    test::writeKernelFile(root.path(), "proc/diskstats",
                          "   7       0 loop0 90 0 4000 10 0 0 0 0 0 10 10\n"
                          " 259       1 nvme0n1p1 70 0 3000 10 0 0 0 0 0 10 10\n");
    // The sys/block folders from above still exist, so a listed disk without a row in diskstats
    // gives nothing.
    EXPECT_EQ(readFirstDiskBytesRead(root.path()), std::nullopt);
}

TEST(SelfTestReadingsTest, ThermalStateIsTheWorstZoneAgainstItsTripPoints) {
    struct Case {
        const char* name;
        int temperature;  // millidegrees, against trips: active 50 °C, passive 80 °C, critical 100 °C
        ThermalState expected;
    };
    // The last case sits exactly on its limit: reaching a trip point already counts as passing it.
    const Case cases[] = {
        {"cool", 40000, ThermalState::nominal},
        {"fans", 55000, ThermalState::fair},
        {"throttled", 85000, ThermalState::serious},
        {"critical", 100000, ThermalState::critical},
    };
    for (const Case& c : cases) {
        TempDir root;
        FixtureTree tree(root.path());
        // This zone has no trip points and comes first by number, so a reader that stopped at it
        // would miss the hot zone.
        tree.fileWithContent("sys/class/thermal/thermal_zone0/temp", "30000\n");  // a cool second zone
        tree.fileWithContent("sys/class/thermal/thermal_zone1/temp", std::to_string(c.temperature) + "\n");
        const char* types[] = {"active", "passive", "critical"};
        const char* limits[] = {"50000", "80000", "100000"};
        for (int trip = 0; trip < 3; ++trip) {
            // A trip point's type and limit are separate files, paired by the number in their
            // names.
            const std::string prefix = "sys/class/thermal/thermal_zone1/trip_point_" + std::to_string(trip);
            tree.fileWithContent(prefix + "_type", std::string(types[trip]) + "\n");
            tree.fileWithContent(prefix + "_temp", std::string(limits[trip]) + "\n");
        }
        tree.folder("sys/class/thermal/cooling_device0");  // not a zone
        EXPECT_EQ(readThermalState(root.path()), c.expected) << c.name;
    }
}

TEST(SelfTestReadingsTest, NoThermalStateWithoutAZoneTemperature) {
    TempDir root;
    FixtureTree tree(root.path());
    EXPECT_EQ(readThermalState(root.path()), std::nullopt);
    // A zone folder without a temp file counts as no reading, not as a cool zone.
    tree.folder("sys/class/thermal/thermal_zone0");
    EXPECT_EQ(readThermalState(root.path()), std::nullopt);
}

TEST(SelfTestReadingsTest, OpenErrorNumber) {
    TempDir root;
    FixtureTree tree(root.path());
    // Zero means that the file could be opened.
    EXPECT_EQ(openErrorNumber(tree.fileWithContent("present", "x")), 0);
    EXPECT_EQ(openErrorNumber(root / "missing"), ENOENT);
}

}  // namespace
}  // namespace novra
