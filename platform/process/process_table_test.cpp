/*
 * Tests the process table against real children of the test program. One test starts a copy of
 * sleep, pins it, kills it through the pin and reaps it; the other holds a child in the zombie
 * state before reaping it. Both use one pin across stages of a child's life, so the order of the
 * pin, the signal and the wait matters.
 */
#include "platform/process/process_table.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/sysinfo/process_cpu_time.h"
#include "platform/sysinfo/sysinfo_files.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

// Gives -1 when the start fails, which the caller's check for a pid above 0 catches. The caller
// has to reap the child.
pid_t spawnSleeper(const std::string& executable) {
    std::string path = executable;
    char* argv[] = {path.data(), const_cast<char*>("30"), nullptr};
    char* envp[] = {nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, envp) != 0) return -1;
    return child;
}

TEST(ProcessTableTest, APinnedProcessShowsItsExecutableAndTakesOneSignal) {
    test::TempDir dir;
    const std::string executable = dir / "sleeper";
    fs::copy_file("/bin/sleep", executable);
    const pid_t child = spawnSleeper(executable);
    ASSERT_GT(child, 0);

    SystemProcessTable table;
    auto pinned = table.pin(child);
    ASSERT_NE(pinned, nullptr);
    const auto facts = pinned->facts();
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->executablePath, executable);
    EXPECT_EQ(facts->uid, ::getuid());
    const auto stat = sysinfo::readFirstLine("/proc/" + std::to_string(child) + "/stat");
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(facts->startTicks, parseProcessStatistics(*stat)->startTicks);
    EXPECT_GT(facts->startTicks, 0u);
    EXPECT_EQ(pinned->send(SIGKILL), SignalOutcome::sent);

    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Reaped: the pid may belong to anyone now, but the pin still names the ended process.
    EXPECT_EQ(pinned->facts(), std::nullopt);
    EXPECT_EQ(pinned->send(SIGTERM), SignalOutcome::gone);
}

TEST(ProcessTableTest, AZombieHasNoFactsAndAMissingPidCannotBePinned) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips the exit handlers and the stream flushing that the child inherited from the test
    // program.
    if (child == 0) ::_exit(0);
    siginfo_t info{};
    // WNOWAIT waits for the end but leaves the child unreaped, so its pid stays taken until the
    // waitpid below.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    SystemProcessTable table;
    auto pinned = table.pin(child);
    // Ended but not reaped: the pid still names the child.
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->facts(), std::nullopt);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(table.pin(child), nullptr);
    // 0 is no process's pid; to kill() it means the caller's whole process group.
    EXPECT_EQ(table.pin(0), nullptr);
    EXPECT_EQ(table.ownPid(), ::getpid());
    EXPECT_EQ(table.ownUid(), ::getuid());
}

}  // namespace
}  // namespace novra
