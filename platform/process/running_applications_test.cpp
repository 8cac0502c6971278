/*
 * Checks the text parsers with tables of literal input, and the listing with process folders
 * written below a temporary folder. The parser tables put broken texts beside good ones, since
 * both must give a defined result. The test of the reader changes its folder between two listings
 * of the same reader and compares the second with a fresh listing. The last test looks for a real
 * child in the system's own /proc.
 */
#include "platform/process/running_applications.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/proc_fixture.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;
using test::FixtureProcess;

TEST(RunningApplicationsTest, TheUnitOfACgroupIsItsDeepestApplicationUnit) {
    struct Case {
        const char* cgroup;
        const char* unit;
    };
    const Case cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.example.Editor-4242.scope\n",
         "app-gnome-org.example.Editor-4242.scope"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.example.Mail@autostart.service",
         "app-org.example.Mail@autostart.service"},
        // The unit's own sub-groups (a browser's) name it above them.
        {"0::/user.slice/u/app.slice/app-flatpak-org.example.Web-77.scope/tabs\n",
         "app-flatpak-org.example.Web-77.scope"},
        // The older hierarchies: the systemd line names it.
        {"12:cpu:/\n1:name=systemd:/user.slice/app.slice/app-kde-org.example.Term-9.scope\n",
         "app-kde-org.example.Term-9.scope"},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", ""},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/dbus.service\n", ""},
        {"0::/init.scope\n", ""},
        {"", ""},
        {"0::", ""},
    };
    // The streamed text tells which row failed, as all rows share this one check.
    for (const Case& c : cases) EXPECT_EQ(applicationUnitOfCgroup(c.cgroup), c.unit) << c.cgroup;
}

// The order of the ids is part of what is checked. "app-gnome-gimp-5.scope" loses "app-", ".scope"
// and "-5"; the remaining "gnome-gimp" gives "gimp" first and the whole second.
TEST(RunningApplicationsTest, AUnitNameGivesTheApplicationIdsItCanStandFor) {
    using Ids = std::vector<std::string>;
    struct Case {
        const char* unit;
        Ids ids;
    };
    // In the second row "@" ends the id, whatever follows it; after a dash, the six digits of
    // "3c1e7a" would be too few for a random end. A doubled backslash in these literals is a
    // single one in the unit name.
    const Case cases[] = {
        {"app-gnome-org.example.Editor-4242.scope", Ids{"org.example.Editor", "gnome-org.example.Editor"}},
        {"app-org.example.Editor@3c1e7a.service", Ids{"org.example.Editor"}},
        {"app-org.example.Editor-4242.scope", Ids{"org.example.Editor"}},
        {"app-kde-org.example.Term-0a1b2c3d4e.scope", Ids{"org.example.Term", "kde-org.example.Term"}},
        // The id's own dashes are escaped.
        {"app-gnome-org.example.Term\\x2dPreferences-12.scope",
         Ids{"org.example.Term-Preferences", "gnome-org.example.Term-Preferences"}},
        {"app-flatpak-org.example.Web-77.scope", Ids{"org.example.Web"}},
        {"app-firefox-99.scope", Ids{"firefox"}},
        {"app-gnome-gimp-5.scope", Ids{"gimp", "gnome-gimp"}},
        // Broken escapes, other characters and other units give nothing of them.
        {"app-gnome-org.example.Bad\\x2-1.scope", Ids{}},
        {"app-gnome-org.example.Null\\x00-1.scope", Ids{}},
        {"app-gnome-a/b-1.scope", Ids{}},
        {"app-.scope", Ids{}},
        {"app-gnome-org.example.Editor-4242.slice", Ids{}},
        {"session-2.scope", Ids{}},
        {"", Ids{}},
    };
    for (const Case& c : cases) EXPECT_EQ(applicationIdsOfUnit(c.unit), c.ids) << c.unit;
}

