/*
 * Runs a real process from a program in a temporary home and checks what
 * runningBundleIdentifiers() reports while it lives and once it has ended. HOME and the XDG data
 * variables are set to the fixture's folders for the whole test, because both calls depend on
 * them.
 */
#include "app/core/removal/running_bundle_identifiers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/desktop_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

TEST(RunningBundleIdentifiersTest, NamesTheApplicationWhoseEntryNamesTheRunningProgram) {
    test::TempDir dir;
    test::DesktopFixture desktop(dir.path());
    test::ScopedEnvironment home{"HOME", desktop.home()};
    test::ScopedEnvironment dataHome{"XDG_DATA_HOME", desktop.dataHome()};
    test::ScopedEnvironment dataDirs{"XDG_DATA_DIRS", desktop.systemData()};
    const std::string executable = desktop.home() + "/.local/opt/sleeper/sleeper";
    fs::create_directories(fs::path(executable).parent_path());
    // A private copy gives the child a program path that no other sleep on the machine shares.
    fs::copy_file("/bin/sleep", executable);
    fs::permissions(executable, fs::perms::owner_all);
    desktop.userEntry("org.example.Sleeper.desktop",
                      test::DesktopFixture::entryText("Sleeper", executable + " 30"));
    desktop.userEntry("org.example.Idle.desktop", test::DesktopFixture::entryText("Idle", "/bin/false"));

    char* argv[] = {const_cast<char*>(executable.c_str()), const_cast<char*>("30"), nullptr};
    char* envp[] = {nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself; on failure the test ends here, with no child to
    // kill or reap.
    ASSERT_EQ(::posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv, envp), 0);

    const std::set<std::string> identifiers = runningBundleIdentifiers();

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The identifier is the entry's file name without its suffix: org.example.Sleeper.desktop
    // gives org.example.Sleeper.
    EXPECT_EQ(identifiers.count("org.example.Sleeper"), 1u);
    EXPECT_EQ(identifiers.count("org.example.Idle"), 0u);
    // waitpid has reaped the child, so not even a zombie remains for this second call.
    EXPECT_EQ(runningBundleIdentifiers().count("org.example.Sleeper"), 0u) << "it has ended";
}

}  // namespace
}  // namespace novra
