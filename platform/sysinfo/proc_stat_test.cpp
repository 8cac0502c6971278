/*
 * Checks how the processor ticks and the boot date are read from a statistics file written below a
 * temporary root, and once from the running machine. Table cases build a new root each time, so a
 * file left by one case cannot answer for the next. Unusable input is expected to give nothing,
 * not zeros.
 */
#include "platform/sysinfo/proc_stat.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

TEST(ProcStatTest, FoldsTheKernelsCpuStatesIntoFourPerProcessor) {
    TempDir root;
    FixtureTree(root.path())
        .fileWithContent("proc/stat",
                         "cpu  900 90 900 9000 90 9 9 9 5 5\n"
                         //   user nice system idle iowait irq softirq steal guest guest_nice
                         "cpu0 100 20 30 400 50 6 7 8 11 12\n"
                         "cpu1 1000 0 300 4000 0 0 0 0 0 0\n"
                         "intr 123 4 5\n"
                         "ctxt 99\n"
                         "btime 1700000000\n");
    const auto ticks = readCPUTicks(root.path());
    ASSERT_TRUE(ticks);
    // For cpu0 the system ticks are 30 + 6 + 7 + 8 = 51 and the idle ticks 400 + 50 = 450. The
    // guest columns 11 and 12 are left out because Linux already counts them within user and nice.
    EXPECT_EQ(*ticks, (std::vector<CoreTicks>{
                          {.user = 100, .system = 30 + 6 + 7 + 8, .idle = 400 + 50, .nice = 20},
                          {.user = 1000, .system = 300, .idle = 4000, .nice = 0},
                      }));
}

TEST(ProcStatTest, TicksAreAbsentWhenTheFileIsMissingOrUnusable) {
    struct Case {
        const char* name;
        std::optional<std::string> content;
        bool readable;
    };
    // One short processor line discards the whole reading: cpu0 is complete in the third case, yet
    // the result is nothing.
    const Case cases[] = {
        {"missing file", std::nullopt, false},
        {"only the summary line", "cpu  1 2 3 4 5 6 7 8\nbtime 5\n", false},
        {"a processor with three counters", "cpu0 1 2 3 4\ncpu1 1 2 3\n", false},
        {"an old kernel's four counters", "cpu0 1 2 3 4\n", true},
    };
    for (const Case& c : cases) {
        TempDir root;
        if (c.content) FixtureTree(root.path()).fileWithContent("proc/stat", *c.content);
        EXPECT_EQ(readCPUTicks(root.path()).has_value(), c.readable) << c.name;
    }
}

TEST(ProcStatTest, BootDateIsTheBtimeLine) {
    struct Case {
        const char* content;
        std::optional<Date> boot;
    };
    // The last value fits 64 bits as seconds, but as nanoseconds it would be about 10 to the 23rd,
    // which does not.
    const Case cases[] = {
        {"cpu0 1 2 3 4\nbtime 1700000000\nprocesses 5\n", Date(std::chrono::seconds(1700000000))},
        {"cpu0 1 2 3 4\nbtime 0\n", std::nullopt},
        {"cpu0 1 2 3 4\n", std::nullopt},
        {"btime soon\n", std::nullopt},
        {"btime 99999999999999\n", std::nullopt},
    };
    for (const Case& c : cases) {
        TempDir root;
        FixtureTree(root.path()).fileWithContent("proc/stat", c.content);
        EXPECT_EQ(systemBootDate(root.path()), c.boot) << c.content;
    }
    TempDir empty;
    EXPECT_EQ(systemBootDate(empty.path()), std::nullopt);
}

// Needs a mounted proc folder, as the default root is used.
TEST(ProcStatTest, ReadsThisMachine) {
    const auto ticks = readCPUTicks();
    ASSERT_TRUE(ticks);
    EXPECT_FALSE(ticks->empty());
    const auto boot = systemBootDate();
    ASSERT_TRUE(boot);
    EXPECT_LT(*boot, std::chrono::system_clock::now());
}

}  // namespace
}  // namespace novra
