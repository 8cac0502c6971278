/*
 * Feeds hand-made process tables and a map-backed lookup to the matching and compares the rows
 * that come back, without reading the machine's processes. The last test takes the live path
 * instead: it writes desktop entries into a temporary home, starts a real program there and looks
 * for its id in the list read from /proc. Its environment has to be set before the list is asked
 * for, since the index is built anew at each such call.
 */
#include "app/core/apps/running_application_ids.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/support/desktop_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// Applications by identifier and by the program their entries name.
class FakeLookup : public ApplicationLookup {
public:
    // Without a program the application can be found by its id alone, as kWeb and kGimp are below,
    // so a row for either shows that the sandbox or the unit named it.
    void add(const KnownApplication& application, const std::string& program = {}) {
        byId_[application.id] = application;
        if (!program.empty()) byProgram_[program] = application;
    }
    std::optional<KnownApplication> withIdentifier(std::string_view id) const override {
        const auto found = byId_.find(std::string(id));
        if (found == byId_.end()) return std::nullopt;
        return found->second;
    }
    std::optional<KnownApplication> runningProgram(std::string_view path) const override {
        const auto found = byProgram_.find(std::string(path));
        if (found == byProgram_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, KnownApplication> byId_;
    std::map<std::string, KnownApplication> byProgram_;
};

const KnownApplication kEditor{"org.example.Editor", "Editor", "org.example.Editor"};
const KnownApplication kWeb{"org.example.Web", "Web", "/var/lib/flatpak/web.png"};
const KnownApplication kTool{"tool", "Tool", "tool"};
const KnownApplication kTerminal{"org.example.Terminal", "Terminal", ""};
const KnownApplication kGimp{"gimp", "Image Editor", "gimp"};

// The last three stay empty for a process with neither unit nor sandbox, which leaves the match to
// its executable.
UserProcess process(pid_t pid, pid_t parent, std::uint64_t start, std::string executable,
                    std::string unit = {}, std::string flatpak = {}, std::string instance = {}) {
    return {
        pid, parent, start, std::move(executable), std::move(unit), std::move(flatpak), std::move(instance)};
}

TEST(RunningApplicationIdsTest, EachRunningInstanceIsOneRowStandingForItsFirstProcess) {
    FakeLookup lookup;
    lookup.add(kEditor, "/usr/bin/editor");
    lookup.add(kWeb);
    lookup.add(kTool, "/home/ana/.local/opt/tool/tool");
    lookup.add(kTerminal, "/usr/bin/terminal");
    lookup.add(kGimp);
    const std::string editorUnit = "app-gnome-org.example.Editor-4242.scope";
    const std::vector<UserProcess> processes = {
        // Two windows of one launch share the unit: the older process stands for them.
        process(100, 1, 500, "/usr/bin/editor-helper", editorUnit),
        process(101, 1, 400, "/usr/bin/editor", editorUnit),
        // A second launch of the editor.
        process(150, 1, 900, "/usr/bin/editor", "app-gnome-org.example.Editor-5000.scope"),
        // A Flatpak: its sandbox names it, whatever runs inside.
        process(200, 1, 600, "/usr/bin/bwrap", "app-flatpak-org.example.Web-77.scope", "org.example.Web",
                "9"),
        process(201, 200, 601, "/app/lib/web/web", "app-flatpak-org.example.Web-77.scope", "org.example.Web",
                "9"),
        // Started from an entry without a unit: its program; a child of the same program is part of it.
        process(300, 1, 700, "/home/ana/.local/opt/tool/tool"),
        process(301, 300, 701, "/home/ana/.local/opt/tool/tool"),
        process(310, 1, 710, "/home/ana/.local/opt/tool/tool"),
        // The tool started in the terminal: the terminal's unit decides.
        process(400, 1, 800, "/usr/bin/terminal", "app-gnome-org.example.Terminal-12.scope"),
        process(401, 400, 801, "/home/ana/.local/opt/tool/tool", "app-gnome-org.example.Terminal-12.scope"),
        // A unit of no known application falls back to the program.
        process(500, 1, 900, "/usr/bin/editor", "app-gnome-unknown\\x2dthing-3.scope"),
        // A launcher that did not escape the id's dashes.
        process(600, 1, 950, "/usr/bin/gimp-2.10", "app-gnome-gimp-17.scope"),
        // Plain processes belong to no application.
        process(700, 1, 100, "/usr/bin/bash"),
        process(701, 1, 100, "/usr/bin/sleep", "session-2.scope"),
    };
    // Fourteen processes give eight rows in pid order. Pid 101 stands for the first editor unit
    // because its start, 400, is before 500, although its pid is the higher one. Pid 201 joins 200
    // through the shared sandbox, 301 climbs to its parent 300, 401 stays in the terminal's unit,
    // and 700 and 701 match nothing.
    const std::vector<RunningApplicationInstance> expected = {
        {kEditor, 101, 400}, {kEditor, 150, 900},   {kWeb, 200, 600},    {kTool, 300, 700},
        {kTool, 310, 710},   {kTerminal, 400, 800}, {kEditor, 500, 900}, {kGimp, 600, 950},
    };
    EXPECT_EQ(runningApplicationInstances(processes, lookup), expected);
    // The editor has three rows, 101, 150 and 500, but its id is kept once, where its first row
    // stands; the tool's two rows shrink to one id in the same way.
    EXPECT_EQ(runningApplicationIds(processes, lookup),
              (std::vector<std::string>{"org.example.Editor", "org.example.Web", "tool",
                                        "org.example.Terminal", "gimp"}));
}

TEST(RunningApplicationIdsTest, AParentLoopOrAMissingParentEndsTheClimb) {
    FakeLookup lookup;
    lookup.add(kTool, "/opt/tool");
    // Pids 10 and 11 name each other as parents (a table read while pids were reused).
    const std::vector<UserProcess> processes = {
        process(10, 11, 5, "/opt/tool"), process(11, 10, 6, "/opt/tool"), process(12, 99, 7, "/opt/tool"),
        process(13, 13, 8, "/opt/tool")};
    // The climb takes at most as many steps as there are processes, here four, which ends the loop
    // between 10 and 11. Pid 12 stops at once because 99 is not in the table, and 13 because it is
    // its own parent.
    const std::vector<RunningApplicationInstance> rows = runningApplicationInstances(processes, lookup);
    ASSERT_FALSE(rows.empty());
    for (const RunningApplicationInstance& row : rows) EXPECT_EQ(row.application, kTool);
    // Rows are sorted by pid and 13 is an instance of its own, so it comes last. Which pids stand
    // for the loop is left open.
    EXPECT_EQ(rows.back().pid, 13);
}

TEST(RunningApplicationIdsTest, NoApplicationsKnownNoRows) {
    FakeLookup lookup;
    const std::vector<UserProcess> processes = {
        process(100, 1, 5, "/usr/bin/editor", "app-gnome-org.example.Editor-1.scope")};
    // The unit names an editor, but the lookup holds no applications, so neither the id nor the
    // program finds one.
    EXPECT_TRUE(runningApplicationInstances(processes, lookup).empty());
    EXPECT_TRUE(runningApplicationInstances({}, lookup).empty());
}

TEST(RunningApplicationIdsTest, TheLiveListNamesTheApplicationWhoseEntryNamesTheRunningProgram) {
    test::TempDir dir;
    test::DesktopFixture desktop(dir.path());
    test::ScopedEnvironment home{"HOME", desktop.home()};
    test::ScopedEnvironment dataHome{"XDG_DATA_HOME", desktop.dataHome()};
    test::ScopedEnvironment dataDirs{"XDG_DATA_DIRS", desktop.systemData()};
    const std::string executable = desktop.home() + "/.local/opt/sleeper/sleeper";
    std::filesystem::create_directories(std::filesystem::path(executable).parent_path());
    // A copy gives the process an executable path of its own, which the entry below can name and
    // which other running sleeps do not share.
    std::filesystem::copy_file("/bin/sleep", executable);
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
    desktop.userEntry("org.example.Sleeper.desktop",
                      test::DesktopFixture::entryText("Sleeper", executable + " 30"));
    // The counterpart: its program is never started here, so its id must stay out of the list.
    desktop.userEntry("org.example.Idle.desktop", test::DesktopFixture::entryText("Idle", "/bin/false"));

    // The argument array wants plain char pointers although posix_spawn does not change the
    // strings, hence the casts.
    char* argv[] = {const_cast<char*>(executable.c_str()), const_cast<char*>("30"), nullptr};
    char* envp[] = {nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv, envp), 0);

    // Read while the child is in its 30 second sleep; the kill has to come after this call.
    const std::vector<std::string> running = runningApplicationIds();

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(std::count(running.begin(), running.end(), "org.example.Sleeper"), 1);
    EXPECT_EQ(std::count(running.begin(), running.end(), "org.example.Idle"), 0);
    // The child was killed and also reaped, so /proc no longer holds it, not even as a zombie.
    const std::vector<std::string> after = runningApplicationIds();
    EXPECT_EQ(std::count(after.begin(), after.end(), "org.example.Sleeper"), 0) << "it has ended";
}

}  // namespace
}  // namespace novra
