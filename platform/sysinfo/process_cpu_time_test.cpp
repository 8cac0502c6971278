#include "platform/sysinfo/process_cpu_time.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/fixture_tree.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::TempDir;
using test::writeKernelFile;
using test::writeProcess;

std::uint64_t nanosecondsOfTicks(std::uint64_t ticks) {
    return ticks * (1'000'000'000 / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK)));
}

TEST(ProcessCPUTimeTest, ReadsNameAndUserPlusSystemTime) {
    struct Case {
        std::string name;  // as the kernel writes it between the parentheses
        std::string expected;
    };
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
    for (std::int32_t pid : {10, 11, 12, 13, 14, 0, -1})
        EXPECT_EQ(readProcessCPUTime(pid, root.path()), std::nullopt) << pid;
}

TEST(ProcessCPUTimeTest, ListsTheNumericFoldersOnly) {
    TempDir root;
    for (std::int32_t pid : {1, 42, 31337}) writeProcess(root.path(), pid, "p", 1, 1);
    test::FixtureTree tree(root.path());
    tree.folder("proc/self");
    tree.folder("proc/net");
    tree.folder("proc/0");
    tree.folder("proc/99999999999");
    tree.fileWithContent("proc/77", "a file, not a process");
    ProcessDirectory processes(root.path());
    ASSERT_TRUE(processes.isOpen());
    std::vector<std::int32_t> ids = processes.processIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 42, 31337}));

    TempDir empty;
    EXPECT_FALSE(ProcessDirectory(empty.path()).isOpen());
    EXPECT_TRUE(ProcessDirectory(empty.path()).processIds().empty());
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
