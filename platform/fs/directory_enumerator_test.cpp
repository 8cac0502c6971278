/*
 * Runs the folder walk over real trees built in temporary folders and checks it against expected
 * sequences, the one-folder listing and a read by path. Where order matters, each returned entry
 * becomes a short line of text and the lines are compared as a whole, so a wrong order, a missing
 * entry and an extra one all fail the same check. The permission test needs a process that can be
 * refused, so its walk runs in a forked child whose text comes back through a pipe.
 */
#include "platform/fs/directory_enumerator.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fs/directory_listing.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra::fs {
namespace {

using test::writeFile;

void makeFolders(const std::string& path) { std::filesystem::create_directories(path); }

char kindLetter(EntryKind kind) {
    switch (kind) {
        case EntryKind::regular:
            return 'f';
        case EntryKind::directory:
            return 'd';
        case EntryKind::symlink:
            return 'l';
        case EntryKind::other:
            return '?';
    }
    // With no default in the switch, the compiler can warn when a kind is added; this return
    // covers a value outside the enumerators.
    return '?';
}

// "d docs/deep 2": kind, path below the root, level.
std::string describe(const DirectoryEnumerator::Entry& entry, const std::string& root) {
    // Drops the root and one slash, so `root` must come without a trailing slash: with root
    // "/t/root", the folder "/t/root/docs/deep" at level 2 becomes "d docs/deep 2".
    return std::string(1, kindLetter(entry.info.kind)) + " " + entry.path.substr(root.size() + 1) + " " +
           std::to_string(entry.level);
}

// Runs `body` in a forked child, as the unprivileged "nobody" account when this process is root, and returns
// what the body returned. A root process can read everything, so unreadable folders only show this way.
std::string runUnprivileged(const std::function<std::string()>& body) {
    // Text crosses back instead of expectations, because a failure recorded in the child would
    // stay in the child's memory.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        // Groups are given up before the user: after setuid has dropped root, the process may no
        // longer change them. A failure exits at once, so the body does not run with root's
        // rights.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        std::string out = body();
        for (size_t written = 0; written < out.size();) {
            ssize_t n = write(pipeFds[1], out.data() + written, out.size() - written);
            if (n <= 0) _exit(4);
            written += static_cast<size_t>(n);
        }
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // would otherwise run or be flushed a second time.
        _exit(0);
    }
    // While the parent still holds the write end, read cannot report end of file and the loop
    // below would hang.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    // The pipe is drained before waitpid, since a child with more text than the pipe holds blocks
    // until someone reads.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit status 3 means privileges could not be dropped, 4 that the text could not be sent.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return out;
}

// The iterator's own descriptor is part of every count, so only the difference between two counts
// is meaningful.
size_t openDescriptorCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(DirectoryEnumeratorTest, WalksInNameOrderWithTheChosenOptions) {
    test::TempDir dir;
    const std::string root = dir / "root";
    // The names tell byte order from other orders: "." sorts before "T" and "T" before "a", while
    // an order ignoring case would put a.txt ahead of Tool.APP.
    makeFolders(root + "/.hidden");
    writeFile(root + "/.hidden/inner.txt");
    makeFolders(root + "/Tool.APP/Contents");
    writeFile(root + "/Tool.APP/Contents/Info");
    writeFile(root + "/a.txt");
    makeFolders(root + "/docs/deep");
    writeFile(root + "/docs/deep/file");
    writeFile(root + "/docs/note");
    ASSERT_EQ(symlink("docs", (root + "/linkToDocs").c_str()), 0);
    makeFolders(root + "/skipme");
    writeFile(root + "/skipme/never");

    using Options = DirectoryEnumerator::Options;
    struct Case {
        const char* label;
        Options options;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"everything",
         Options{},
         {"d .hidden 1", "f .hidden/inner.txt 2", "d Tool.APP 1", "d Tool.APP/Contents 2",
          "f Tool.APP/Contents/Info 3", "f a.txt 1", "d docs 1", "d docs/deep 2", "f docs/deep/file 3",
          "f docs/note 2", "l linkToDocs 1", "d skipme 1"}},
        {"skip hidden",
         Options{.skipHidden = true},
         {"d Tool.APP 1", "d Tool.APP/Contents 2", "f Tool.APP/Contents/Info 3", "f a.txt 1", "d docs 1",
          "d docs/deep 2", "f docs/deep/file 3", "f docs/note 2", "l linkToDocs 1", "d skipme 1"}},
        {"skip package contents",
         Options{.skipPackageContents = true},
         {"d .hidden 1", "f .hidden/inner.txt 2", "d Tool.APP 1", "f a.txt 1", "d docs 1", "d docs/deep 2",
          "f docs/deep/file 3", "f docs/note 2", "l linkToDocs 1", "d skipme 1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        std::vector<std::string> errors;
        // The root gets a trailing slash here, yet `describe` strips a single separator: a walk
        // that kept the extra slash would give "/docs" instead of "docs".
        DirectoryEnumerator walk(root + "/", c.options,
                                 [&](const std::string& path, std::error_code) { errors.push_back(path); });
        EXPECT_EQ(walk.level(), 0);
        while (const auto* entry = walk.next()) {
            seen.push_back(describe(*entry, root));
            EXPECT_EQ(walk.level(), entry->level);
            // Must come before the following next(), as it applies to the entry just returned;
            // hence no "skipme/never" in the expected lists.
            if (entry->name() == "skipme") walk.skipDescendants();
        }
        EXPECT_EQ(walk.level(), 0);
        EXPECT_EQ(seen, c.expected) << c.label;
        EXPECT_TRUE(errors.empty()) << c.label;
    }

    // The shallow listing gives the first level of the same walk, hidden names included.
    std::error_code error;
    auto listing = listDirectory(root, error);
    ASSERT_TRUE(listing.has_value()) << error.message();
    std::vector<std::string> listed;
    for (const DirectoryEntry& entry : *listing) {
        listed.push_back(std::string(1, kindLetter(entry.info.kind)) + " " + entry.name + " 1");
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"d .hidden 1", "d Tool.APP 1", "f a.txt 1", "d docs 1",
                                                "l linkToDocs 1", "d skipme 1"}));
}

