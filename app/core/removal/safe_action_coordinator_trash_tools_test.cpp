// What the remover moves to the Trash must be usable by other freedesktop Trash tools: "trash-list" shows
// it with its original path and "trash-restore" puts it back where it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/removal/application_roots.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

using test::runTool;
using test::ToolRun;

TEST(SafeActionCoordinatorTrashToolsTest, TrashedItemIsListedAndRestoredByTheTrashTools) {
    for (const char* tool : {"/usr/bin/trash-list", "/usr/bin/trash-restore"})
        ASSERT_EQ(::access(tool, X_OK), 0) << tool << " is missing (Debian package trash-cli)";
    test::TempDir home;
    const std::string dataHome = home / "data";
    const TrashFolder trash = homeTrashFolder(home.path(), dataHome.c_str());
    SafeActionCoordinator coordinator({
        .policy = PathPolicy{{}, home.path(), {}},
        .trash = std::make_shared<SystemTrashProvider>(TrashMover(trash, home / "no-mountinfo", ::getuid())),
        .log = nullptr,
        .allowedAppRoots = defaultAllowedAppRoots(home.path()),
        .runningBundleIDs = [] { return std::set<std::string>{}; },
        .home = home.path(),
        .homeTrash = trash,
        .localize = {},
    });
    const std::string original = home / "letters/to ana & 100%.txt";
    fs::create_directories(home / "letters");
    std::ofstream(original) << "dear Ana";
    Candidate candidate{Uuid::random(), original, 8,     "analyze.manual",   "",
                        RiskLevel::low, false,    false, RemovalMode::trash, std::nullopt,
                        std::nullopt};
    ASSERT_EQ(coordinator.remove(candidate, RemovalContext::userSelection), OperationOutcome::trashed());
    ASSERT_FALSE(fs::exists(original));
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + dataHome, "HOME=" + home.path(),
                                          "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};

    const ToolRun list = runTool({"/usr/bin/trash-list"}, env, "");
    ASSERT_EQ(list.exitCode, 0) << list.output;
    std::vector<std::string> listed;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find(home.path()) != std::string::npos) listed.push_back(line);
    ASSERT_EQ(listed.size(), 1u) << list.output;
    // "YYYY-MM-DD hh:mm:ss <original path>"
    EXPECT_EQ(listed[0].substr(19), " " + original) << list.output;

    const ToolRun restore = runTool({"/usr/bin/trash-restore", home / "letters"}, env, "0\n");
    EXPECT_EQ(restore.exitCode, 0) << restore.output;
    std::ifstream restored(original);
    std::string content((std::istreambuf_iterator<char>(restored)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "dear Ana") << restore.output;
    EXPECT_TRUE(fs::is_empty(trash.filesPath()));
    EXPECT_TRUE(fs::is_empty(trash.infoPath()));
}

}  // namespace
}  // namespace novra
