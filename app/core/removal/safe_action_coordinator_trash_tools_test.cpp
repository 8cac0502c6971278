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
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs `argv` with exactly `env`, feeding `input` on stdin; no shell is involved.
ToolRun runTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& input) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return {};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    std::vector<char*> args, vars;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), vars.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ToolRun run;
    if (spawned == 0) {
        (void)!::write(in[1], input.data(), input.size());
        ::close(in[1]);
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        ::waitpid(child, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        ::close(in[1]);
    }
    ::close(out[0]);
    return run;
}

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
                        RiskLevel::low, false,    false, RemovalMode::trash, std::nullopt};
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
