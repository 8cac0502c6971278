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
#include "tests/support/temp_dir.h"

extern char** environ;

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
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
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
    int spawned = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), vars.data());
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

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const Date kDeletionDate = dateFromSecondsSince1970(1709618828);

class TrashToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/trash-list", "/usr/bin/trash-restore"})
            ASSERT_EQ(::access(tool, X_OK), 0) << tool << " is missing (Debian package trash-cli)";
    }

    std::vector<std::string> toolEnvironment() const {
        return {"XDG_DATA_HOME=" + dataHome, "HOME=" + home.path(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    }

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
    writeFile(home / "docs/dup.txt", "second");
    mover.moveToTrash(home / "docs/dup.txt", kDeletionDate);

    ToolRun run = runTool({"/usr/bin/trash-list"}, toolEnvironment(), "");

    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string date = trashInfoDate(kDeletionDate);
    date[10] = ' ';
    std::vector<std::string> listed;
    std::istringstream lines(run.output);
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
    ASSERT_FALSE(fs::exists(home / "letters/to ana.txt"));

    ToolRun run = runTool({"/usr/bin/trash-restore", home / "letters"}, toolEnvironment(), "0\n");

    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(readFile(home / "letters/to ana.txt"), "dear Ana") << run.output;
    EXPECT_FALSE(fs::exists(trashed));
    EXPECT_TRUE(fs::is_empty(dataHome + "/Trash/info"));
}

}  // namespace
}  // namespace novra
