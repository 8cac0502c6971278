#include "platform/trash/trash_eraser.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/trash/trash_error.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

using test::writeFile;

bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Runs `body` in a child process that has dropped to the nobody user; answers the child's exit code.
int runAsNobody(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        int code = 100;
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            try {
                code = body();
            } catch (...) {
                code = 101;
            }
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TrashEraserTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(trash.filesPath());
        fs::create_directories(trash.infoPath());
        fs::create_directories(home / "outside");
        writeFile(home / "outside/keep.txt", "precious");
        // A neighbour in the Trash that must outlive every deletion.
        writeFile(trash.filesPath() + "/neighbour", "n");
        writeFile(trash.infoFilePath("neighbour"), "[Trash Info]\n");
    }

    void expectUntouchedSurroundings() {
        EXPECT_TRUE(entryExists(home / "outside/keep.txt"));
        EXPECT_TRUE(entryExists(trash.filesPath() + "/neighbour"));
        EXPECT_TRUE(entryExists(trash.infoFilePath("neighbour")));
    }

    test::TempDir home;
    TrashFolder trash = homeTrashFolder(home.path(), nullptr);
};

TEST_F(TrashEraserTest, DeletesAFolderWithoutFollowingLinksOutOfIt) {
    std::string project = trash.filesPath() + "/project";
    fs::create_directories(project + "/src/deep/er");
    writeFile(project + "/src/main.c", "x");
    writeFile(project + "/src/deep/er/file", "y");
    fs::create_directory_symlink(home / "outside", project + "/outside-folder");
    fs::create_directory_symlink(home / "outside", project + "/src/deep/outside-folder");
    fs::create_symlink(home / "outside/keep.txt", project + "/outside-file");
    writeFile(trash.infoFilePath("project"), "[Trash Info]\n");

    deleteFromTrashPermanently(project, trash);

    EXPECT_FALSE(entryExists(project));
    EXPECT_FALSE(entryExists(trash.infoFilePath("project")));
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "outside"), fs::directory_iterator()), 1);
    expectUntouchedSurroundings();
}

TEST_F(TrashEraserTest, DeletesFilesAndLinksThemselves) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool withInfo;
    };
    const Case cases[] = {
        {"file.txt", [](const std::string& p) { writeFile(p, "x"); }, true},
        {"link-to-file", [&](const std::string& p) { fs::create_symlink(home / "outside/keep.txt", p); },
         true},
        {"link-to-folder", [&](const std::string& p) { fs::create_directory_symlink(home / "outside", p); },
         true},
        {"dangling", [&](const std::string& p) { fs::create_symlink(home / "gone", p); }, true},
        {"without info", [](const std::string& p) { writeFile(p, "x"); }, false},
    };
    for (const auto& c : cases) {
        std::string item = trash.filesPath() + "/" + c.name;
        c.make(item);
        if (c.withInfo) writeFile(trash.infoFilePath(c.name), "[Trash Info]\n");

        deleteFromTrashPermanently(item, trash);

        EXPECT_FALSE(entryExists(item)) << c.name;
        EXPECT_FALSE(entryExists(trash.infoFilePath(c.name))) << c.name;
        expectUntouchedSurroundings();
    }
}

TEST_F(TrashEraserTest, RefusesWhatIsNotDirectlyInTheTrash) {
    fs::create_directories(trash.filesPath() + "/folder/inner");
    writeFile(trash.infoFilePath("folder"), "[Trash Info]\n");
    struct Case {
        std::string path;
        std::errc code;
    };
    const Case cases[] = {
        {trash.filesPath() + "/folder/inner", std::errc::invalid_argument},
        {trash.filesPath(), std::errc::invalid_argument},
        {trash.filesPath() + "/folder/..", std::errc::invalid_argument},
        {home / "outside/keep.txt", std::errc::invalid_argument},
        {home / "outside", std::errc::invalid_argument},
        {trash.filesPath() + "/missing", std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        try {
            deleteFromTrashPermanently(c.path, trash);
            ADD_FAILURE() << "deleted " << c.path;
        } catch (const TrashError& error) {
            EXPECT_TRUE(error.code() == c.code) << c.path << ": " << error.what();
            EXPECT_EQ(error.path(), c.path);
        }
    }
    EXPECT_TRUE(entryExists(trash.filesPath() + "/folder/inner"));
    EXPECT_TRUE(entryExists(trash.infoFilePath("folder")));
    expectUntouchedSurroundings();
}

TEST_F(TrashEraserTest, RefusesWhenTheFilesFolderWasReplacedByALink) {
    // The link points at a folder holding an entry of the item's name: that entry must survive.
    fs::create_directories(home / "decoy");
    writeFile(home / "decoy/item", "not trash");
    writeFile(trash.infoFilePath("item"), "[Trash Info]\n");
    fs::rename(trash.filesPath(), home / "old-files");
    fs::create_directory_symlink(home / "decoy", trash.filesPath());

    EXPECT_THROW(deleteFromTrashPermanently(trash.filesPath() + "/item", trash), TrashError);
    EXPECT_THROW(deleteFromTrashPermanently(home / "decoy/item", trash), TrashError);

    EXPECT_TRUE(entryExists(home / "decoy/item"));
    EXPECT_TRUE(entryExists(trash.infoFilePath("item")));
}

TEST_F(TrashEraserTest, RefusesAFilesFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    writeFile(trash.filesPath() + "/item", "x");
    ASSERT_EQ(::chown(trash.filesPath().c_str(), kNobody, kNobody), 0);

    try {
        deleteFromTrashPermanently(trash.filesPath() + "/item", trash);
        FAIL() << "deleted from another user's Trash";
    } catch (const TrashError& error) {
        EXPECT_TRUE(error.code() == std::errc::operation_not_permitted);
        EXPECT_EQ(error.path(), trash.filesPath());
    }
    EXPECT_TRUE(entryExists(trash.filesPath() + "/item"));
}

TEST_F(TrashEraserTest, DeletesReadOnlyFoldersOfTheUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the fixture to nobody";
    std::string item = trash.filesPath() + "/module@v1.2.3";
    fs::create_directories(item + "/internal");
    writeFile(item + "/go.mod", "module m");
    writeFile(item + "/internal/x.go", "package x");
    ::chmod(home.path().c_str(), 0755);
    for (const auto& entry : fs::recursive_directory_iterator(home.path()))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    ::chmod((item + "/internal").c_str(), 0555);
    ::chmod(item.c_str(), 0555);

    int code = runAsNobody([&] {
        try {
            deleteFromTrashPermanently(item, trash);
            return 0;
        } catch (const TrashError&) {
            return 1;
        }
    });

    EXPECT_EQ(code, 0);
    EXPECT_FALSE(entryExists(item));
    expectUntouchedSurroundings();
}

}  // namespace
}  // namespace novra
