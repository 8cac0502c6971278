#include "platform/fs/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
        std::error_code error = std::make_error_code(std::errc::io_error);
        EXPECT_EQ(readWholeFile(c.path, error), c.content);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(readWholeFile(big).value_or("").size(), 200u * 1024);
}

}  // namespace
}  // namespace novra::fs