// A bad instance costs only the instance, a bad application id the whole sandbox: "12; rm" is not
// all digits and is left out, while "../../etc" gives no result.
TEST(RunningApplicationsTest, ASandboxsInformationNamesItsApplicationAndInstance) {
    struct Case {
        const char* text;
        std::optional<FlatpakSandbox> sandbox;
    };
    // The second row has carriage returns and spaces around its equals sign, which are trimmed. In
    // the row with "[Application" the bracket is not closed, so the name below it belongs to no
    // group.
    const Case cases[] = {
        {"[Application]\nname=org.example.Web\nruntime=runtime/org.example.Platform/x86_64/1\n\n"
         "[Instance]\ninstance-id=3712054233\nbranch=stable\n",
         FlatpakSandbox{"org.example.Web", "3712054233"}},
        {"[Application]\r\nname = org.example.Web \r\n", FlatpakSandbox{"org.example.Web", ""}},
        {"[Instance]\nname=org.example.Web\n", std::nullopt},
        {"[Application]\nname=../../etc\n", std::nullopt},
        {"[Application]\nname=\n", std::nullopt},
        {"[Application\nname=org.example.Web\n", std::nullopt},
        {"[Application]\nname=org.example.Web\n[Instance]\ninstance-id=12; rm\n",
         FlatpakSandbox{"org.example.Web", ""}},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseFlatpakInfo(c.text), c.sandbox) << c.text;
}

// Processes 100 to 102 are the ones expected for user 1000. The rest drop out for different
// reasons: 103 has another user, 104 is a zombie, 105 has no executable, 106 has a garbled user
// line and "sys" is not a number.
TEST(RunningApplicationsTest, ListsTheUsersProcessesWithTheirUnitsAndSandboxes) {
    test::TempDir root;
    const std::string proc = root / "proc";
    const std::string scope = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    test::writeUserProcess(root.path(), {.pid = 100,
                                         .parent = 1,
                                         .uid = 1000,
                                         .executable = "/home/ana/.local/opt/editor/editor",
                                         .startTicks = 900,
                                         .cgroup = scope + "app-gnome-org.example.Editor-4242.scope\n"});
    // Covers the deleted mark, which must be gone from the expected path, and a process whose unit
    // and sandbox both name an application.
    test::writeUserProcess(root.path(), {.pid = 101,
                                         .parent = 100,
                                         .uid = 1000,
                                         .executable = "/app/bin/web (deleted)",
                                         .startTicks = 950,
                                         .cgroup = scope + "app-flatpak-org.example.Web-77.scope\n",
                                         .flatpakInfo = "[Application]\nname=org.example.Web\n"
                                                        "[Instance]\ninstance-id=55\n"});
    test::writeUserProcess(root.path(),
                           {.pid = 102, .parent = 1, .uid = 1000, .executable = "/usr/bin/bash"});
    test::writeUserProcess(root.path(), {.pid = 103, .uid = 1001, .executable = "/usr/bin/other"});
    test::writeUserProcess(root.path(),
                           {.pid = 104, .uid = 1000, .executable = "/usr/bin/gone", .state = 'Z'});
    test::writeUserProcess(root.path(), {.pid = 105, .uid = 1000, .executable = ""});  // a kernel thread
    test::writeKernelFile(root.path(), "proc/106/status", "Name:\tx\nUid:\tgarbage\n");
    // With this link in place the listing gets as far as the status text, so it is the user line
    // that drops the process.
    fs::create_symlink("/usr/bin/x", proc + "/106/exe");
    fs::create_directories(proc + "/sys");
    // Gives the folder an executable like a process has, so that its name alone keeps it out.
    fs::create_symlink("/usr/bin/x", proc + "/sys/exe");

    // Process 102 is written without start ticks; the 4242 expected for it is what the fixture
    // fills in.
    const std::vector<UserProcess> expected = {
        {100, 1, 900, "/home/ana/.local/opt/editor/editor", "app-gnome-org.example.Editor-4242.scope", "",
         ""},
        {101, 100, 950, "/app/bin/web", "app-flatpak-org.example.Web-77.scope", "org.example.Web", "55"},
        {102, 1, 4242, "/usr/bin/bash", "", "", ""},
    };
    EXPECT_EQ(userProcesses(proc, 1000), expected);
    // The size is asserted first because front() on an empty vector is undefined.
    ASSERT_EQ(userProcesses(proc, 1001).size(), 1u);
    EXPECT_EQ(userProcesses(proc, 1001).front().executable, "/usr/bin/other");
    EXPECT_TRUE(userProcesses(root / "missing", 1000).empty());
}

