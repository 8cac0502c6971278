/*
 * Writes meminfo and pressure files into a temporary root and checks the figures read back. One
 * test follows a full set of lines through the split of used memory, one compares whole
 * MemoryMetrics values for sparse or odd input, and one probes the limits between pressure levels
 * directly through readMemoryPressureLevel.
 */
#include "platform/sysinfo/memory_metrics.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

// A 64-bit type, because 16000000 * 1024 is beyond the range of a 32-bit int.
constexpr std::int64_t kKiB = 1024;

constexpr const char* kPressure =
    "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"
    "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";

TEST(MemoryMetricsTest, SplitsUsedMemoryIntoWiredCompressedAndTheRest) {
    TempDir root;
    FixtureTree tree(root.path());
    tree.fileWithContent("proc/meminfo",
                         "MemTotal:       16000000 kB\n"
                         "MemFree:         2000000 kB\n"
                         "MemAvailable:    6000000 kB\n"
                         "SwapTotal:       4000000 kB\n"
                         "SwapFree:        3000000 kB\n"
                         "Zswap:            300000 kB\n"
                         "Unevictable:       10000 kB\n"
                         "SUnreclaim:       200000 kB\n"
                         "KernelStack:       30000 kB\n"
                         "PageTables:        60000 kB\n");
    tree.fileWithContent("proc/pressure/memory", kPressure);
    const auto memory = MemoryMetrics::read(root.path());
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->totalBytes, 16000000 * kKiB);
    // MemTotal less MemAvailable: 16000000 − 6000000 kB. MemFree is in the file but must not enter
    // the result, which would then be 14000000.
    EXPECT_EQ(memory->usedBytes, 10000000 * kKiB);
    // The four kernel lines add up: 10000 + 200000 + 30000 + 60000 = 300000 kB. Together with the
    // 300000 compressed, that leaves 9400000 for applications.
    EXPECT_EQ(memory->wiredBytes, 300000 * kKiB);
    EXPECT_EQ(memory->compressedBytes, 300000 * kKiB);
    EXPECT_EQ(memory->swapTotalBytes, 4000000 * kKiB);
    EXPECT_EQ(memory->swapUsedBytes, 1000000 * kKiB);
    EXPECT_EQ(memory->pressureLevel, MemoryPressureLevel::normal);
}

TEST(MemoryMetricsTest, AbsentLinesGiveAbsentOrZeroFields) {
    struct Case {
        const char* name;
        std::optional<std::string> meminfo;
        std::optional<MemoryMetrics> expected;
    };
    // In the kernel memory row only 100 kB are in use by subtraction, but 150 + 50 are accounted
    // for, so used is 200. Its swap lines read 0, which must give fields holding 0, unlike the
    // bare kernel where they are absent. With nothing in use, usedBytes is expected to be absent
    // while wired and compressed stay 0.
    const Case cases[] = {
        {"no statistics", std::nullopt, std::nullopt},
        {"no available memory", "MemTotal: 1000 kB\nMemFree: 500 kB\n", std::nullopt},
        {"garbled total", "MemTotal: lots kB\nMemAvailable: 500 kB\n", std::nullopt},
        // No Zswap, no swap lines and no kernel lines: compressed and wired are 0, swap is absent.
        {"a bare kernel", "MemTotal: 1000 kB\nMemAvailable: 400 kB\n",
         MemoryMetrics{
             .totalBytes = 1000 * kKiB, .usedBytes = 600 * kKiB, .wiredBytes = 0, .compressedBytes = 0}},
        // Wired and compressed exceed MemTotal − MemAvailable: the application part is 0, not negative.
        {"kernel memory above the in-use figure",
         "MemTotal: 1000 kB\nMemAvailable: 900 kB\nUnevictable: 150 kB\nZswap: 50 kB\n"
         "SwapTotal: 0 kB\nSwapFree: 0 kB\n",
         MemoryMetrics{.totalBytes = 1000 * kKiB,
                       .usedBytes = 200 * kKiB,
                       .wiredBytes = 150 * kKiB,
                       .compressedBytes = 50 * kKiB,
                       .swapUsedBytes = 0,
                       .swapTotalBytes = 0}},
        {"nothing in use", "MemTotal: 1000 kB\nMemAvailable: 1000 kB\n",
         MemoryMetrics{.totalBytes = 1000 * kKiB, .wiredBytes = 0, .compressedBytes = 0}},
    };
    for (const Case& c : cases) {
        TempDir root;  // no pressure file: the level stays absent
        if (c.meminfo) FixtureTree(root.path()).fileWithContent("proc/meminfo", *c.meminfo);
        // The whole struct is compared, so a field that a row does not name must be absent.
        EXPECT_EQ(MemoryMetrics::read(root.path()), c.expected) << c.name;
    }
}

TEST(MemoryMetricsTest, PressureFollowsTheShareOfStalledTime) {
    struct Case {
        std::optional<std::string> content;
        std::optional<MemoryPressureLevel> level;
    };
    // The values sit on both sides of each limit: 9.99 is normal and 10.00 already a warning,
    // 39.99 is a warning and 40.00 already critical. The avg60 of 50.00 in the second row must not
    // count, and a "full" line alone gives no level however high it is.
    const Case cases[] = {
        {kPressure, MemoryPressureLevel::normal},
        {"some avg10=9.99 avg60=50.00 avg300=0.00 total=5\n", MemoryPressureLevel::normal},
        {"some avg10=10.00 avg60=0.00 avg300=0.00 total=5\n", MemoryPressureLevel::warning},
        {"some avg10=39.99 avg60=0.00 avg300=0.00 total=5\n", MemoryPressureLevel::warning},
        {"some avg10=40.00 avg60=0.00 avg300=0.00 total=5\n", MemoryPressureLevel::critical},
        {"full avg10=80.00 avg60=0.00 avg300=0.00 total=5\n", std::nullopt},
        {"some avg10=high\n", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},  // a kernel without pressure accounting
    };
    for (const Case& c : cases) {
        TempDir root;
        // Without content no file is written, so the last row tests a missing file and the one
        // before it an empty file.
        if (c.content) FixtureTree(root.path()).fileWithContent("proc/pressure/memory", *c.content);
        EXPECT_EQ(readMemoryPressureLevel(root.path()), c.level) << c.content.value_or("(no file)");
    }
}

}  // namespace
}  // namespace novra
