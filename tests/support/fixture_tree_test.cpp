/*
 * Checks the tree builder against what the file system reports, through lstat, readlink and
 * reading the bytes back. Each test builds in its own temporary folder with the umask cleared, and
 * the previous umask returns afterwards. The tests cover content and modes, then times, then
 * folders, links and sparse files.
 */
#include "tests/support/fixture_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "tests/support/temp_dir.h"

namespace novra::test {
namespace {

class FixtureTreeTest : public ::testing::Test {
protected:
    // A permissive umask would hide a builder that leaves modes to it.
    void SetUp() override { previousUmask_ = umask(0); }
    // The umask belongs to the whole process, so leaving it at zero would leak into later tests.
    void TearDown() override { umask(previousUmask_); }

    // Looks at the entry itself, so a symbolic link is not followed. A failed call is recorded as
    // a test failure and yields a zeroed struct.
    static struct stat lstatOf(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
        return info;
    }

    TempDir dir_;
    // Must stay declared after `dir_`, whose path its initializer reads.
    FixtureTree tree_{dir_.path()};

private:
    mode_t previousUmask_ = 0;
};

TEST_F(FixtureTreeTest, FilesHoldTheRequestedBytesAndMode) {
    struct Case {
        FileOptions options;
        std::string content;
    };
    const Case cases[] = {
        {{}, ""},
        {{.size = 5}, "xxxxx"},
        {{.size = 5, .pattern = "ab", .mode = 0600}, "ababa"},
        {{.size = 3, .pattern = std::string(1, '\0'), .mode = 0000}, std::string(3, '\0')},
        // Longer than one write chunk, with a pattern that does not divide it.
        {{.size = 70001, .pattern = "abc"},
         [] {
             std::string s;
             while (s.size() < 70001) s += "abc";
             return s.substr(0, 70001);
         }()},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        // The number gives each case a new name, because the builder refuses an existing file;
        // from the second case on, the parent folders already exist.
        std::string path = tree_.file("nested/folder/file" + std::to_string(index++), c.options);
        EXPECT_EQ(readFileContent(path), c.content);
        struct stat info = lstatOf(path);
        // The mask drops the file type bits and keeps the permissions with setuid, setgid and
        // sticky.
        EXPECT_EQ(info.st_mode & 07777, c.options.mode);
        EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), c.options.size);
    }
    EXPECT_EQ(lstatOf(tree_.path("nested/folder")).st_mode & 07777, 0755u);
}

TEST_F(FixtureTreeTest, TimesAreSetToTheNanosecond) {
    Date modified = dateFromSecondsSince1970(1'600'000'000) + std::chrono::nanoseconds(123'456'789);
    Date accessed = dateFromSecondsSince1970(1'500'000'000) + std::chrono::nanoseconds(7);
    std::string both = tree_.file("both", {.modified = modified, .accessed = accessed});
    std::string link = tree_.symlink("link", "both");
    // The two dates are swapped here, so a call that followed the link would turn the target's
    // 1,600,000,000 into 1,500,000,000 and fail the checks below.
    setTimes(link, accessed, modified);

    struct stat info = lstatOf(both);
    EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 123'456'789);
    EXPECT_EQ(info.st_atim.tv_sec, 1'500'000'000);
    EXPECT_EQ(info.st_atim.tv_nsec, 7);
    // The link got its own times; its target kept the ones above.
    EXPECT_EQ(lstatOf(link).st_mtim.tv_sec, 1'500'000'000);
}

TEST_F(FixtureTreeTest, FoldersLinksAndSparseFiles) {
    std::string folder = tree_.folder("private", 0700);
    // Creating a file inside must not reset the folder's 0700 to the 0755 of new parents; the mode
    // is checked after this.
    std::string original = tree_.fileWithContent("private/original", "shared bytes");
    std::string hard = tree_.hardLink("elsewhere/second-name", "private/original");
    std::string soft = tree_.symlink("links/dangling", "../missing/target");
    std::string sparse = tree_.sparseFile("sparse", 8 << 20);

    EXPECT_EQ(lstatOf(folder).st_mode & 07777, 0700u);
    EXPECT_TRUE(S_ISDIR(lstatOf(folder).st_mode));

    EXPECT_EQ(lstatOf(hard).st_ino, lstatOf(original).st_ino);
    EXPECT_EQ(lstatOf(hard).st_nlink, 2u);
    EXPECT_EQ(readFileContent(hard), "shared bytes");

    EXPECT_TRUE(S_ISLNK(lstatOf(soft).st_mode));
    char target[PATH_MAX] = {};
    // readlink adds no terminator; the byte held back in the zeroed buffer provides it.
    ASSERT_GT(readlink(soft.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../missing/target");

    struct stat info = lstatOf(sparse);
    EXPECT_EQ(info.st_size, 8 << 20);
    // st_blocks counts units of 512 bytes, so fewer allocated bytes than the 8,388,608 of apparent
    // size prove a hole.
    EXPECT_LT(info.st_blocks * 512, info.st_size);
    EXPECT_EQ(readFileContent(sparse), std::string(8 << 20, '\0'));

    setPermissions(original, 0640);
    EXPECT_EQ(lstatOf(original).st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace novra::test
