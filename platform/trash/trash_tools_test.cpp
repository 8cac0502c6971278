// Items this code moves to the Trash must be readable by other freedesktop Trash tools: the command-line
// tools "trash-list" and "trash-restore" list them with their original paths and put them back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/trash/trash_mover.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace novra {
namespace {

namespace fs = std::filesystem;

using test::runTool;
using test::ToolRun;

using test::writeFile;

// In UTC this is 2024-03-05 06:07:08; a fixed moment lets the expected listing be computed without
// reading the clock.
const Date kDeletionDate = dateFromSecondsSince1970(1709618828);

class TrashToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/trash-list", "/usr/bin/trash-restore"})
            ASSERT_EQ(::access(tool, X_OK), 0) << tool << " is missing (Debian package trash-cli)";
    }

    // XDG_DATA_HOME must name the folder the mover was given, or the tools would look into a
    // different Trash. The UTF-8 locale lets them print the accented name.
    std::vector<std::string> toolEnvironment() const {
        return {"XDG_DATA_HOME=" + dataHome, "HOME=" + home.path(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    }

    // The order of these members matters: dataHome and mover are initialised from home, so home
    // has to be declared first.
    test::TempDir home;
    std::string dataHome = home / "data";
    TrashMover mover{homeTrashFolder(home.path(), dataHome.c_str()), home / "no-mountinfo", ::getuid()};
};

TEST_F(TrashToolsTest, TrashListShowsTheOriginalPaths) {
    const std::vector<std::string> names = {"plain.txt", "with space & 100%.txt", "caf\xC3\xA9", "dup.txt"};
    fs::create_directories(home / "docs/caf\xC3\xA9");
    for (const auto& name : names)
        if (name != "caf\xC3\xA9") writeFile(home / ("docs/" + name), "x");
    for (const auto& name : names) mover.moveToTrash(home / ("docs/" + name), kDeletionDate);
    // A second file at the same original path gives a second Trash entry, and both must be listed
    // with that path.
    writeFile(home / "docs/dup.txt", "second");
    mover.moveToTrash(home / "docs/dup.txt", kDeletionDate);

    ToolRun run = runTool({"/usr/bin/trash-list"}, toolEnvironment(), "");

    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string date = trashInfoDate(kDeletionDate);
    // Index 10 is the separator after the ten characters of the day: "2024-03-05T06:07:08" becomes
    // "2024-03-05 06:07:08", the form trash-list prints.
    date[10] = ' ';
    std::vector<std::string> listed;
    std::istringstream lines(run.output);
    // Lines that do not mention the temporary home are left out, and both lists are sorted so that
    // the tool's own order does not matter.
    for (std::string line; std::getline(lines, line);)
        if (line.find(home.path()) != std::string::npos) listed.push_back(line);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected;
    for (const auto& name : names) expected.push_back(date + " " + home.path() + "/docs/" + name);
    expected.push_back(date + " " + home.path() + "/docs/dup.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << run.output;
}

TEST_F(TrashToolsTest, TrashRestorePutsTheItemBack) {
    fs::create_directories(home / "letters");
    writeFile(home / "letters/to ana.txt", "dear Ana");
    std::string trashed = mover.moveToTrash(home / "letters/to ana.txt", kDeletionDate);
    // Without this check the content test below could pass although nothing had been moved or
    // restored.
    ASSERT_FALSE(fs::exists(home / "letters/to ana.txt"));

    // The tool offers the items trashed from the given folder and reads a number from its input; 0
    // picks the first, here the only one.
    ToolRun run = runTool({"/usr/bin/trash-restore", home / "letters"}, toolEnvironment(), "0\n");

    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(test::readFileContent(home / "letters/to ana.txt"), "dear Ana") << run.output;
    EXPECT_FALSE(fs::exists(trashed));
    EXPECT_TRUE(fs::is_empty(dataHome + "/Trash/info"));
}

}  // namespace
}  // namespace novra
