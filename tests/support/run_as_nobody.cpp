/*
 * Forks the test process, gives up root in the child, runs the body there and carries its failures
 * back to the parent as text through a pipe. The exit status decides whether the body passed, and
 * the pipe only explains why it did not. The parent reads the pipe to its end, then reaps the
 * child, then turns a bad status into one failure at the caller's line.
 */
#include "tests/support/run_as_nobody.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <system_error>

namespace novra::test {

namespace {

// Reads errno when called, so it must come right after the call that failed.
std::string errnoText() { return std::error_code(errno, std::generic_category()).message(); }

void writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A signal may interrupt the write and a pipe may take only part of the text, so the loop
        // goes on from what was written. On another error the text is cut short, but the exit
        // status still tells the parent of the failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        written += static_cast<std::size_t>(n);
    }
}

std::string dropPrivileges() {
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups or gid. Called as root, setuid also replaces the saved uid, so the body cannot switch
    // back.
    if (setgroups(0, nullptr) != 0) return "setgroups(0) failed: " + errnoText();
    if (setgid(kNobodyGid) != 0) return "setgid(65534) failed: " + errnoText();
    if (setuid(kNobodyUid) != 0) return "setuid(65534) failed: " + errnoText();
    if (getuid() != kNobodyUid || geteuid() != kNobodyUid || getgid() != kNobodyGid ||
        getegid() != kNobodyGid)
        return "the ids did not change to 65534";
    return {};
}

// Runs in the child; what goes wrong is written to `reportFd` for the parent to show.
int runChild(const std::function<void()>& body, int reportFd) {
    if (std::string problem = dropPrivileges(); !problem.empty()) {
        writeAll(reportFd, "could not drop to nobody (the tests must run as root): " + problem);
        return 3;
    }
    // The child's own copy of the test result is never seen; collect the failures here instead, from
    // this thread and from any thread the body starts.
    ::testing::TestPartResultArray results;
    // Both reporters are needed: a reporter set for this thread before the fork, as
    // EXPECT_NONFATAL_FAILURE does, is inherited by the child and would otherwise take this
    // thread's failures ahead of the one for all threads.
    std::string thrown;
    {
        ::testing::ScopedFakeTestPartResultReporter allThreads(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        ::testing::ScopedFakeTestPartResultReporter thisThread(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        try {
            body();
        } catch (const std::exception& error) {
            thrown = std::string("the body threw: ") + error.what();
        } catch (...) {
            thrown = "the body threw something that is not a std::exception";
        }
    }
    std::string report;
    for (int i = 0; i < results.size(); ++i) {
        const auto& part = results.GetTestPartResult(i);
        if (!part.failed()) continue;
        report += std::string(part.file_name() ? part.file_name() : "?") + ":" +
                  std::to_string(part.line_number()) + ": " + part.message() + "\n";
    }
    if (!thrown.empty()) report += thrown + "\n";
    writeAll(reportFd, report);
    // Each failed part adds at least its file and line, so an empty report means that nothing
    // failed and nothing was thrown.
    return report.empty() ? 0 : 1;
}

std::string describe(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "stopped with wait status " + std::to_string(status);
}

}  // namespace

bool runAsNobody(const std::function<void()>& body, std::source_location caller) {
    int pipeFds[2];
    // With O_CLOEXEC a program started by the body does not inherit the write end, which would
    // keep the parent reading for as long as that program lived.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        ADD_FAILURE_AT(caller.file_name(), caller.line()) << "runAsNobody: pipe2 failed: " << errnoText();
        return false;
    }
    // Buffered output would otherwise be written twice, once by each process.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE_AT(caller.file_name(), caller.line()) << "runAsNobody: fork failed: " << errnoText();
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        int code = runChild(body, pipeFds[1]);
        // _exit skips the exit handlers and static destructors copied from the parent, and the
        // flushing of streams with them, so that is done by hand.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        _exit(code);
    }

    ::close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    // Reading comes before waitpid because a report larger than the pipe's buffer would block the
    // child while the parent waited for it. The end arrives once no process holds the write end,
    // which is why the parent closed its own copy first.
    for (;;) {
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            ADD_FAILURE_AT(caller.file_name(), caller.line())
                << "runAsNobody: waitpid failed: " << errnoText();
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    ADD_FAILURE_AT(caller.file_name(), caller.line())
        << "the part of the test run as nobody failed; its child " << describe(status)
        << (report.empty() ? std::string() : ":\n" + report);
    return false;
}

}  // namespace novra::test