TEST(DirectoryEnumeratorTest, EntriesCarryIdentityAndAllocatedSize) {
    test::TempDir dir;
    writeFile(dir / "original");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(link((dir / "original").c_str(), (dir / "sub/hardlink").c_str()), 0);
    constexpr off_t kSize = 1 << 20;
    int sparse = open((dir / "sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(sparse, 0);
    // Sets the length to 1 << 20 = 1048576 bytes without writing data. "written" has the same
    // length in real bytes, so the two differ only in allocated size.
    ASSERT_EQ(ftruncate(sparse, kSize), 0);
    close(sparse);
    writeFile(dir / "written", std::string(kSize, 'x'));

    std::map<std::string, EntryInfo> byName;
    DirectoryEnumerator walk(dir.path());
    while (const auto* entry = walk.next()) byName[std::string(entry->name())] = entry->info;

    // original, sub, hardlink, sparse and written. The check is fatal because operator[] below
    // would insert a default entry for a missing name, and two such entries compare equal.
    ASSERT_EQ(byName.size(), 5u);
    EXPECT_EQ(byName["original"].identity, byName["hardlink"].identity);
    EXPECT_EQ(byName["hardlink"].linkCount, 2u);
    EXPECT_NE(byName["original"].identity, byName["written"].identity);
    EXPECT_EQ(byName["sparse"].logicalSize, byName["written"].logicalSize);
    EXPECT_LT(byName["sparse"].allocatedSize, static_cast<std::uint64_t>(kSize));
    EXPECT_GE(byName["written"].allocatedSize, static_cast<std::uint64_t>(kSize));
    std::error_code error;
    auto byPath = entryInfo(dir / "written", error);
    ASSERT_TRUE(byPath.has_value());
    EXPECT_EQ(byPath->identity, byName["written"].identity);
    EXPECT_EQ(byPath->allocatedSize, byName["written"].allocatedSize);
}

TEST(DirectoryEnumeratorTest, UnreadableFoldersAreReportedAndSkipped) {
    test::TempDir dir;
    const std::string root = dir / "root";
    makeFolders(root + "/locked");
    writeFile(root + "/locked/secret");
    makeFolders(root + "/noSearch");
    writeFile(root + "/noSearch/name-only");
    makeFolders(root + "/open");
    writeFile(root + "/open/x");
    // The unprivileged child must be able to pass through both parents, or the walk would already
    // fail at the root.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod((root + "/locked").c_str(), 0700), 0);
    // For other users 0744 means read without search: the names can be listed, but the entries
    // behind them cannot be examined.
    ASSERT_EQ(chmod((root + "/noSearch").c_str(), 0744), 0);
    if (geteuid() != 0) {
        // Without root the folders must be shut to their owner too.
        ASSERT_EQ(chmod((root + "/locked").c_str(), 0000), 0);
        ASSERT_EQ(chmod((root + "/noSearch").c_str(), 0444), 0);
    }

    std::string out = runUnprivileged([&] {
        std::string lines;
        DirectoryEnumerator walk(root, {}, [&](const std::string& path, std::error_code error) {
            lines += "! " + path.substr(root.size() + 1) + " " + std::strerror(error.value()) + "\n";
        });
        while (const auto* entry = walk.next()) lines += describe(*entry, root) + "\n";
        std::error_code error;
        lines +=
            "listing locked: " + std::string(listDirectory(root + "/locked", error) ? "ok" : error.message());
        lines += "\nlisting noSearch: " +
                 std::string(listDirectory(root + "/noSearch", error) ? "ok" : error.message()) + "\n";
        return lines;
    });

    const std::string denied = std::strerror(EACCES);
    // "locked" cannot be opened, so the folder itself is reported; "noSearch" opens and only its
    // entry is. The walk loses just that entry, while listDirectory gives up the whole listing.
    EXPECT_EQ(out,
              "d locked 1\n"
              "! locked " +
                  denied +
                  "\n"
                  "d noSearch 1\n"
                  "! noSearch/name-only " +
                  denied +
                  "\n"
                  "d open 1\n"
                  "f open/x 2\n"
                  "listing locked: " +
                  denied +
                  "\n"
                  "listing noSearch: " +
                  denied + "\n");
}

TEST(DirectoryEnumeratorTest, RootThatIsNotAFolderIsReportedOnce) {
    test::TempDir dir;
    makeFolders(dir / "folder");
    writeFile(dir / "folder/x");
    writeFile(dir / "file");
    ASSERT_EQ(symlink("folder", (dir / "link").c_str()), 0);

    struct Case {
        std::string path;
        std::errc expected;
    };
    const std::vector<Case> cases = {
        {dir / "missing", std::errc::no_such_file_or_directory},
        {dir / "file", std::errc::not_a_directory},
        {dir / "link", std::errc::not_a_directory},
        {dir / "link/", std::errc::not_a_directory},
    };
    for (const Case& c : cases) {
        std::vector<std::error_code> errors;
        DirectoryEnumerator walk(c.path, {}, [&](const std::string& path, std::error_code error) {
            // The path is reported without its trailing slash, so the "link/" case adds it back
            // before comparing.
            EXPECT_EQ(path + (c.path.back() == '/' ? "/" : ""), c.path);
            errors.push_back(error);
        });
        EXPECT_EQ(walk.next(), nullptr) << c.path;
        // A second call must neither try the root again nor report it again, which the count of
        // one error confirms.
        EXPECT_EQ(walk.next(), nullptr) << c.path;
        ASSERT_EQ(errors.size(), 1u) << c.path;
        EXPECT_EQ(errors[0], c.expected) << c.path << ": " << errors[0].message();

        std::error_code error;
        EXPECT_FALSE(listDirectory(c.path, error).has_value()) << c.path;
        EXPECT_EQ(error, c.expected) << c.path << ": " << error.message();
    }
}

TEST(DirectoryEnumeratorTest, DeepTreesKeepFewFoldersOpen) {
    test::TempDir dir;
    // 3 × 32 = 96 nested folders, 97 with the root, so ancestors must be closed on the way down.
    constexpr int kDepth = 3 * static_cast<int>(DirectoryEnumerator::kMaxOpenFolders);
    std::string deepest = dir.path();
    for (int i = 0; i < kDepth; ++i) deepest += "/d";
    makeFolders(deepest);
    writeFile(deepest + "/bottom");
    // Reached only after coming back up: the root must be reopened by then.
    makeFolders(dir / "z");
    writeFile(dir / "z/after");

    const size_t before = openDescriptorCount();
    size_t atBottom = 0;
    std::vector<std::string> tail;
    int entries = 0;
    {
        DirectoryEnumerator walk(dir.path(), {}, [](const std::string& path, std::error_code error) {
            ADD_FAILURE() << path << ": " << error.message();
        });
        while (const auto* entry = walk.next()) {
            ++entries;
            if (entry->name() == "bottom") {
                atBottom = openDescriptorCount();
                EXPECT_EQ(entry->level, kDepth + 1);
            }
            if (entry->level == 1 || entry->name() == "after") tail.push_back(describe(*entry, dir.path()));
        }
    }
    // The 96 nested folders plus "bottom", "z" and "z/after" make 99.
    EXPECT_EQ(entries, kDepth + 3);
    // If "bottom" were not returned, `atBottom` would stay 0 and the unsigned subtraction would
    // wrap to a huge value, failing the check.
    EXPECT_LE(atBottom - before, DirectoryEnumerator::kMaxOpenFolders);
    EXPECT_EQ(tail, (std::vector<std::string>{"d d 1", "d z 1", "f z/after 2"}));
    // The walk was destroyed at the end of the block above, so an equal count shows it closed what
    // it opened.
    EXPECT_EQ(openDescriptorCount(), before);
}

}  // namespace
}  // namespace novra::fs
