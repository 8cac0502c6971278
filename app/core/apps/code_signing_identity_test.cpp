/*
 * Checks readCodeSigningIdentity against bundles built on disk in a temporary folder. One test
 * runs a table of identity files with the result each must give; the other takes a file's
 * permissions away from a second user and compares what that user and the owner get.
 */
#include "app/core/apps/code_signing_identity.h"

#include <gtest/gtest.h>

#include "tests/support/app_bundle_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(CodeSigningIdentityTest, ReadsTheIdentityFile) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    struct Case {
        const char* name;
        std::optional<std::string> identityJson;
        std::optional<CodeSigningIdentity> expected;
    };
    // A bad group name drops only that name ("group.bad one" has a space), while one element that
    // is no text empties the whole list. A team of the wrong kind still leaves an identity.
    const Case cases[] = {
        {"unsigned", std::nullopt, CodeSigningIdentity{}},
        {"team and groups",
         R"({"teamIdentifier": "ABCDE12345", "applicationGroups": ["group.com.example.tools", "group.bad one", "x.y"]})",
         CodeSigningIdentity{"ABCDE12345", {"group.com.example.tools", "x.y"}}},
        {"no team", R"({"applicationGroups": ["group.a.b"]})",
         CodeSigningIdentity{std::nullopt, {"group.a.b"}}},
        {"empty team, no groups", R"({"teamIdentifier": ""})", CodeSigningIdentity{}},
        {"team of the wrong kind", R"({"teamIdentifier": 7, "applicationGroups": "group.a.b"})",
         CodeSigningIdentity{}},
        {"a group that is no text", R"({"applicationGroups": ["group.a.b", 3]})", CodeSigningIdentity{}},
        {"not an object", R"(["ABCDE12345"])", std::nullopt},
        {"malformed", R"({"teamIdentifier": )", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string bundle =
            test::makeAppBundle(tree, std::string(c.name) + ".app",
                                {.identifier = "com.example.app", .identityJson = c.identityJson});
        EXPECT_EQ(readCodeSigningIdentity(bundle), c.expected) << c.name;
    }
    EXPECT_EQ(readCodeSigningIdentity(dir / "nothing-here.app"), std::nullopt);
    EXPECT_EQ(readCodeSigningIdentity(""), std::nullopt);
}

TEST(CodeSigningIdentityTest, AnUnreadableIdentityFileGivesNoIdentity) {
    test::TempDir dir;
    dir.allowOthers();
    test::FixtureTree tree(dir.path());
    const std::string bundle = test::makeAppBundle(
        tree, "Locked.app",
        {.identifier = "com.example.locked", .identityJson = R"({"teamIdentifier": "T"})"});
    // Mode 0600 leaves the file readable to its owner only, so the case is neither a missing
    // bundle nor an unsigned one.
    test::setPermissions(bundle + "/Contents/_CodeSignature/identity.json", 0600);

    test::runAsNobody([&] { EXPECT_EQ(readCodeSigningIdentity(bundle), std::nullopt); });
    // The owner reads the same file, which shows that the permissions alone made the read above
    // fail.
    EXPECT_EQ(readCodeSigningIdentity(bundle), (CodeSigningIdentity{"T", {}}));
}

}  // namespace
}  // namespace novra
