#include "app/features/monitoring/model/open_applications.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/features/monitoring/model/monitoring_test_support.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

// proc/<pid>/{status,stat,exe} of a process of user 1000 started at `startTicks`.
void addProcess(const test::FixtureTree& proc, int pid, const std::string& executable, int startTicks) {
    const std::string folder = std::to_string(pid);
    proc.fileWithContent(folder + "/status", "Name:\tx\nUid:\t1000\t1000\t1000\t1000\n");
    std::string stat = folder + " (x) S";
    for (int field = 4; field < 22; ++field) stat += " 0";
    proc.fileWithContent(folder + "/stat", stat + " " + std::to_string(startTicks) + " 0\n");
    fs::create_symlink(executable, proc.root() + "/" + folder + "/exe");
}

TEST(OpenApplicationsTest, ListsEachRegularBundleOnceUnderItsOldestProcessSortedByName) {
    test::TempDir apps, procFolder;
    test::FixtureTree tree(apps.path()), proc(procFolder.path());
    const std::string safari = test::makeRunningBundle(
        tree, "Safari", "org.example.Safari", "<key>CFBundleDisplayName</key><string>Safari</string>\n");
    const std::string mail = test::makeRunningBundle(tree, "MailApp", "org.example.Mail",
                                                     "<key>CFBundleName</key><string>Mail</string>\n");
    const std::string notes = test::makeRunningBundle(tree, "notes", std::nullopt);
    const std::string agent =
        test::makeRunningBundle(tree, "Agent", "org.example.Agent", "<key>LSUIElement</key><true/>\n");
    const std::string daemon = test::makeRunningBundle(tree, "Daemon", "org.example.Daemon",
                                                       "<key>LSBackgroundOnly</key><string>1</string>\n");
    const std::string unnamed = test::makeRunningBundle(tree, "Blank", "org.example.Blank",
                                                        "<key>CFBundleDisplayName</key><string></string>\n");
    addProcess(proc, 300, safari, 50);
    addProcess(proc, 301, mail, 90);
    addProcess(proc, 302, mail, 40);  // the older Mail process
    addProcess(proc, 303, notes, 10);
    addProcess(proc, 304, agent, 10);
    addProcess(proc, 305, daemon, 10);
    addProcess(proc, 306, unnamed, 10);
    addProcess(proc, 307, "/usr/bin/bash", 1);

    const std::vector<OpenAppInfo> expected{
        {302, "org.example.Mail", "Mail", false},
        {303, std::nullopt, "notes", false},
        {300, "org.example.Safari", "Safari", false},
    };
    EXPECT_EQ(listOpenApplications(procFolder.path(), 1000), expected);
    EXPECT_TRUE(listOpenApplications(procFolder.path(), 1001).empty());
}

TEST(OpenApplicationsTest, TheListerReadsAChangedInformationListAgain) {
    test::TempDir apps, procFolder;
    test::FixtureTree tree(apps.path()), proc(procFolder.path());
    const std::string editor = test::makeRunningBundle(
        tree, "Editor", "org.example.Editor", "<key>CFBundleDisplayName</key><string>Editor</string>\n");
    addProcess(proc, 300, editor, 5);
    OpenApplicationLister lister;
    const std::vector<OpenAppInfo> before{{300, "org.example.Editor", "Editor", false}};
    EXPECT_EQ(lister.list(procFolder.path(), 1000), before);
    EXPECT_EQ(lister.list(procFolder.path(), 1000), before);

    std::filesystem::remove_all(apps.path() + "/Editor.app/Contents/Info.plist");
    tree.fileWithContent("Editor.app/Contents/Info.plist",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                         "<key>CFBundleIdentifier</key><string>org.example.Editor</string>\n"
                         "<key>CFBundleDisplayName</key><string>Editor Pro</string>\n</dict></plist>\n");
    const std::vector<OpenAppInfo> after{{300, "org.example.Editor", "Editor Pro", false}};
    EXPECT_EQ(lister.list(procFolder.path(), 1000), after);
    EXPECT_EQ(listOpenApplications(procFolder.path(), 1000), after);
}

TEST(OpenApplicationsTest, ABundleWithoutInformationIsNamedAfterItsFile) {
    test::TempDir apps;
    test::FixtureTree tree(apps.path());
    tree.fileWithContent("Plain Tool.app/Contents/MacOS/tool", "");
    const RunningBundleDescription description = describeRunningBundle(apps.path() + "/Plain Tool.app");
    EXPECT_EQ(description.name, "Plain Tool");
    EXPECT_EQ(description.bundleID, std::nullopt);
    EXPECT_TRUE(description.isRegular);
}

}  // namespace
}  // namespace novra
