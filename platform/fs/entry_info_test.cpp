/*
 * Exercises the entry description and identity functions against real files, folders, links and a
 * pipe made in a temporary folder. The first tests build entries with plain system calls, read
 * them back through entryInfo or entryInfoAt, and compare the fields with what was set up. The
 * later ones take an EntryIdentity before and after a change and ask identityChange how the two
 * differ. Results depend on the file system under the temporary folder, so values that vary there
 * are compared loosely or skipped.
 */
#include "platform/fs/entry_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra::fs {
namespace {

using test::writeFile;

// A final link is reported as a link even when written "link/", although a plain lstat on that
// text would follow it to the folder. The hidden flag comes from the entry's own name, so a dotted
// link to a visible file is hidden.
TEST(EntryInfoTest, DescribesTheEntryItselfWithoutFollowingAFinalLink) {
    test::TempDir dir;
    writeFile(dir / "file.txt", "hello");
    writeFile(dir / ".profile", "x");
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("folder", (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("file.txt", (dir / ".hiddenLink").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

    struct Case {
        std::string path;
        EntryKind kind;
        bool hidden;
        std::uint64_t logicalSize;  // checked for files and links only
    };
    // A link's logical size is the length of its target text: "folder" gives 6 and "file.txt"
    // gives 8. The path ending in ".." must come out as a visible folder despite its leading dots.
    const std::vector<Case> cases = {
        {dir / "file.txt", EntryKind::regular, false, 5},
        {dir / ".profile", EntryKind::regular, true, 1},
        {dir / "folder", EntryKind::directory, false, 0},
        {dir / "folder/", EntryKind::directory, false, 0},
        {dir / "link", EntryKind::symlink, false, 6},
        {dir / "link/", EntryKind::symlink, false, 6},
        {dir / ".hiddenLink", EntryKind::symlink, true, 8},
        {dir / "pipe", EntryKind::other, false, 0},
        {dir.path() + "/folder/..", EntryKind::directory, false, 0},
    };
    for (const Case& c : cases) {
        // Starts out holding an error, so the check below proves that success clears it.
        std::error_code error = std::make_error_code(std::errc::io_error);
        auto info = entryInfo(c.path, error);
        ASSERT_TRUE(info.has_value()) << c.path << ": " << error.message();
        EXPECT_FALSE(error) << c.path;
        EXPECT_EQ(info->kind, c.kind) << c.path;
        EXPECT_EQ(info->isHidden, c.hidden) << c.path;
        // Folder and pipe sizes depend on the system, so the 0 in their rows is a filler and is
        // not compared.
        if (c.kind == EntryKind::regular || c.kind == EntryKind::symlink) {
            EXPECT_EQ(info->logicalSize, c.logicalSize) << c.path;
        }
    }
}

TEST(EntryInfoTest, FailuresCarryTheSystemError) {
    test::TempDir dir;
    writeFile(dir / "file", "x");
    struct Case {
        std::string path;
        std::errc expected;
    };
    // A regular file used as a folder gives a different error from a missing name, and the empty
    // path counts as missing.
    const std::vector<Case> cases = {
        {dir / "missing", std::errc::no_such_file_or_directory},
        {dir / "file/inside", std::errc::not_a_directory},
        {"", std::errc::no_such_file_or_directory},
    };
    for (const Case& c : cases) {
        std::error_code error;
        EXPECT_FALSE(entryInfo(c.path, error).has_value()) << c.path;
        EXPECT_EQ(error, c.expected) << c.path << ": " << error.message();
    }
}

TEST(EntryInfoTest, HardLinksShareOneIdentity) {
    test::TempDir dir;
    writeFile(dir / "original", "data");
    // Holds the same bytes as the original, so an identity drawn from content or size would
    // wrongly match it.
    writeFile(dir / "other", "data");
    ASSERT_EQ(link((dir / "original").c_str(), (dir / "second").c_str()), 0);

    std::error_code error;
    auto original = entryInfo(dir / "original", error);
    auto second = entryInfo(dir / "second", error);
    auto other = entryInfo(dir / "other", error);
    ASSERT_TRUE(original && second && other);
    EXPECT_EQ(original->identity, second->identity);
    EXPECT_NE(original->identity, other->identity);
    EXPECT_EQ(original->linkCount, 2u);
    EXPECT_EQ(other->linkCount, 1u);

    // The same entry read by a name relative to an open folder must carry the identity found
    // through its full path.
    int dirFd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    auto relative = entryInfoAt(dirFd, "second", error);
    // Closed before the assertion, which leaves the test on failure and would otherwise leak the
    // descriptor.
    close(dirFd);
    ASSERT_TRUE(relative.has_value()) << error.message();
    EXPECT_EQ(relative->identity, original->identity);

    // Three insertions leave two members because the hard links compare equal; this needs the hash
    // of FileIdentity to agree with its equality.
    std::unordered_set<FileIdentity> seen{original->identity, second->identity, other->identity};
    EXPECT_EQ(seen.size(), 2u);
}

TEST(EntryInfoTest, AllocatedSizeCountsOnlyWrittenBlocks) {
    test::TempDir dir;
    constexpr off_t kSize = 1 << 20;
    int sparse = open((dir / "sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(sparse, 0);
    // Extending with ftruncate writes no data, so the file claims 1 << 20 = 1048576 bytes while
    // the file system need not store them.
    ASSERT_EQ(ftruncate(sparse, kSize), 0);
    close(sparse);
    writeFile(dir / "written", std::string(kSize, 'x'));

    std::error_code error;
    auto hole = entryInfo(dir / "sparse", error);
    auto full = entryInfo(dir / "written", error);
    ASSERT_TRUE(hole && full);
    EXPECT_EQ(hole->logicalSize, static_cast<std::uint64_t>(kSize));
    EXPECT_EQ(full->logicalSize, static_cast<std::uint64_t>(kSize));
    // Needs a file system that supports holes. The next check likewise needs one that does not
    // compress, since a run of one letter could otherwise take less than its logical size.
    EXPECT_LT(hole->allocatedSize, static_cast<std::uint64_t>(kSize));
    EXPECT_GE(full->allocatedSize, static_cast<std::uint64_t>(kSize));
    EXPECT_EQ(full->allocatedSize % 512, 0u);
}

TEST(EntryInfoTest, DatesOwnerAndMode) {
    test::TempDir dir;
    // The second of slack on either side absorbs the difference between this clock and the coarser
    // time a file system may stamp.
    auto before = std::chrono::system_clock::now() - std::chrono::seconds(1);
    writeFile(dir / "file", "x");
    auto after = std::chrono::system_clock::now() + std::chrono::seconds(1);

    // 2001-09-09 01:46:40.123456789 UTC, far from the creation time.
    const timespec times[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    // Sets the access and modification times but not the creation time, so a creationDate copied
    // from the modification time would land in 2001 and miss the window checked below.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "file").c_str(), times, 0), 0);
    // chmod ignores the umask, so the mode is exactly 0640 whatever the environment.
    ASSERT_EQ(chmod((dir / "file").c_str(), 0640), 0);
    // Root can give the file away, so there the owner is made to differ from the running user. An
    // ordinary user cannot, and the file keeps the uid that created it.
    const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
    if (geteuid() == 0) {
        ASSERT_EQ(chown((dir / "file").c_str(), owner, 65534), 0);
    }

    std::error_code error;
    auto info = entryInfo(dir / "file", error);
    ASSERT_TRUE(info.has_value()) << error.message();
    EXPECT_EQ(info->modificationDate.time_since_epoch(),
              std::chrono::seconds(1000000000) + std::chrono::nanoseconds(123456789));
    // A file system may keep no creation time; the window is then not checked.
    if (info->creationDate) {
        EXPECT_GE(*info->creationDate, before);
        EXPECT_LE(*info->creationDate, after);
    }
    EXPECT_EQ(info->ownerUid, owner);
    EXPECT_TRUE(S_ISREG(info->mode));
    // The mask strips the file type bits, which the line above has already tested.
    EXPECT_EQ(info->mode & 07777, 0640u);
}

// What was read earlier at a path and what stands there after one change: the kind of change each is.
TEST(EntryInfoTest, IdentityTellsANewEntryFromTheOneReadBefore) {
    test::TempDir dir;
    // Uses EXPECT because ASSERT cannot stand in a lambda that returns a value; a failed read is
    // reported and an empty identity lets the loop go on.
    const auto identityOf = [](const std::string& path) {
        std::optional<EntryIdentity> identity = entryIdentity(path);
        EXPECT_TRUE(identity.has_value()) << path;
        return identity.value_or(EntryIdentity{});
    };
    const auto makeFolder = [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; };
    const auto removeFolder = [](const std::string& path) { ASSERT_EQ(rmdir(path.c_str()), 0) << path; };
    // Put on the file before and after the rewrite, so the modification time cannot give the
    // change away.
    const timespec kept[2] = {{1000000000, 0}, {1000000000, 0}};

    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        std::function<void(const std::string&)> change;
        IdentityChange expected;
    };
    const std::vector<Case> cases = {
        {"untouched folder", makeFolder, [](const std::string&) {}, IdentityChange::none},
        {"folder removed and made again", makeFolder,
         [&](const std::string& path) {
             // The new folder may get the inode just freed, so the inode number alone would not
             // prove a replacement.
             removeFolder(path);
             makeFolder(path);
         },
         IdentityChange::replaced},
        {"file where the folder was", makeFolder,
         [&](const std::string& path) {
             removeFolder(path);
             writeFile(path, "x");
         },
         IdentityChange::replaced},
        {"file rewritten in place, size and time put back",
         [&](const std::string& path) {
             writeFile(path, "old");
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), kept, 0), 0);
         },
         [&](const std::string& path) {
             // Opening for both reading and writing does not truncate, so "new" overwrites the
             // three bytes of "old" on the same inode and the size stays 3.
             std::ofstream(path, std::ios::in | std::ios::out) << "new";
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), kept, 0), 0);
         },
         IdentityChange::rewritten},
        {"file grown", [](const std::string& path) { writeFile(path, "old"); },
         [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; },
         IdentityChange::rewritten},
    };
    for (const Case& c : cases) {
        // The case name doubles as the file name, so names must be unique and free of slashes or
        // one case would meet another's leftovers.
        const std::string path = dir / c.name;
        c.make(path);
        const EntryIdentity before = identityOf(path);
        c.change(path);
        EXPECT_EQ(identityChange(before, identityOf(path)), c.expected) << c.name;
    }
}

