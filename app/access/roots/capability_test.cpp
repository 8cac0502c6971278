/*
 * Checks capabilities and roots as values: raw names, equality and hashing, the JSON form in both
 * directions, the documents decoding refuses, and titles that change with the language. The tests
 * are independent, but the last one overrides the resource directory for the process and has to
 * put it back.
 */
#include "app/access/roots/capability.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "app/core/language/localized.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(GrantedRootTest, RawValuesGoBothWays) {
    for (GrantedRoot root : kAllGrantedRoots) EXPECT_EQ(grantedRootFromRawValue(rawValue(root)), root);
    EXPECT_EQ(rawValue(GrantedRoot::externalVolumes), "externalVolumes");
    // Matching is case-sensitive: the capital E alone makes this a different string.
    EXPECT_EQ(grantedRootFromRawValue("ExternalVolumes"), std::nullopt);
    EXPECT_EQ(grantedRootFromRawValue(""), std::nullopt);
}

TEST(CapabilityTest, EqualsAndHashesByCaseAndRoot) {
    const std::unordered_set<Capability> all = {Capability::container(),
                                                Capability::home(),
                                                Capability::root(GrantedRoot::applications),
                                                Capability::root(GrantedRoot::homebrew),
                                                Capability::root(GrantedRoot::externalVolumes),
                                                Capability::fullDisk()};
    // Six survivors show that no two compare equal. If the root were left out of the comparison,
    // the three root capabilities would collapse into one and the size would be 4.
    EXPECT_EQ(all.size(), 6u);
    EXPECT_EQ(Capability::root(GrantedRoot::homebrew), Capability::root(GrantedRoot::homebrew));
    EXPECT_NE(Capability::root(GrantedRoot::homebrew), Capability::root(GrantedRoot::applications));
    EXPECT_TRUE(all.count(Capability::root(GrantedRoot::homebrew)));
}

TEST(CapabilityTest, CodesInTheKeyedForm) {
    struct Case {
        Capability capability;
        const char* json;
    };
    const Case cases[] = {
        {Capability::container(), R"({"container":{}})"},
        {Capability::home(), R"({"home":{}})"},
        {Capability::root(GrantedRoot::externalVolumes), R"({"root":{"_0":"externalVolumes"}})"},
        {Capability::fullDisk(), R"({"fullDisk":{}})"},
    };
    for (const Case& c : cases) {
        // dump() without arguments writes no whitespace, so the expected texts must be compact
        // too.
        EXPECT_EQ(encodeCapability(c.capability).dump(), c.json);
        EXPECT_EQ(decodeCapability(nlohmann::json::parse(c.json)), c.capability) << c.json;
    }
}

TEST(CapabilityTest, RefusesDocumentsThatAreNotOneCase) {
    struct Case {
        const char* json;
        const char* message;  // null: any message
    };
    // The first three rows hold two, zero and zero known keys, since "other" names no case, so
    // they share the fixed text. The remaining rows fail on content: an unknown root, a missing
    // "_0", a value that is not an object and a document that is an array.
    const Case cases[] = {
        {R"({"home":{},"container":{}})", "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"other":{}})", "Invalid number of keys found, expected one."},
        {R"({"root":{"_0":"volumes"}})", nullptr},
        {R"({"root":{}})", nullptr},
        {R"({"home":true})", nullptr},
        {R"(["home"])", nullptr},
    };
    for (const Case& c : cases) {
        try {
            // Each text is valid JSON, so the parse succeeds and the refusal comes from decoding;
            // an exception of another type would escape the catch and fail the test.
            decodeCapability(nlohmann::json::parse(c.json));
            ADD_FAILURE() << "decoded " << c.json;
        } catch (const CapabilityDecodingError& error) {
            if (c.message) {
                EXPECT_STREQ(error.what(), c.message) << c.json;
            }
        }
    }
}

TEST(CapabilityTest, TitlesFollowTheInterfaceLanguageAtEachCall) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    // No English table is written, so the English texts expected below have to come out without
    // one.
    tree.fileWithContent("de.lproj/Access.json", R"({"Home folder": "Privatordner"})");
    setMainResourceDirectoryForTesting(dir.path());
    applyLanguageBundle(AppLanguage::en);
    EXPECT_EQ(Capability::home().title(), "Home folder");
    EXPECT_EQ(Capability::fullDisk().title(), "Full Disk Access");
    EXPECT_EQ(Capability::root(GrantedRoot::externalVolumes).explanation(),
              "Needed to empty the Trash of external disks and measure what they hold.");
    applyLanguageBundle(AppLanguage::de);
    EXPECT_EQ(Capability::home().title(), "Privatordner");
    setMainResourceDirectoryForTesting(std::nullopt);
}

}  // namespace
}  // namespace novra
