#include "platform/process/running_applications.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

TEST(RunningApplicationsTest, BundleOfAnExecutableIsTheAppFolderAboveContentsMacOS) {
    struct Case {
        const char* executable;
        std::optional<std::string> bundle;
    };
    const Case cases[] = {
        {"/Applications/Mail.app/Contents/MacOS/Mail", "/Applications/Mail.app"},
        {"/home/ana/Applications/My Editor.APP/Contents/MacOS/editor",
         "/home/ana/Applications/My Editor.APP"},
        {"/opt/Old.app/Contents/MacOS/old (deleted)", "/opt/Old.app"},
        {"/Applications/Mail.app/Contents/Frameworks/Helper.app/Contents/MacOS/helper",
         "/Applications/Mail.app/Contents/Frameworks/Helper.app"},
        {"/Tool.app/Contents/MacOS/tool", "/Tool.app"},
        {"/Applications/Tool.app/Contents/MacOS/bin/tool", std::nullopt},
        {"/Applications/Tool.app/Contents/Resources/tool", std::nullopt},
        {"/Applications/Tool.application/Contents/MacOS/tool", std::nullopt},
        {"/Applications/.app/Contents/MacOS/tool", std::nullopt},
        {"/Contents/MacOS/tool", std::nullopt},
        {"/Applications/Tool.app/Contents/MacOS/", std::nullopt},
        {"/usr/bin/bash", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(bundlePathOfExecutable(c.executable), c.bundle) << c.executable;
}

TEST(RunningApplicationsTest, ListsTheBundlesOfTheUsersProcesses) {
    test::TempDir proc;
    auto addProcess = [&](const std::string& pid, const char* uidLine, const char* exe) {
        fs::create_directories(proc / pid);
        if (uidLine)
            std::ofstream(proc / (pid + "/status")) << "Name:\tx\nUmask:\t0022\n" << uidLine << "\nGid:\t0\n";
        if (exe) fs::create_symlink(exe, proc / (pid + "/exe"));
    };
    addProcess("100", "Uid:\t1000\t1000\t1000\t1000", "/Applications/Mail.app/Contents/MacOS/Mail");
    addProcess("101", "Uid:\t1000\t1000\t1000\t1000",
               "/home/ana/Applications/Editor.app/Contents/MacOS/ed (deleted)");
    addProcess("102", "Uid:\t1001\t1001\t1001\t1001", "/Applications/Other.app/Contents/MacOS/other");
    addProcess("103", "Uid:\t1000\t1000\t1000\t1000", "/usr/bin/bash");
    addProcess("104", "Uid:\t1000\t1000\t1000\t1000", "/Applications/Mail.app/Contents/MacOS/Mail");
    addProcess("105", "Uid:\t1000\t1000\t1000\t1000", nullptr);
    addProcess("106", nullptr, "/Applications/NoStatus.app/Contents/MacOS/x");
    addProcess("107", "Uid:\tgarbage", "/Applications/Garbled.app/Contents/MacOS/x");
    addProcess("108", "Uid:\t10000\t1000\t1000\t1000", "/Applications/Setuid.app/Contents/MacOS/x");
    fs::create_directories(proc / "sys");
    fs::create_symlink("/Applications/NotAProcess.app/Contents/MacOS/x", proc / "sys/exe");
    fs::create_directory_symlink(proc / "100", proc / "self");

    EXPECT_EQ(runningApplicationBundlePaths(proc.path(), 1000),
              (std::set<std::string>{"/Applications/Mail.app", "/home/ana/Applications/Editor.app"}));
    EXPECT_EQ(runningApplicationBundlePaths(proc.path(), 1001),
              std::set<std::string>{"/Applications/Other.app"});
    EXPECT_TRUE(runningApplicationBundlePaths(proc / "missing", 1000).empty());
}

TEST(RunningApplicationsTest, ListsEachBundleProcessWithItsStartTime) {
    test::TempDir proc;
    auto addProcess = [&](const std::string& pid, const char* uid, const char* exe, const std::string& stat) {
        fs::create_directories(proc / pid);
        std::ofstream(proc / (pid + "/status")) << "Name:\tx\nUid:\t" << uid << "\t0\t0\t0\n";
        fs::create_symlink(exe, proc / (pid + "/exe"));
        if (!stat.empty()) std::ofstream(proc / (pid + "/stat")) << stat;
    };
    // Fields 3 (state) and 22 (start time); the name may hold blanks and parentheses.
    auto statLine = [](const std::string& pid, const char* name, char state, const char* start) {
        std::string line = pid + " (" + name + ") " + state;
        for (int field = 4; field < 22; ++field) line += " 0";
        return line + " " + start + " 4096 12\n";
    };
    addProcess("210", "1000", "/A/Mail.app/Contents/MacOS/Mail", statLine("210", "Mail", 'S', "900"));
    addProcess("205", "1000", "/A/Mail.app/Contents/MacOS/Mail",
               statLine("205", "Mail (helper) x", 'R', "450"));
    addProcess("211", "1000", "/A/Gone.app/Contents/MacOS/g", statLine("211", "g", 'Z', "10"));
    addProcess("212", "1000", "/A/Garbled.app/Contents/MacOS/g", "212 (g) S 1 2\n");
    addProcess("213", "1000", "/A/NoStat.app/Contents/MacOS/g", "");
    addProcess("214", "1000", "/usr/bin/bash", statLine("214", "bash", 'S', "5"));
    addProcess("215", "1001", "/A/Other.app/Contents/MacOS/o", statLine("215", "o", 'S', "5"));

    EXPECT_EQ(runningApplicationProcesses(proc.path(), 1000),
              (std::vector<RunningBundleProcess>{{205, "/A/Mail.app", 450}, {210, "/A/Mail.app", 900}}));
    EXPECT_TRUE(runningApplicationProcesses(proc / "missing", 1000).empty());
}

TEST(RunningApplicationsTest, TheReaderReadsANewProcessUnderAKnownPidAgain) {
    // Process 300 ran /A/Mail.app's program for user 1000 from tick 450; at the second listing it is:
    struct Case {
        const char* what;
        bool ended;
        bool newFolder;  // its process folder was made again: a reused pid
        const char* executable;
        const char* uid;
        const char* startTicks;
        std::vector<RunningBundleProcess> listed;
    };
    const Case cases[] = {
        {"unchanged",
         false,
         false,
         "/A/Mail.app/Contents/MacOS/Mail",
         "1000",
         "450",
         {{300, "/A/Mail.app", 450}}},
        {"gone", true, false, "", "", "", {}},
        {"another user's Mail", false, true, "/A/Mail.app/Contents/MacOS/Mail", "1001", "900", {}},
        {"another bundle's program",
         false,
         true,
         "/A/Notes.app/Contents/MacOS/n",
         "1000",
         "900",
         {{300, "/A/Notes.app", 900}}},
        {"Mail again, started later",
         false,
         true,
         "/A/Mail.app/Contents/MacOS/Mail",
         "1000",
         "900",
         {{300, "/A/Mail.app", 900}}},
        {"a program from no bundle", false, false, "/usr/bin/bash", "1000", "450", {}},
        {"the same process running another bundle's program",
         false,
         false,
         "/A/Notes.app/Contents/MacOS/n",
         "1001",
         "450",
         {}},
    };
    for (const Case& c : cases) {
        test::TempDir proc;
        auto writeProcess = [&](const char* exe, const char* uid, const char* start) {
            fs::create_directories(proc / "300");
            std::ofstream(proc / "300/status") << "Name:\tx\nUid:\t" << uid << "\t0\t0\t0\n";
            std::string stat = std::string("300 (x) S");
            for (int field = 4; field < 22; ++field) stat += " 0";
            std::ofstream(proc / "300/stat") << stat << " " << start << " 0\n";
            fs::remove(proc / "300/exe");
            fs::create_symlink(exe, proc / "300/exe");
        };
        writeProcess("/A/Mail.app/Contents/MacOS/Mail", "1000", "450");
        RunningApplicationReader reader(proc.path());
        ASSERT_EQ(reader.read(1000), (std::vector<RunningBundleProcess>{{300, "/A/Mail.app", 450}}))
            << c.what;

        if (c.ended || c.newFolder) fs::rename(proc / "300", proc / "ended");
        if (!c.ended) writeProcess(c.executable, c.uid, c.startTicks);
        EXPECT_EQ(reader.read(1000), c.listed) << c.what;
        EXPECT_EQ(reader.read(1000), runningApplicationProcesses(proc.path(), 1000)) << c.what;
    }
}

TEST(RunningApplicationsTest, FindsARealProcessStartedFromABundle) {
    test::TempDir dir;
    std::string bundle = dir / "Sleeper.app";
    fs::create_directories(bundle + "/Contents/MacOS");
    fs::copy_file("/bin/sleep", bundle + "/Contents/MacOS/sleeper");
    fs::permissions(bundle + "/Contents/MacOS/sleeper", fs::perms::owner_all);
    std::string executable = bundle + "/Contents/MacOS/sleeper";
    char* argv[] = {executable.data(), const_cast<char*>("30"), nullptr};
    char* envp[] = {nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv, envp), 0);

    std::set<std::string> bundles = runningApplicationBundlePaths();

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(bundles.count(bundle), 1u);
}

}  // namespace
}  // namespace novra
