#include "app/core/apps/installed_application.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "tests/support/app_bundle_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::AppBundleSpec;

class InstalledApplicationTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
};

TEST_F(InstalledApplicationTest, DescribesEachKindOfBundle) {
    using Format = AppBundleSpec::Format;
    struct Case {
        const char* entry;
        AppBundleSpec spec;
        InstalledApplication expected;
    };
    const std::string root = dir / "Applications";
    const Case cases[] = {
        {"Editor.app",
         {.identifier = "com.example.editor",
          .displayName = "My Editor",
          .bundleName = "Editor",
          .shortVersion = "2.1",
          .buildVersion = "2100",
          .format = Format::xml},
         {root + "/Editor.app", "My Editor", "com.example.editor", "2.1", false}},
        {"Bar.app",
         {.identifier = "com.example.bar",
          .bundleName = "Bar",
          .buildVersion = "77",
          .format = Format::binary},
         {root + "/Bar.app", "Bar", "com.example.bar", "77", false}},
        {"Quiet.app",
         {.identifier = "com.example.quiet", .format = Format::text},
         {root + "/Quiet.app", "Quiet", "com.example.quiet", std::nullopt, false}},
        {"Tool.APP",
         {.identifier = "com.example.tool", .displayName = "", .format = Format::xml},
         {root + "/Tool.APP", "", "com.example.tool", std::nullopt, false}},
        {"Nameless.app",
         {.displayName = "Nameless Thing", .format = Format::xml},
         {root + "/Nameless.app", "Nameless Thing", std::nullopt, std::nullopt, true}},
        {"Safari.app",
         {.identifier = "com.apple.Safari", .format = Format::binary},
         {root + "/Safari.app", "Safari", "com.apple.Safari", std::nullopt, true}},
        {"Empty.app",
         {.format = Format::none},
         {root + "/Empty.app", "Empty", std::nullopt, std::nullopt, true}},
    };
    for (const Case& c : cases) {
        test::makeAppBundle(tree, std::string("Applications/") + c.entry, c.spec);
    }
    tree.fileWithContent("Applications/Broken.app/Contents/Info.plist", "<plist><dict><key>CFBundle");
    tree.fileWithContent("Applications/Plain.app", "not a folder");
    test::makeAppBundle(tree, "Applications/.Hidden.app", {.identifier = "com.example.hidden"});
    test::makeAppBundle(tree, "Applications/Other.bundle", {.identifier = "com.example.other"});

    std::vector<InstalledApplication> listed = listInstalledApplications({root});

    std::vector<InstalledApplication> expected;
    for (const Case& c : cases) expected.push_back(c.expected);
    expected.push_back({root + "/Broken.app", "Broken", std::nullopt, std::nullopt, true});
    expected.push_back({root + "/Plain.app", "Plain", std::nullopt, std::nullopt, true});
    ASSERT_EQ(listed.size(), expected.size());
    for (const InstalledApplication& application : expected) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), application), listed.end()) << application.url;
    }
}

TEST_F(InstalledApplicationTest, SortsByNameIgnoringCaseAndKeepsDiscoveryOrderOfEqualNames) {
    test::makeAppBundle(tree, "first/One.app", {.identifier = "com.example.one", .displayName = "b"});
    test::makeAppBundle(tree, "first/Two.app", {.identifier = "com.example.two", .displayName = "A"});
    test::makeAppBundle(tree, "second/Three.app", {.identifier = "com.example.three", .displayName = "a"});

    std::vector<InstalledApplication> listed = listInstalledApplications({dir / "second", dir / "first"});

    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].url, dir / "second/Three.app");
    EXPECT_EQ(listed[1].url, dir / "first/Two.app");
    EXPECT_EQ(listed[2].url, dir / "first/One.app");
}

TEST_F(InstalledApplicationTest, ListsEachBundleOnceByStandardisedPathButAgainThroughALinkedRoot) {
    test::makeAppBundle(tree, "apps/Tool.app", {.identifier = "com.example.tool"});
    tree.symlink("linked", dir / "apps");

    std::vector<InstalledApplication> listed =
        listInstalledApplications({dir / "apps", dir / "./apps/", dir / "missing", dir / "linked"});

    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].url, dir / "apps/Tool.app");
    EXPECT_EQ(listed[1].url, dir / "linked/Tool.app");
}

TEST_F(InstalledApplicationTest, IdentityIsTheStandardisedPathAndHashFollowsEquality) {
    InstalledApplication plain{"/Applications/Foo.app", "Foo", "com.example.foo", "1", false};
    InstalledApplication dotted = plain;
    dotted.url = "/Applications/./Foo.app";
    EXPECT_EQ(plain.identity(), dotted.identity());
    EXPECT_NE(plain, dotted);

    InstalledApplication noVersion = plain;
    noVersion.version = std::nullopt;
    InstalledApplication emptyVersion = plain;
    emptyVersion.version = "";
    std::unordered_set<InstalledApplication> set{plain, noVersion, emptyVersion, plain};
    EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace novra
