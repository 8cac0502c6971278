/*
 * A fake process table drives the identifier rules, the identity checks and the signals sent, so
 * those tests touch no real process. The last test forks a real child under another user and
 * checks that root leaves it alone; it is skipped without root.
 */
#include "app/features/monitoring/model/process_terminator.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/features/monitoring/model/monitoring_test_support.h"
#include "platform/sysinfo/process_cpu_time.h"
#include "platform/sysinfo/sysinfo_files.h"
#include "tests/support/run_as_nobody.h"

namespace novra {
namespace {

using test::FakeProcessTable;

TEST(ProcessTerminatorTest, ClassifiesByIdentifierAndActivation) {
    const ProcessTerminator terminator("novra", std::make_shared<FakeProcessTable>());
    struct Case {
        std::optional<std::string> applicationId;
        bool isRegular;
        QuitVerdict expected;
    };
    // The identifiers cover a match in other letter case, an agent's exact identifier and one
    // below it. The player's identifier starts with the same letters as an agent's but differs
    // within the label, so a plain character prefix match would wrongly catch it. The program's
    // own identifier with isRegular false shows that regularity is tested first.
    const Case cases[] = {
        {"NOVRA", true, QuitVerdict::ownApp},
        {"com.apple.finder", true, QuitVerdict::protectedApp},
        {"com.crowdstrike", true, QuitVerdict::securityAgent},
        {"com.jamf.agent", true, QuitVerdict::securityAgent},
        {"com.jamfish.player", true, QuitVerdict::allowed},
        {"org.example.Editor", false, QuitVerdict::notRegularApp},
        {"novra", false, QuitVerdict::notRegularApp},
        {std::nullopt, true, QuitVerdict::allowed},
        {"", true, QuitVerdict::allowed},
        {"org.example.Editor", true, QuitVerdict::allowed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminator.classify(c.applicationId, c.isRegular), c.expected)
            << c.applicationId.value_or("(none)");
    // Without an identifier of its own the terminator has nothing to compare, so the same name is
    // allowed.
    EXPECT_EQ(ProcessTerminator(std::nullopt, std::make_shared<FakeProcessTable>()).classify("novra", true),
              QuitVerdict::allowed);
}

TEST(ProcessTerminatorTest, SendsOneSignalOnlyToTheUsersProcessTheListShowed) {
    auto table = std::make_shared<FakeProcessTable>();
    table->setOwnPid(10);
    table->add(10, {.executablePath = "/usr/bin/novra", .startTicks = 100});
    table->add(20, {.executablePath = "/opt/editor/editor", .startTicks = 450});
    // This entry and the next differ from 20 in their owner alone, so the owner is what turns them
    // away. The one with uid 0 shows that the administrator's processes are refused as well.
    table->add(21, {.executablePath = "/opt/editor/editor", .uid = 65534, .startTicks = 450});
    table->add(22, {.executablePath = "/opt/editor/editor", .uid = 0, .startTicks = 450});
    table->add(25, {.executablePath = "/opt/editor/editor", .ended = true, .startTicks = 450});
    // Passes the identity and identifier checks, so the failure can come only from sending the
    // signal.
    table->add(27,
               {.executablePath = "/opt/editor/editor", .answer = SignalOutcome::refused, .startTicks = 450});
    const ProcessTerminator terminator("novra", table);
    using Kind = QuitResult::Kind;
    struct Case {
        const char* what;
        pid_t pid;
        std::uint64_t startTicks;
        std::string applicationId;
        bool force;
        QuitResult expected;
        int signal;  // 0: none may be sent
    };
    // Pid 20 appears with start time 450 and with 451: one tick of difference is enough to treat
    // it as another process. Its own-entry and system application cases pass the identity check
    // and are stopped by the identifier.
    const Case cases[] = {
        {"polite quit", 20, 450, "org.example.Editor", false, {Kind::quitRequested}, SIGTERM},
        {"force quit", 20, 450, "org.example.Editor", true, {Kind::forceQuitRequested}, SIGKILL},
        {"this process, whatever it is listed as", 10, 100, "org.example.Other", false,
         QuitResult::blocked(QuitVerdict::ownApp), 0},
        {"Novra's own entry", 20, 450, "novra", true, QuitResult::blocked(QuitVerdict::ownApp), 0},
        {"gone", 99, 450, "org.example.Editor", false, {Kind::notRunning}, 0},
        {"zombie", 25, 450, "org.example.Editor", false, {Kind::notRunning}, 0},
        {"the pid now another process's", 20, 451, "org.example.Editor", true, {Kind::notRunning}, 0},
        {"another user's process", 21, 450, "org.example.Editor", true, {Kind::notRunning}, 0},
        {"the administrator's process", 22, 450, "org.example.Editor", false, {Kind::notRunning}, 0},
        {"a system application", 20, 450, "com.apple.finder", true,
         QuitResult::blocked(QuitVerdict::protectedApp), 0},
        {"the signal is refused", 27, 450, "org.example.Editor", false, {Kind::failed}, 0},
    };
    for (const Case& c : cases) {
        // The table gathers signals across the cases, so each one compares with the count taken
        // just before its call.
        const std::size_t before = table->sentSignals().size();
        EXPECT_EQ(terminator.terminate(c.pid, c.startTicks, c.applicationId, c.force), c.expected) << c.what;
        if (c.signal == 0) {
            EXPECT_EQ(table->sentSignals().size(), before) << c.what;
        } else {
            // Stops here when nothing was sent, so that back() is not called on an empty list.
            ASSERT_EQ(table->sentSignals().size(), before + 1) << c.what;
            EXPECT_EQ(table->sentSignals().back(), std::make_pair(c.pid, c.signal)) << c.what;
        }
    }
}

TEST(ProcessTerminatorTest, StillRunningFollowsTheSameIdentity) {
    auto table = std::make_shared<FakeProcessTable>();
    table->add(20, {.executablePath = "/opt/editor/editor", .startTicks = 450});
    const ProcessTerminator terminator(std::nullopt, table);
    EXPECT_TRUE(terminator.isStillRunning(20, 450));
    EXPECT_FALSE(terminator.isStillRunning(20, 900));
    // The pid now belongs to a process with a later start time, so asking with the old one must
    // fail.
    table->add(20, {.executablePath = "/opt/editor/editor", .startTicks = 900});
    EXPECT_FALSE(terminator.isStillRunning(20, 450));
    // The start time matches again, which leaves the owner as the sole reason for the refusal.
    table->add(20, {.executablePath = "/opt/editor/editor", .uid = 65534, .startTicks = 450});
    EXPECT_FALSE(terminator.isStillRunning(20, 450));
    table->remove(20);
    EXPECT_FALSE(terminator.isStillRunning(20, 450));
}

// Run by root, Novra still never signals another user's process, even one it is given by pid.
TEST(ProcessTerminatorTest, RootNeverEndsAnotherUsersProcess) {
    // Changing a child's user takes root's rights, so an ordinary run cannot set up this case.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid() the child no longer has the right to
        // change it. The child leaves with _exit() on failure, so it does not run the exit
        // handlers and buffered output copied from the test process.
        if (::setgid(test::kNobodyGid) != 0 || ::setuid(test::kNobodyUid) != 0) ::_exit(3);
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(4);
    }
    const std::string folder = "/proc/" + std::to_string(child);
    // 0 means that the child has not yet been seen under its new user.
    std::uint64_t startTicks = 0;
    // Waits up to about 2 seconds, 200 tries of 10 ms. Until setuid() has run, the child still
    // belongs to root, and terminate() would rightly accept it as the user's own process.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto stat = sysinfo::readFirstLine(folder + "/stat");
        const auto statistics = stat ? parseProcessStatistics(*stat) : std::nullopt;
        const auto facts = SystemProcessTable().pin(child);
        const auto pinned = facts ? facts->facts() : std::nullopt;
        if (statistics && pinned && pinned->uid == test::kNobodyUid) {
            // The real start time is needed: with a wrong one terminate() would also answer
            // notRunning, and the owner check would go untested.
            startTicks = statistics->startTicks;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(startTicks, 0u) << "the child never ran as nobody";

    const ProcessTerminator terminator("novra", std::make_shared<const SystemProcessTable>());
    EXPECT_EQ(terminator.terminate(child, startTicks, "org.example.Sleeper", true).kind,
              QuitResult::Kind::notRunning);
    EXPECT_FALSE(terminator.isStillRunning(child, startTicks));
    // Gives a signal sent by mistake time to end the child before it is looked at.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    // With WNOHANG, 0 means that the child exists and has not changed state; its pid would mean
    // that it ended.
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the process of nobody was ended";

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace novra
