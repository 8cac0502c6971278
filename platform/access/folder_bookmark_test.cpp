/*
 * Checks folder bookmarks against real folders in a temporary directory: made, resolved, then
 * resolved again after the folder was moved, removed or replaced. Hand-written JSON covers data
 * that makeFolderBookmark would not produce.
 */
#include "platform/access/folder_bookmark.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

PreferenceData bytes(std::string_view text) { return PreferenceData(text.begin(), text.end()); }

TEST(FolderBookmarkTest, ResolvesTheFolderItWasMadeFor) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string folder = tree.folder("granted");
    const auto bookmark = makeFolderBookmark(folder);
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(resolveFolderBookmark(*bookmark), (ResolvedFolderBookmark{folder, false}));

    // Through a link the bookmark keeps the path picked and describes the folder behind it.
    const std::string link = tree.symlink("link", folder);
    const auto linked = makeFolderBookmark(link);
    ASSERT_TRUE(linked);
    EXPECT_EQ(resolveFolderBookmark(*linked), (ResolvedFolderBookmark{link, false}));
}

TEST(FolderBookmarkTest, IsStaleWhenAnotherFolderTookThePath) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string folder = tree.folder("granted");
    const auto bookmark = makeFolderBookmark(folder);
    ASSERT_TRUE(bookmark);
    // The old folder is kept elsewhere so the new one cannot reuse its inode.
    std::filesystem::rename(folder, tree.path("moved"));
    // The path is a folder again but with another inode, so resolving still answers the path and
    // only marks it stale.
    tree.folder("granted");
    EXPECT_EQ(resolveFolderBookmark(*bookmark), (ResolvedFolderBookmark{folder, true}));
}

TEST(FolderBookmarkTest, DoesNotResolveWithoutAFolderOrABookmark) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string gone = tree.folder("gone");
    const auto goneBookmark = makeFolderBookmark(gone);
    const std::string replaced = tree.folder("replaced");
    const auto replacedBookmark = makeFolderBookmark(replaced);
    // Both are dereferenced in the table below, which is undefined for an empty optional.
    ASSERT_TRUE(goneBookmark && replacedBookmark);
    std::filesystem::remove(gone);
    std::filesystem::remove(replaced);
    tree.fileWithContent("replaced", "now a file");

    struct Case {
        const char* name;
        PreferenceData data;
    };
    // The rows fail at different steps: the first two at the folder lookup, the next two at
    // parsing, the rest at the checks on the parsed document. Rows with "/" name a folder that
    // exists, so only the missing or negative numbers can cause the refusal.
    const Case cases[] = {
        {"folder removed", *goneBookmark},
        {"folder replaced by a file", *replacedBookmark},
        {"empty data", {}},
        {"not JSON", bytes("\x01\x02garbage")},
        {"not an object", bytes("[1,2]")},
        {"no identity", bytes(R"({"path":"/"})")},
        {"relative path", bytes(R"({"path":"granted","device":1,"inode":2})")},
        {"negative inode", bytes(R"({"path":"/","device":1,"inode":-2})")},
    };
    // The row name is printed on failure, since the loop shares one expectation.
    for (const Case& c : cases) EXPECT_FALSE(resolveFolderBookmark(c.data)) << c.name;
}

TEST(FolderBookmarkTest, IsMadeOnlyForAnExistingFolderByAbsolutePath) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    tree.folder("folder");
    EXPECT_FALSE(makeFolderBookmark(tree.fileWithContent("file", "x")));
    EXPECT_FALSE(makeFolderBookmark(tree.path("missing")));
    // Refused for its missing leading slash before the disk is looked at; the same folder by its
    // full path is accepted on the next line.
    EXPECT_FALSE(makeFolderBookmark("folder"));
    EXPECT_TRUE(makeFolderBookmark(tree.path("folder")));
}

}  // namespace
}  // namespace novra
