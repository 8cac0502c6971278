/*
 * Runs ToolRunner against a real child process, a fake tool that writes down how it was started,
 * and checks both the runner's answer and that record. Each run passes the record's path as the
 * tool's first argument; the tests then read the record back for the arguments, environment and
 * pid. The tool is a direct child of the test process, so waitid can tell whether the runner has
 * reaped it. The time-out tests pair a 1 s deadline with a chosen grace period, so that the route
 * under test is the one that ends the tool.
 */
#include "helper/tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>

#include "helper/testing/fake_tool_records.h"
#include "shared/privileged/privileged_messages.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using test::fakeToolRuns;

const std::string kFakeTool = NOVRA_FAKE_TOOL;

// Whether `pid` is a child of this process that nobody has reaped yet (running or a zombie).
bool isUnreapedChild(pid_t pid) {
    siginfo_t info{};
    // WNOHANG makes the call return 0 for a child that is still running, and WNOWAIT leaves a
    // zombie in place, so probing never takes the exit status away from the runner.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Whether `pid` is no child of this process any more: it was reaped.
bool wasReaped(pid_t pid) {
    siginfo_t info{};
    // ECHILD is checked too, because waitid also returns -1 for errors that say nothing about the
    // child.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 &&
           errno == ECHILD;
}

class ToolRunnerTest : public ::testing::Test {
protected:
    std::string record() const { return dir_ / "record.jsonl"; }
    // Puts the record path in front, so fake({"exit", "3"}) starts the tool with the record path,
    // "exit" and "3".
    ToolCommand fake(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), record());
        return {kFakeTool, std::move(arguments)};
    }

    test::TempDir dir_;
};

TEST_F(ToolRunnerTest, RunsAToolWithItsFixedArgumentsEnvironmentFolderAndStreams) {
    // This variable and the open descriptor below are planted in the parent before the run, so a
    // leak into the child would show up in its record.
    test::ScopedEnvironment leak("NOVRA_FROM_THE_DAEMON", "1");
    const int stray = ::open("/dev/null", O_RDONLY);  // not close-on-exec, as systemd's socket is
    ASSERT_GE(stray, 0);
    ToolRunner runner({kFakeTool}, {});

    EXPECT_EQ(runner.run(fake({"exit", "0"}), "feito"), (MaintenanceResult{true, "feito"}));
    ::close(stray);

    const auto runs = fakeToolRuns(record());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["argv"], nlohmann::json({kFakeTool, record(), "exit", "0"}));
    EXPECT_EQ(runs[0]["env"],
              nlohmann::json({"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"}));
    EXPECT_EQ(runs[0]["cwd"], "/");
    EXPECT_EQ(runs[0]["stdioOnDevNull"], true);
    EXPECT_EQ(runs[0]["inheritedDescriptors"], 0);
}

TEST_F(ToolRunnerTest, AnswersEveryFailureWithItsSentence) {
    const std::string missing = dir_ / "missing-tool";
    const std::string folder = dir_ / "folder";
    const std::string notExecutable = dir_ / "not-executable";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::ofstream(notExecutable) << "#!/bin/true\n";
    // With no execute bit for anyone, starting the file fails with EACCES even for root.
    ASSERT_EQ(::chmod(notExecutable.c_str(), 0644), 0);

    struct Case {
        const char* name;
        ToolCommand command;
        bool allowed;
        std::string message;
    };
    const Case cases[] = {
        {"not on the allow-list", fake({"exit", "0"}), false, "executável não permitido"},
        {"nothing at the path", {missing, {}}, true, "ferramenta do sistema não encontrada: " + missing},
        {"a folder", {folder, {}}, true, "ferramenta do sistema não encontrada: " + folder},
        {"cannot be started",
         {notExecutable, {}},
         true,
         "não foi possível executar: " + std::string(std::strerror(EACCES))},
        {"non-zero status", fake({"exit", "3"}), true, "a ferramenta terminou com código 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list holds just the case's own executable, so an allowed case gets past the list
        // check and fails at a later step.
        ToolRunner runner(c.allowed ? std::set<std::string>{c.command.executable} : std::set<std::string>{},
                          {});
        EXPECT_EQ(runner.run(c.command, "feito"), (MaintenanceResult{false, c.message}));
    }
    // Only the tool that was allowed and present ran.
    EXPECT_EQ(fakeToolRuns(record()).size(), 1u);
}

TEST_F(ToolRunnerTest, AToolPastItsDeadlineIsAnsweredAtOnceWhileItStillRuns) {
    // Held by pointer so the test can destroy the runner midway. The tool ignores SIGTERM and the
    // grace is an hour, so it must still be alive when the answer arrives.
    auto runner = std::make_unique<ToolRunner>(std::set<std::string>{kFakeTool},
                                               ToolRunner::Limits{.deadline = 1s, .terminationGrace = 1h});

    EXPECT_EQ(runner->run(fake({"ignore-term"}), "feito"),
              (MaintenanceResult{false, "a ferramenta não terminou em 1 s e foi interrompida"}));

    const auto runs = fakeToolRuns(record());
    ASSERT_EQ(runs.size(), 1u);
    const pid_t pid = runs[0]["pid"].get<pid_t>();
    EXPECT_TRUE(isUnreapedChild(pid)) << "the answer waited for the tool";
    runner.reset();  // a daemon going away kills what it still stops
    EXPECT_TRUE(wasReaped(pid));
}

TEST_F(ToolRunnerTest, ATimedOutToolIsTerminatedOrKilledAndAlwaysReaped) {
    struct Case {
        const char* mode;
        std::chrono::milliseconds
            grace;  // the one that ends on SIGTERM would hold the test an hour otherwise
    };
    for (const Case& c : {Case{"sleep", 1h}, Case{"ignore-term", 200ms}}) {
        SCOPED_TRACE(c.mode);
        ::unlink(record().c_str());
        ToolRunner runner({kFakeTool}, {.deadline = 1s, .terminationGrace = c.grace});
        EXPECT_FALSE(runner.run(fake({c.mode}), "feito").success);
        // Reaping happens on another thread after run() has answered; without this wait the pid
        // check below would race with it.
        runner.waitForStoppedTools();
        const auto runs = fakeToolRuns(record());
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(wasReaped(runs[0]["pid"].get<pid_t>()));
    }
}

TEST_F(ToolRunnerTest, ATimedOutToolIsKilledAndReapedAtOnceWhenNoThreadCanWaitForIt) {
    // The starter throws as std::thread does when it cannot start a thread. The tool is then
    // reaped before run() returns, so the pid is checked without waitForStoppedTools().
    ToolRunner runner({kFakeTool}, {.deadline = 1s, .terminationGrace = 1h},
                      [](std::function<void()>) -> std::thread {
                          throw std::system_error(EAGAIN, std::generic_category(), "no thread");
                      });

    EXPECT_EQ(runner.run(fake({"ignore-term"}), "feito"),
              (MaintenanceResult{false, "a ferramenta não terminou em 1 s e foi interrompida"}));
    const auto runs = fakeToolRuns(record());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(wasReaped(runs[0]["pid"].get<pid_t>()));
}

}  // namespace
}  // namespace novra
