/*
 * Checks permanent deletion on real folders, links and mounts in a temporary home. The fixture
 * lays out a Trash with a neighbour item and a folder outside it; a test adds an item, deletes it,
 * then looks both at what went and at what had to stay. Tests that need another user or a lower
 * descriptor limit run the deletion in a forked child and read the outcome from its exit code, so
 * the test process keeps its own identity and limits. Tests that need privileges skip themselves
 * when those are lacking.
 */
#include "platform/trash/trash_eraser.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/trash/trash_error.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

using test::writeFile;

// Uses lstat so that a link counts as an entry even when its target is gone; following it would
// report a dangling link as already deleted.
bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Runs `body` in a child process that has dropped to the nobody user; answers the child's exit code.
int runAsNobody(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        // Exit codes of its own, so a failed setup is not mistaken for a result of `body`: 100
        // when the privileges could not be dropped, 101 when `body` threw. Groups are dropped
        // before the user id, because after setuid the process may no longer change them. The
        // child leaves through _exit, so it never runs the fixture's cleanup on folders the parent
        // still uses.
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
    // A child killed by a signal has no exit code and gives -1, which no test takes for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test its own home with an empty-looking item set: one neighbour with its .trashinfo,
// and a folder outside the Trash for links to point at.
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

    // Looks only at whether the entries exist, not at their content. EXPECT rather than ASSERT
    // lets one call report every loss.
    void expectUntouchedSurroundings() {
        EXPECT_TRUE(entryExists(home / "outside/keep.txt"));
        EXPECT_TRUE(entryExists(trash.filesPath() + "/neighbour"));
        EXPECT_TRUE(entryExists(trash.infoFilePath("neighbour")));
    }

    // `home` must be declared before `trash`: members are initialised in that order, and the path
    // of `trash` is built from `home`.
    test::TempDir home;
    TrashFolder trash = homeTrashFolder(home.path(), nullptr);
};

// Puts links to the same outside folder at two depths, and one to a file, so that both the top
// folder and the descent below it are tried.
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
    // The outside folder began with keep.txt alone, so exactly one entry must be left; following
    // either folder link would have brought this to 0.
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "outside"), fs::directory_iterator()), 1);
    expectUntouchedSurroundings();
}

// Covers items that are not folders. A link to a folder has to go with unlinkat like a file, since
// the item is examined without following it, and an item without a .trashinfo must not fail, since
// ENOENT is accepted there.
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

// The first five paths are refused by holdsDirectly: their parent is not files/ or, for
// "folder/..", the last component is "..". The missing item does have files/ as its parent, so it
// passes that check and fails later, in erase, with ENOENT.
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
            // The error carries the path exactly as the caller wrote it, not a resolved form.
            EXPECT_EQ(error.path(), c.path);
        }
    }
    EXPECT_TRUE(entryExists(trash.filesPath() + "/folder/inner"));
    EXPECT_TRUE(entryExists(trash.infoFilePath("folder")));
    expectUntouchedSurroundings();
}

