/*
 * Checks readWholeFile against real files in a temporary directory and against /proc, both for the
 * content returned and for the error that comes with it. The first test goes through the kinds of
 * thing a path may name, the second through files around the size cap, and the third reads a file
 * whose length shows only while it is read.
 */
#include "platform/fs/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra::fs {
namespace {

TEST(WholeFileTest, ReadsRegularFilesAndSaysWhyItReadsNothingElse) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string file = tree.fileWithContent("doc.json", "{\"a\": 1}");
    tree.symlink("link.json", file);
    tree.folder("folder");
    const std::string big = tree.file("big.bin", {.size = 200 * 1024});
    // Nobody opens the other end of this pipe, so a blocking open for reading would hang the test
    // here instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    struct Case {
        std::string path;
        std::optional<std::string> content;
        std::error_code error;
    };
    const Case cases[] = {
        {file, "{\"a\": 1}", {}},
        {dir / "link.json", "{\"a\": 1}", {}},
        {dir / "missing", std::nullopt, std::make_error_code(std::errc::no_such_file_or_directory)},
        {dir / "folder", std::nullopt, std::make_error_code(std::errc::invalid_argument)},
        {dir / "pipe", std::nullopt, std::make_error_code(std::errc::invalid_argument)},  // never waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts out as an error, so the rows that succeed also prove that it is cleared and not
        // merely left alone.
        std::error_code error = std::make_error_code(std::errc::io_error);
        EXPECT_EQ(readWholeFile(c.path, error), c.content);
        EXPECT_EQ(error, c.error);
    }
    // The overload without an error or a cap. A failed read counts as size 0 here and so fails the
    // comparison.
    EXPECT_EQ(readWholeFile(big).value_or("").size(), 200u * 1024);
}

TEST(WholeFileTest, AFileAboveTheCapIsTooLargeWhateverSizeItClaims) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string atCap = tree.fileWithContent("at-cap.json", std::string(1000, 'x'));
    const std::string overCap = tree.fileWithContent("over-cap.json", std::string(1001, 'x'));
    // Claims 64 GiB and holds none of it: neither its claim nor its reading may cost that much memory.
    const std::string sparse = dir / "sparse.json";
    ASSERT_EQ(::truncate(tree.fileWithContent("sparse.json", "").c_str(), 64LL << 30), 0);

    struct Case {
        std::string path;
        std::size_t maxBytes;
        std::optional<std::size_t> size;  // of the content read; none when too large
    };
    // The cap itself is still allowed: 1000 bytes pass under 1000, 1001 do not, and the same 1001
    // pass once the cap is 1001.
    const Case cases[] = {
        {atCap, 1000, 1000},
        {overCap, 1000, std::nullopt},
        {overCap, 1001, 1001},
        {sparse, 16 << 20, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " capped at " + std::to_string(c.maxBytes));
        std::error_code error;
        const auto content = readWholeFile(c.path, error, c.maxBytes);
        if (c.size) {
            ASSERT_TRUE(content.has_value());
            EXPECT_EQ(content->size(), *c.size);
            EXPECT_FALSE(error);
        } else {
            EXPECT_EQ(content, std::nullopt);
            EXPECT_EQ(error, std::make_error_code(std::errc::file_too_large));
        }
    }
}

TEST(WholeFileTest, AFileThatGrowsPastTheCapWhileItIsReadIsTooLarge) {
    // /proc files claim no size at all; only the reading can tell how much they hold.
    std::error_code error;
    // The cap of 16 bytes is passed within the first lines; the 1 MiB below leaves ample room for
    // the same file.
    EXPECT_EQ(readWholeFile("/proc/self/status", error, 16), std::nullopt);
    EXPECT_EQ(error, std::make_error_code(std::errc::file_too_large));
    EXPECT_TRUE(readWholeFile("/proc/self/status", error, 1 << 20).has_value());
}

}  // namespace
}  // namespace novra::fs
