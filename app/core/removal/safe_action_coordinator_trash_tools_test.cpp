// What the remover moves to the Trash must be usable by other freedesktop Trash tools: "trash-list" shows
// it with its original path and "trash-restore" puts it back where it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/core/removal/safe_action_coordinator.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

using test::runTool;
using test::ToolRun;

// The coordinator and the tools must look at the same Trash: dataHome goes into homeTrashFolder
// here and reaches the tools below as XDG_DATA_HOME. If the two differed, the tools would search
// another folder and find nothing.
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
        .runningApplicationIds = [] { return std::set<std::string>{}; },
        .home = home.path(),
        .homeTrash = trash,
        .localize = {},
    });
    // Spaces, an ampersand and a percent sign test the escaping of the path in the .trashinfo
    // file. The "100%" has to be stored as "100%25", so an escape left out or applied twice would
    // change the path that the tools read back.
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
    // Only lines that name the temporary home count, because trash-list may also print entries or
    // messages about Trash folders on other volumes of the machine.
    for (std::string line; std::getline(lines, line);)
        if (line.find(home.path()) != std::string::npos) listed.push_back(line);
    // This has to be an ASSERT, since listed[0] is read next. The date and time take 10 + 1 + 8 =
    // 19 characters, so substr(19) starts at the space before the path.
    ASSERT_EQ(listed.size(), 1u) << list.output;
    // "YYYY-MM-DD hh:mm:ss <original path>"
    EXPECT_EQ(listed[0].substr(19), " " + original) << list.output;

    // trash-restore offers the items that came from the given folder and asks for a number. With a
    // single item there, "0" picks it.
    const ToolRun restore = runTool({"/usr/bin/trash-restore", home / "letters"}, env, "0\n");
    EXPECT_EQ(restore.exitCode, 0) << restore.output;
    // If the file was not restored, the stream fails to open and content stays empty, so the
    // comparison below fails and prints the tool's output.
    std::ifstream restored(original);
    std::string content((std::istreambuf_iterator<char>(restored)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "dear Ana") << restore.output;
    // A complete restore takes away both halves of the entry, the file and its .trashinfo.
    EXPECT_TRUE(fs::is_empty(trash.filesPath()));
    EXPECT_TRUE(fs::is_empty(trash.infoPath()));
}

// All trials fill one Trash, which is examined only after the last kill. The checks compare info
// files with listed lines and not with the items gone from junk, because a killed run may stop
// anywhere in its list.
TEST(SafeActionCoordinatorTrashToolsTest, EveryInfoFileParsesAfterRunsKilledAtRandomMoments) {
    ASSERT_EQ(::access("/usr/bin/trash-list", X_OK), 0) << "trash-list is missing (Debian package trash-cli)";
    constexpr int kTrials = 20;
    constexpr int kItemsPerRun = 200;
    test::TempDir home;
    const std::string dataHome = home / "data";
    const TrashFolder trash = homeTrashFolder(home.path(), dataHome.c_str());
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMicroseconds(0, 20'000);

    for (int trial = 0; trial < kTrials; ++trial) {
        std::vector<std::string> items;
        // Each trial writes the same 200 names again, including those an earlier run moved away. A
        // name such as "0.tmp" can therefore reach the Trash up to 20 times, and each copy needs
        // an info file of its own for the final count to hold.
        for (int i = 0; i < kItemsPerRun; ++i) {
            items.push_back(home / ("junk/" + std::to_string(i) + ".tmp"));
            test::writeFile(items.back());
        }
        // The child says when its first item is in the Trash, and the delay before the kill starts then:
        // on a busy machine a child may not even have started within the delay, and runs killed before
        // they move anything test nothing.
        int moving[2];
        // Each process closes the end it doesn't use. If the parent kept its write end open, its
        // read would never see the end of the pipe when a child dies silently, and the test would
        // hang.
        ASSERT_EQ(::pipe2(moving, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child has to leave through _exit. Returning from here would run the destructors of
        // objects copied from the parent, home among them, and carry on with the test program a
        // second time.
        if (child == 0) {
            ::close(moving[0]);
            SafeActionCoordinator coordinator({
                .policy = PathPolicy{{}, home.path(), {}},
                .trash = std::make_shared<SystemTrashProvider>(
                    TrashMover(trash, home / "no-mountinfo", ::getuid())),
                .log = nullptr,
                .runningApplicationIds = [] { return std::set<std::string>{}; },
                .home = home.path(),
                .homeTrash = trash,
                .localize = [](std::string_view english) { return std::string(english); },
            });
            for (const std::string& item : items) {
                Candidate candidate{Uuid::random(), item, 1,     "user.caches",      "",
                                    RiskLevel::low, true, false, RemovalMode::trash, std::nullopt,
                                    std::nullopt};
                (void)coordinator.remove(candidate, RemovalContext::cleanup);
                // The descriptor doubles as a flag: it becomes -1 after the first item, so the
                // byte is sent once.
                if (moving[1] >= 0) {
                    (void)!::write(moving[1], "1", 1);
                    ::close(moving[1]);
                    moving[1] = -1;
                }
            }
            ::_exit(0);
        }
        ::close(moving[1]);
        char word = 0;
        const ssize_t heard = ::read(moving[0], &word, 1);  // 0 when the child ended without a word
        ::close(moving[0]);
        // The kill lands 0 to 20 ms after the first item. A child that has already finished stays
        // a zombie until waitpid, so its pid can't have passed to another process.
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Checked only after waitpid, so a failure here leaves no child behind.
        ASSERT_EQ(heard, 1) << "run " << trial << " ended before it moved an item";
    }

    std::size_t infoFiles = 0;
    for (const auto& entry : fs::directory_iterator(trash.infoPath())) {
        if (entry.path().extension() != ".trashinfo") continue;
        ++infoFiles;
        // An empty info file would be the trace of a kill between creating the file and writing
        // it.
        EXPECT_GT(fs::file_size(entry.path()), 0u) << entry.path();
    }
    // Every run moved at least its first item.
    EXPECT_GE(infoFiles, static_cast<std::size_t>(kTrials));
    const ToolRun list = runTool({"/usr/bin/trash-list"}, {"XDG_DATA_HOME=" + dataHome, "HOME=" + home.path(),
                                                           "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    std::size_t listed = 0;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(home.path()) == std::string::npos) continue;
        // "YYYY-MM-DD hh:mm:ss <original path>"; anything else about this Trash is a complaint.
        const std::string place = " " + home / "junk/";
        // substr throws when its start lies past the end, so the start is capped at the line's
        // length. A short complaint then compares as an empty string and fails with its text
        // shown.
        EXPECT_EQ(line.substr(std::min<std::size_t>(19, line.size()), place.size()), place) << line;
        ++listed;
    }
    // Together with the check of each line, equal counts mean that no info file was skipped or
    // reported as unreadable.
    EXPECT_EQ(listed, infoFiles) << list.output;
}

}  // namespace
}  // namespace novra
