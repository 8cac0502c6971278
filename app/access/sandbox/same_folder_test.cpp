/*
 * Runs a table of picked and expected paths through `isSameFolder`, over a real tree with links, a
 * parent, a child and a sibling, so both the identity check and the path fallback are reached.
 */
#include "app/access/sandbox/same_folder.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(SameFolderTest, RecognisesTheFolderByIdentityOrResolvedPath) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string home = tree.folder("home/user");
    tree.folder("home/user/Documents");
    tree.folder("home/other");
    tree.symlink("link-to-home", home);
    // The target is relative, so it is resolved from the link's own folder: "home/user-link" leads
    // to "home/user".
    tree.symlink("home/user-link", "user");

    struct Case {
        std::string picked;
        std::string expected;
        bool same;
    };
    const Case cases[] = {
        {home, home, true},
        {home + "/", home, true},
        {tree.path("link-to-home"), home, true},
        {tree.path("home/user-link"), home, true},
        {tree.path("home/other/../user"), home, true},
        {tree.path("home"), home, false},
        {tree.path("home/user/Documents"), home, false},
        {tree.path("home/other"), home, false},
        // Neither can be examined: the resolved paths decide.
        {tree.path("missing/a/../b"), tree.path("missing/b"), true},
        {tree.path("missing/a"), tree.path("missing/b"), false},
    };
    // `EXPECT_EQ` lets the remaining rows run after a failure; the picked path tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(isSameFolder(c.picked, c.expected), c.same) << c.picked;
}

}  // namespace
}  // namespace novra