TEST(RunningApplicationsTest, TheReaderReadsANewProcessUnderAKnownPidAgain) {
    // Process 300 ran the editor for user 1000 from tick 450 in the editor's unit; at the second listing:
    const test::FixtureProcess first{.pid = 300,
                                     .uid = 1000,
                                     .executable = "/opt/editor/editor",
                                     .startTicks = 450,
                                     .cgroup = "0::/app.slice/app-org.example.Editor-1.scope\n"};
    struct Case {
        const char* what;
        bool ended;
        bool newFolder;  // its process folder was made again: a reused pid
        // What the second listing finds; it is not written when the process has ended.
        test::FixtureProcess now;
        std::vector<pid_t> listed;
        std::uint64_t startTicks;  // of the one listed
    };
    // Where a new folder holds the same executable, pid and path match the kept entry, and only
    // the folder's inode number shows that the process is another. In the last row the folder
    // stays and only the executable differs.
    const Case cases[] = {
        {"unchanged", false, false, first, {300}, 450},
        {"gone", true, false, first, {}, 0},
        {"another user's process",
         false,
         true,
         test::FixtureProcess{.pid = 300, .uid = 1001, .executable = "/opt/editor/editor", .startTicks = 900},
         {},
         0},
        {"the editor again, started later",
         false,
         true,
         test::FixtureProcess{.pid = 300, .uid = 1000, .executable = "/opt/editor/editor", .startTicks = 900},
         {300},
         900},
        {"another program in the same process",
         false,
         false,
         test::FixtureProcess{.pid = 300, .uid = 1000, .executable = "/usr/bin/mail", .startTicks = 450},
         {300},
         450},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        const std::string proc = root / "proc";
        test::writeUserProcess(root.path(), first);
        UserProcessReader reader(proc);
        // Fills the reader's kept entries; without this listing the next one would have nothing to
        // reuse.
        ASSERT_EQ(reader.read(1000).size(), 1u) << c.what;

        // Moved aside and not deleted: the old folder keeps its inode number, so the new one
        // cannot be given the same. The name "ended" is not a number, so the listing passes over
        // it.
        if (c.ended || c.newFolder) fs::rename(proc + "/300", proc + "/ended");
        if (!c.ended) test::writeUserProcess(root.path(), c.now);
        const std::vector<UserProcess> listed = reader.read(1000);
        std::vector<pid_t> pids;
        for (const UserProcess& process : listed) pids.push_back(process.pid);
        EXPECT_EQ(pids, c.listed) << c.what;
        if (!listed.empty()) {
            EXPECT_EQ(listed.front().startTicks, c.startTicks) << c.what;
            EXPECT_EQ(listed.front().executable, c.now.executable) << c.what;
        }
        // A fresh reader has nothing kept, so this shows that a reused entry holds the same as a
        // full reading.
        EXPECT_EQ(listed, userProcesses(proc, 1000)) << c.what;
    }
}

// The child is listed while it runs, but checked only after it is killed and reaped, so a failed
// check does not leave it behind.
TEST(RunningApplicationsTest, FindsARealProcessOfThisUser) {
    test::TempDir dir;
    const std::string executable = dir / "sleeper";
    fs::copy_file("/bin/sleep", executable);
    fs::permissions(executable, fs::perms::owner_all);
    char* argv[] = {const_cast<char*>(executable.c_str()), const_cast<char*>("30"), nullptr};
    char* envp[] = {nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv, envp), 0);

    const std::vector<UserProcess> processes = userProcesses("/proc", ::getuid());

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The user's other processes come and go on a real system, so only the child is looked for.
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [&](const UserProcess& process) { return process.pid == child; });
    ASSERT_NE(found, processes.end());
    EXPECT_EQ(found->executable, executable);
    EXPECT_EQ(found->parent, ::getpid());
}

}  // namespace
}  // namespace novra
