/*
 * Builds a small tree of application bundles in a temporary folder and checks which of them the
 * index finds, under which paths and in what order. Each bundle that must stay out has its own
 * identifier, so a wrong hit shows which limit failed. The list of standard folders is checked
 * separately, without touching the disk.
 */
#include "app/core/apps/application_index.h"

#include <gtest/gtest.h>

#include "tests/support/app_bundle_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(ApplicationIndexTest, FindsBundlesByIdentifierBelowTheRoots) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    test::makeAppBundle(tree, "first/Tool.app", {.identifier = "com.example.tool"});
    test::makeAppBundle(tree, "first/Tool.app/Contents/Helpers/Helper.app",
                        {.identifier = "com.example.helper"});
    // The folders a, b and c are levels 1 to 3, which puts Deep.app at level 4, the last one
    // searched; TooDeep.app below d is at level 5.
    test::makeAppBundle(tree, "first/a/b/c/Deep.app",
                        {.identifier = "com.example.deep", .format = test::AppBundleSpec::Format::binary});
    test::makeAppBundle(tree, "first/a/b/c/d/TooDeep.app", {.identifier = "com.example.toodeep"});
    test::makeAppBundle(tree, "first/.hidden/Hidden.app", {.identifier = "com.example.hidden"});
    test::makeAppBundle(tree, "second/Tool Copy.app", {.identifier = "com.example.tool"});
    test::makeAppBundle(tree, "elsewhere/Linked.app", {.identifier = "com.example.linked"});
    tree.symlink("second/Linked.app", dir / "elsewhere/Linked.app");
    // Following this link would reach Linked.app a second time, under another path.
    tree.symlink("second/folder-link", dir / "elsewhere");

    // "first" is given twice and must not double its entries; "missing" does not exist and must
    // add nothing.
    const ApplicationIndex index({dir / "first", dir / "second", dir / "first", dir / "missing"});

    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"com.example.tool", {dir / "first/Tool.app", dir / "second/Tool Copy.app"}},
        {"com.example.deep", {dir / "first/a/b/c/Deep.app"}},
        {"com.example.linked", {dir / "second/Linked.app"}},
        {"com.example.helper", {}},
        {"com.example.toodeep", {}},
        {"com.example.hidden", {}},
        {"COM.EXAMPLE.TOOL", {}},
        {"", {}},
    };
    for (const auto& [identifier, urls] : cases) {
        EXPECT_EQ(applicationURLsForBundleID(identifier, index), urls) << identifier;
    }
}

TEST(ApplicationIndexTest, StandardFoldersEndWithTheHomeApplications) {
    EXPECT_EQ(standardApplicationFolders("/home/ana"),
              (std::vector<std::string>{"/Applications", "/Applications/Utilities", "/System/Applications",
                                        "/System/Applications/Utilities", "/home/ana/Applications"}));
}

}  // namespace
}  // namespace novra