// The file system hands a freed inode to the next entry made: only the origin tells the two apart, and an
// identity kept without one is judged on what it has.
TEST(EntryInfoTest, OriginTellsEntriesOnOneInodeApart) {
    test::TempDir dir;
    ASSERT_EQ(mkdir((dir / "Project").c_str(), 0755), 0);
    const std::optional<EntryIdentity> now = entryIdentity(dir / "Project");
    ASSERT_TRUE(now && now->origin);

    EntryIdentity earlier = *now;
    // Plays a former entry that had the same inode but was born a second earlier; everything else
    // in the two identities is equal.
    earlier.origin->time -= std::chrono::seconds(1);
    EXPECT_EQ(identityChange(earlier, *now), IdentityChange::replaced);

    // With the origin gone from one side there is nothing left that differs, so the answer falls
    // back to no change.
    earlier.origin.reset();
    EXPECT_EQ(identityChange(earlier, *now), IdentityChange::none);

    // Where the file system keeps no birth time, the inode's last change stands in for it.
    std::error_code error;
    std::optional<EntryInfo> info = entryInfo(dir / "Project", error);
    ASSERT_TRUE(info.has_value());
    // Simulates a file system without birth times, whatever the real one offers.
    info->creationDate.reset();
    EXPECT_EQ(info->origin(), (EntryOrigin{EntryOrigin::Clock::change, info->changeDate}));
}

}  // namespace
}  // namespace novra::fs