TEST_F(TrashEraserTest, NeverDeletesIntoAnotherMountOrThroughALink) {
    // The user's folder, reached from inside Trash items through mounts and links: none of it may go.
    const std::string documents = home / "Documents";
    writeFile(documents + "/thesis.tex", "\\documentclass{book}");
    writeFile(documents + "/chapters/one.tex", "\\chapter{One}");
    const std::string files = trash.filesPath();
    // One object serves all cases and lives to the end of the test, because the last check still
    // reads a file inside the tmpfs.
    test::ScratchMounts mounts;
    struct Case {
        const char* name;
        const char* item;
        std::function<int()> build;  // lays the item out, mounts included; 0 or mount(2)'s errno
        const char* leftover;        // a file of the item itself that must go, if it has one
        const char* keptMount;       // the mount point named in the error, relative to files/; none: all goes
    };
    // A bind mount of a folder in the same home has the same device number as files/, so only the
    // mount id tells it apart. The mounted file takes another route: it is no folder, so unlinkat
    // meets it first and fails with EBUSY. The links case mounts nothing and must be deleted
    // whole.
    const Case cases[] = {
        {"a bind mount of a user folder inside an item", "old-chroot",
         [&] {
             writeFile(files + "/old-chroot/etc/passwd", "root:x:0:0");
             fs::create_directories(files + "/old-chroot/home");
             return mounts.bind(documents, files + "/old-chroot/home");
         },
         "old-chroot/etc/passwd", "old-chroot/home"},
        {"a bind mount nested deeper", "project",
         [&] {
             writeFile(files + "/project/a/sibling.txt", "s");
             fs::create_directories(files + "/project/a/b/c/mnt");
             return mounts.bind(documents, files + "/project/a/b/c/mnt");
         },
         "project/a/sibling.txt", "project/a/b/c/mnt"},
        {"the item itself is a mount point", "Docs",
         [&] {
             fs::create_directories(files + "/Docs");
             return mounts.bind(documents, files + "/Docs");
         },
         nullptr, "Docs"},
        {"a user file mounted over a file of an item", "notes",
         [&] {
             writeFile(files + "/notes/draft.txt", "d");
             writeFile(files + "/notes/thesis.tex", "copy");
             return mounts.bind(documents + "/thesis.tex", files + "/notes/thesis.tex");
         },
         "notes/draft.txt", "notes/thesis.tex"},
        {"a tmpfs inside an item", "build",
         [&] {
             writeFile(files + "/build/out.o", "o");
             fs::create_directories(files + "/build/tmp");
             const int error = mounts.tmpfs(files + "/build/tmp");
             // Written only once the mount is in place, so the file lies in the tmpfs and not in
             // the folder hidden under it.
             if (error == 0) writeFile(files + "/build/tmp/scratch", "in memory");
             return error;
         },
         "build/out.o", "build/tmp"},
        {"links to the user's file and folder inside an item", "links",
         [&] {
             fs::create_directories(files + "/links");
             fs::create_symlink(documents + "/thesis.tex", files + "/links/thesis.tex");
             fs::create_directory_symlink(documents, files + "/links/Documents");
             return 0;
         },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string item = files + "/" + c.item;
        writeFile(trash.infoFilePath(c.item), "[Trash Info]\n");
        const int error = c.build();
        // The first case already mounts something, so without the privilege the whole test is
        // skipped there.
        if (error == EPERM) GTEST_SKIP() << "mounting needs CAP_SYS_ADMIN";
        ASSERT_EQ(error, 0) << std::strerror(error);

        if (c.keptMount) {
            try {
                deleteFromTrashPermanently(item, trash);
                ADD_FAILURE() << "reported as deleted";
            } catch (const TrashError& error) {
                EXPECT_TRUE(error.code() == std::errc::device_or_resource_busy) << error.what();
                EXPECT_EQ(error.path(), files + "/" + c.keptMount);
                EXPECT_THAT(error.what(), ::testing::HasSubstr("mounted here and was left in place"));
            }
            EXPECT_TRUE(entryExists(files + "/" + c.keptMount));
            // erase throws for the kept mount before it gets to the .trashinfo, so the item stays
            // listed.
            EXPECT_TRUE(entryExists(trash.infoFilePath(c.item))) << "the item is still in the Trash";
        } else {
            deleteFromTrashPermanently(item, trash);
            EXPECT_FALSE(entryExists(item));
            EXPECT_FALSE(entryExists(trash.infoFilePath(c.item)));
        }
        // The error is thrown only after the walk has finished, so the rest of the item must be
        // gone although the call failed.
        if (c.leftover) {
            EXPECT_FALSE(entryExists(files + "/" + c.leftover));
        }
        // Read through the original path: a bind mount shows the same files, so anything deleted
        // through it would be missing here.
        EXPECT_EQ(test::readFileContent(documents + "/thesis.tex"), "\\documentclass{book}");
        EXPECT_EQ(test::readFileContent(documents + "/chapters/one.tex"), "\\chapter{One}");
        expectUntouchedSurroundings();
    }
    EXPECT_EQ(test::readFileContent(files + "/build/tmp/scratch"), "in memory");
}

// Each case moves a folder away and puts a link in its place, hence a fresh home per case instead
// of the shared fixture.
TEST(TrashEraserLinkTest, RefusesWhenTheTrashIsReachedThroughALink) {
    // The link points at a folder holding an entry of the item's name: that entry must survive.
    struct Case {
        const char* name;
        std::string linked;  // relative to the home
        std::string decoyItem;
        std::string itemAfterSwap;  // where the Trash item lies once `linked` was moved away
    };
    // In the third case ".local/share/Trash" becomes a link to decoy, so the path of files/item
    // now leads to decoy/files/item, while the real item lies in moved-away/files/item. When only
    // info/ is swapped, the item does not move and the decoy has the name of its .trashinfo.
    const Case cases[] = {
        {"files/ is a link", ".local/share/Trash/files", "decoy/item", "moved-away/item"},
        {"info/ is a link", ".local/share/Trash/info", "decoy/item.trashinfo",
         ".local/share/Trash/files/item"},
        {"the Trash folder is a link", ".local/share/Trash", "decoy/files/item", "moved-away/files/item"},
        {"the data folder holding the Trash is a link", ".local/share", "decoy/Trash/files/item",
         "moved-away/Trash/files/item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        const TrashFolder trash = homeTrashFolder(home.path(), nullptr);
        writeFile(trash.filesPath() + "/item", "trash");
        writeFile(trash.infoFilePath("item"), "[Trash Info]\n");
        writeFile(home / c.decoyItem, "not trash");
        fs::rename(home / c.linked, home / "moved-away");
        fs::create_directory_symlink(home / "decoy", home / c.linked);

        EXPECT_EQ(TrashEraser(trash).state(), TrashEraser::State::symlink);
        // Refused from the state alone, before the path is looked at, so the decoy's own path
        // below fares no better.
        EXPECT_THROW(deleteFromTrashPermanently(trash.filesPath() + "/item", trash), TrashError);
        EXPECT_THROW(deleteFromTrashPermanently(home / c.decoyItem, trash), TrashError);

        EXPECT_EQ(test::readFileContent(home / c.decoyItem), "not trash");
        EXPECT_EQ(test::readFileContent(home / c.itemAfterSwap), "trash");
    }
}

TEST_F(TrashEraserTest, DeletesAFolderDeeperThanTheDescriptorLimit) {
    // A chain of folders, each with a file and a link out of the Trash, deeper than the descriptors the
    // child below may hold at once.
    constexpr int kDepth = 300;
    // Keeping one descriptor per level would run out long before level 300; the deletion has to
    // manage with the folder it is in and a few short-lived ones.
    constexpr rlim_t kDescriptorLimit = 64;
    const std::string item = trash.filesPath() + "/deep";
    fs::create_directory(item);
    UniqueFd level(::open(item.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int depth = 0; depth < kDepth; ++depth) {
        ASSERT_TRUE(level.valid());
        UniqueFd file(::openat(level.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(file.valid());
        ASSERT_EQ(::symlinkat((home / "outside").c_str(), level.get(), "out"), 0);
        ASSERT_EQ(::mkdirat(level.get(), "d", 0755), 0);
        // The argument is evaluated before reset closes the old folder, so openat still has a
        // valid parent, and building the chain holds one level open between steps.
        level.reset(::openat(level.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    level.reset();
    writeFile(trash.infoFilePath("deep"), "[Trash Info]\n");

    // The limit is lowered in a child because an unprivileged process cannot raise its hard limit
    // again, which would hamper later tests. Exit code 0 means deleted, 1 a TrashError, 2 that the
    // limit could not be set.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{kDescriptorLimit, kDescriptorLimit};
        int code = 2;
        if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) {
            try {
                deleteFromTrashPermanently(item, trash);
                code = 0;
            } catch (const TrashError&) {
                code = 1;
            }
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(entryExists(item));
    EXPECT_FALSE(entryExists(trash.infoFilePath("deep")));
    expectUntouchedSurroundings();
}

TEST_F(TrashEraserTest, AnOpenTrashKeepsDeletingInsideItselfAfterASwapForALink) {
    // The Trash folder moves away and a link to a decoy holding the same names takes its place after the
    // Trash was opened: the deletion still happens in the Trash that was opened.
    const std::string item = trash.filesPath() + "/item";
    writeFile(item, "trash");
    writeFile(trash.infoFilePath("item"), "[Trash Info]\n");
    writeFile(home / "decoy/files/item", "not trash");
    writeFile(home / "decoy/info/item.trashinfo", "not trash");
    const TrashEraser eraser(trash);
    ASSERT_EQ(eraser.state(), TrashEraser::State::open);
    // Asked before the swap, since it resolves the path anew and would afterwards find the decoy's
    // files/, another inode. For the same reason the test calls erase itself:
    // deleteFromTrashPermanently would open the Trash again and see the link.
    ASSERT_TRUE(eraser.holdsDirectly(item));
    fs::rename(trash.path, home / "moved-trash");
    fs::create_directory_symlink(home / "decoy", trash.path);

    // Only the last component, "item", is taken from the path; it is looked up in the files/
    // folder held open, wherever that folder has moved.
    eraser.erase(item);

    EXPECT_FALSE(entryExists(home / "moved-trash/files/item"));
    EXPECT_FALSE(entryExists(home / "moved-trash/info/item.trashinfo"));
    EXPECT_EQ(test::readFileContent(home / "decoy/files/item"), "not trash");
    EXPECT_EQ(test::readFileContent(home / "decoy/info/item.trashinfo"), "not trash");
    EXPECT_TRUE(entryExists(home / "moved-trash/files/neighbour"));
    EXPECT_EQ(TrashEraser(trash).state(), TrashEraser::State::symlink) << "a fresh look refuses the link";
}

// Root could delete the item whatever its owner, so the refusal has to come from the comparison of
// the owner of files/ with the effective user.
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

// Run as nobody because root is not held back by permission bits and would succeed without any
// change of mode. The deletion must first turn 0555 into 0755, by adding the owner's 0700, before
// it can remove the entries.
TEST_F(TrashEraserTest, DeletesReadOnlyFoldersOfTheUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the fixture to nobody";
    std::string item = trash.filesPath() + "/module@v1.2.3";
    fs::create_directories(item + "/internal");
    writeFile(item + "/go.mod", "module m");
    writeFile(item + "/internal/x.go", "package x");
    ::chmod(home.path().c_str(), 0755);
    // The iterator yields what is below the home but not the home itself, which stays root's; its
    // mode 0755 lets nobody pass through. lchown changes an entry itself, never the target of a
    // link.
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
