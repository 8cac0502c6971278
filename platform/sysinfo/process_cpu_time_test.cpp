/*
 * Exercises the parsing of process statistics, the listing of process folders and the reader that
 * keeps files open between readings. Most tests write a small proc tree below a temporary root and
 * compare exact names, times and start ticks. The reader tests change that tree between two calls
 * of read(), since what they check is which held files are reused, replaced or closed. Two tests
 * use the real proc folder and look for the test's own process, the one entry sure to be there.
 */
#include "platform/sysinfo/process_cpu_time.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/fixture_tree.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::TempDir;
using test::writeKernelFile;
using test::writeProcess;

// The division comes first, so the result is exact only if the tick rate divides 1,000,000,000. At
// 100 ticks per second one tick is 10,000,000 ns, and 300 ticks give 3 seconds, as the parser's
// split into whole seconds and remainder does.
std::uint64_t nanosecondsOfTicks(std::uint64_t ticks) {
    return ticks * (1'000'000'000 / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK)));
}

TEST(ProcessCPUTimeTest, ReadsNameAndUserPlusSystemTime) {
    struct Case {
        std::string name;  // as the kernel writes it between the parentheses
        std::string expected;
    };
    // In the invalid name, FF cannot start a sequence and C3 lacks its second byte because the
    // name ends there. Each is replaced on its own, hence two replacement characters.
    const Case cases[] = {
        {"bash", "bash"},
        {"Web Content", "Web Content"},
        {"(sd-pam)", "(sd-pam)"},
        {"a) S 1 2 (b", "a) S 1 2 (b"},  // parentheses and spaces inside the name
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFF\xC3", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},  // invalid UTF-8 is repaired
        {"", ""},
    };
    for (const Case& c : cases) {
        TempDir root;
        writeProcess(root.path(), 4321, c.name, 250, 50);
        const auto time = readProcessCPUTime(4321, root.path());
        ASSERT_TRUE(time) << c.name;
        EXPECT_EQ(*time, (ProcessCPUTime{c.expected, nanosecondsOfTicks(300)})) << c.name;
    }
}

TEST(ProcessCPUTimeTest, NothingForAGoneOrGarbledProcess) {
    TempDir root;
    writeKernelFile(root.path(), "proc/10/stat", "10 (short) S 1 2 3\n");
    writeKernelFile(root.path(), "proc/11/stat", "11 no-parentheses S 1 2 3 4 5 6 7 8 9 10 11 12 13\n");
    writeKernelFile(root.path(), "proc/12/stat",
                    "12 (x) S 1 12 12 0 -1 4194560 1200 0 3 0 many 5 0 0 20 0\n");
    test::FixtureTree(root.path()).folder("proc/13");  // exited: the folder is empty
    // Process 10 runs out of fields before the user time, 11 has no parentheses and 12 has a word
    // as its user time (field 14). 13 has a folder but no stat file, and 14 has no folder. 0 and
    // -1 are refused before a path is built.
    for (std::int32_t pid : {10, 11, 12, 13, 14, 0, -1})
        EXPECT_EQ(readProcessCPUTime(pid, root.path()), std::nullopt) << pid;
}

TEST(ProcessCPUTimeTest, ListsTheNumericFoldersOnly) {
    TempDir root;
    for (std::int32_t pid : {1, 42, 31337}) writeProcess(root.path(), pid, "p", 1, 1);
    test::FixtureTree tree(root.path());
    tree.folder("proc/self");
    tree.folder("proc/net");
    // Numeric, but outside the accepted range of 1 to 2147483647, as is the longer name below.
    tree.folder("proc/0");
    tree.folder("proc/99999999999");
    // A numeric name is not enough: the entry type rules this one out. That needs a file system
    // that reports types, because an entry of unknown type is let through.
    tree.fileWithContent("proc/77", "a file, not a process");
    ProcessDirectory processes(root.path());
    ASSERT_TRUE(processes.isOpen());
    std::vector<std::int32_t> ids = processes.processIds();
    // The listing comes in the folder's order, which is not specified, so it is sorted before
    // comparing.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 42, 31337}));

    TempDir empty;
    EXPECT_FALSE(ProcessDirectory(empty.path()).isOpen());
    EXPECT_TRUE(ProcessDirectory(empty.path()).processIds().empty());
}

TEST(ProcessCPUTimeTest, StatisticsGiveTheStateAndTheStartTime) {
    const auto statistics = parseProcessStatistics(test::processStatLine(7, "a (b) c", 250, 50, 987654));
    ASSERT_TRUE(statistics);
    EXPECT_EQ(*statistics, (ProcessStatistics{"a (b) c", 'S', nanosecondsOfTicks(300), 987654}));
    // Cut before the start time, or a start time that is not a number.
    EXPECT_EQ(parseProcessStatistics("7 (x) S 1 7 7 0 -1 4194560 1200 0 3 0 250 50 0 0 20 0 1 0\n"),
              std::nullopt);
    // The field "soon" stands at position 22, after valid CPU times, so a bad start time alone
    // rejects the line.
    EXPECT_EQ(parseProcessStatistics("7 (x) S 1 7 7 0 -1 4194560 1200 0 3 0 250 50 0 0 20 0 1 0 soon 1\n"),
              std::nullopt);
}

// The pids and start times of one reading, in pid order.
std::vector<std::pair<std::int32_t, std::uint64_t>> startsOf(
    const std::optional<std::vector<ProcessStatisticsReader::Entry>>& entries) {
    // A failed reading and one without processes both give an empty list here, so a caller that
    // must tell them apart checks the optional itself.
    std::vector<std::pair<std::int32_t, std::uint64_t>> starts;
    if (entries)
        for (const auto& entry : *entries) starts.emplace_back(entry.pid, entry.statistics.startTicks);
    std::sort(starts.begin(), starts.end());
    return starts;
}

TEST(ProcessCPUTimeTest, TheReaderKeepsFilesOpenAndDropsThemWithTheirProcesses) {
    TempDir root;
    writeProcess(root.path(), 10, "steady", 100, 0, 500);
    writeProcess(root.path(), 20, "ends", 100, 0, 600);
    writeProcess(root.path(), 30, "replaced", 100, 0, 700);
    ProcessStatisticsReader reader(root.path());
    EXPECT_EQ(startsOf(reader.read()),
              (std::vector<std::pair<std::int32_t, std::uint64_t>>{{10, 500}, {20, 600}, {30, 700}}));
    EXPECT_EQ(reader.heldFileCount(), 3u);

    // 10 runs on (its file rewritten in place); 20 ended; 30 ended and a new process has its pid (the old
    // folder is kept elsewhere, so the new one is another folder, as the kernel makes it).
    writeProcess(root.path(), 10, "steady", 150, 0, 500);
    std::filesystem::remove_all(root / "proc/20");
    // Renaming keeps the old folder's inode in use. Were it deleted, the file system could give
    // its number to the new folder, and the reader, which compares inode numbers, would take the
    // held file for the current one.
    std::filesystem::rename(root / "proc/30", root / "gone-30");
    writeProcess(root.path(), 30, "newcomer", 1, 0, 900);
    const auto second = reader.read();
    EXPECT_EQ(startsOf(second), (std::vector<std::pair<std::int32_t, std::uint64_t>>{{10, 500}, {30, 900}}));
    ASSERT_TRUE(second);
    for (const auto& entry : *second) {
        if (entry.pid == 10) {
            // The held file is read from offset 0 again, so the rewritten 150 ticks must show, not
            // the 100 of the first reading.
            EXPECT_EQ(entry.statistics.cpuTimeNanoseconds, nanosecondsOfTicks(150));
        } else {
            EXPECT_EQ(entry.statistics.name, "newcomer");
        }
    }
    // The file of 10 is carried over and that of 30 newly opened; the one of 20 was not moved to
    // the new set and closed with the old one.
    EXPECT_EQ(reader.heldFileCount(), 2u);

    // The folder cannot be listed: nothing.
    std::filesystem::rename(root / "proc", root / "proc-away");
    // The reader opens the folder by its path before it looks at held files, so files still open
    // cannot stand in for a missing folder.
    EXPECT_EQ(reader.read(), std::nullopt);
}

TEST(ProcessCPUTimeTest, TheReaderHoldsNoMoreFilesThanItsLimit) {
    TempDir root;
    for (std::int32_t pid : {1, 2, 3}) writeProcess(root.path(), pid, "p", 10, 0, 100);
    ProcessStatisticsReader reader(root.path(), 1);
    // The second reading meets one held file and two that must be opened anew. The ticks go from
    // 10 to 11 in between, so a stale value by either route would show.
    for (int reading = 0; reading < 2; ++reading) {
        for (std::int32_t pid : {1, 2, 3}) writeProcess(root.path(), pid, "p", 10 + reading, 0, 100);
        const auto entries = reader.read();
        ASSERT_TRUE(entries);
        ASSERT_EQ(entries->size(), 3u);
        for (const auto& entry : *entries)
            EXPECT_EQ(entry.statistics.cpuTimeNanoseconds, nanosecondsOfTicks(10 + reading)) << entry.pid;
        EXPECT_EQ(reader.heldFileCount(), 1u);
    }
}

TEST(ProcessCPUTimeTest, TheReaderReadsThisMachineAgain) {
    ProcessStatisticsReader reader;
    const auto first = reader.read();
    const auto second = reader.read();
    ASSERT_TRUE(first && second);
    // Takes the vector by reference, so the iterator it returns can be compared with the end of
    // the caller's own vector.
    const auto own = [](const std::vector<ProcessStatisticsReader::Entry>& entries) {
        return std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
            return entry.pid == static_cast<std::int32_t>(::getpid());
        });
    };
    ASSERT_NE(own(*first), first->end());
    ASSERT_NE(own(*second), second->end());
    // CPU time may grow between the two readings, but the start time of a running process stays
    // fixed.
    EXPECT_EQ(own(*first)->statistics.startTicks, own(*second)->statistics.startTicks);
    EXPECT_GT(reader.heldFileCount(), 0u);
}

TEST(ProcessCPUTimeTest, ReadsThisProcess) {
    const auto time = readProcessCPUTime(static_cast<std::int32_t>(::getpid()));
    ASSERT_TRUE(time);
    EXPECT_FALSE(time->name.empty());
    const auto ids = ProcessDirectory().processIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<std::int32_t>(::getpid())), ids.end());
}

}  // namespace
}  // namespace novra
