/*
 * Checks the path rules through one table: a row names a rule, gives one or two inputs and states
 * the expected text. apply sends the row to the matching function and turns true or false into
 * words, so that one comparison serves them all. A small tree of folders and links is built first,
 * because the resolving rows and some "/private" rows ask the file system. The expected paths are
 * built from the temporary folder's own path, which must therefore already be standardised and
 * free of links.
 */
#include "platform/fs/path_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra::fs {
namespace {

// The order matters: ruleName uses the value as an index into its list of names, so a new rule
// needs its name at the same position.
enum class Rule {
    expand,
    standardize,
    resolve,
    last,
    extension,
    deletingLast,
    appending,
    sameOrDescendant,
    packageExtension,
    packagePath,
};

const char* ruleName(Rule rule) {
    static const char* const names[] = {
        "expandTilde",        "standardizePath",           "resolveSymlinks",        "lastPathComponent",
        "pathExtension",      "deletingLastPathComponent", "appendingPathComponent", "isSameOrDescendant",
        "isPackageExtension", "hasPackageExtension"};
    return names[static_cast<int>(rule)];
}

// The second input is used by the joining and ancestor rules alone; the other rows leave it empty.
std::string apply(Rule rule, const std::string& a, const std::string& b) {
    auto text = [](bool value) { return std::string(value ? "true" : "false"); };
    switch (rule) {
        case Rule::expand:
            return expandTilde(a);
        case Rule::standardize:
            return standardizePath(a);
        case Rule::resolve:
            return resolveSymlinks(a);
        case Rule::last:
            return lastPathComponent(a);
        case Rule::extension:
            return pathExtension(a);
        case Rule::deletingLast:
            return deletingLastPathComponent(a);
        case Rule::appending:
            return appendingPathComponent(a, b);
        case Rule::sameOrDescendant:
            return text(isSameOrDescendant(a, b));
        case Rule::packageExtension:
            return text(isPackageExtension(a));
        case Rule::packagePath:
            return text(hasPackageExtension(a));
    }
    // Reached only by a value outside the enumeration; the odd text would then fail the
    // comparison.
    return "?";
}

// Returns nothing because ASSERT needs a void function. A failure ends this helper but not the
// calling test, which goes on and fails in the rows that use the link.
void makeLink(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

TEST(PathRulesTest, TableOfCases) {
    // Pins the home folder, so the tilde rows do not depend on the account running the test. The
    // folder need not exist, since expansion is text alone.
    test::ScopedEnvironment home("HOME", "/home/tester");
    test::TempDir dir;
    const std::string t = dir.path();
    ASSERT_EQ(mkdir((t + "/real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t + "/real/nested").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t + "/sub").c_str(), 0755), 0);
    // The links cover a relative target, an absolute one, one that climbs with "..", a link to a
    // link, a loop and a missing target. "../real" is read from "sub", the folder holding the
    // link, and so reaches the real folder.
    makeLink("real", t + "/toReal");
    makeLink(t + "/real/nested", t + "/toNested");
    makeLink("../real", t + "/sub/up");
    makeLink("toReal", t + "/chain");
    makeLink("loopB", t + "/loopA");
    makeLink("loopA", t + "/loopB");
    makeLink("nowhere", t + "/dangling");

    struct Case {
        Rule rule;
        std::string a;
        std::string b;
        std::string expected;
    };
    // Some rows differ by design. "toNested/.." standardises to the temporary folder by text, but
    // resolves to "real", the parent of the link's target. In "toReal/nested/missing/../x" the
    // walk stops at the missing name and the remaining ".." is settled by text. For "loopA/x" the
    // two links alternate, so after 40 steps, an even number, the walk is back at "loopA" and the
    // path comes out as written. The "/private" prefix goes when the shorter path exists, hence
    // the row with a missing entry keeps it.
    const std::vector<Case> cases = {
        {Rule::expand, "~", "", "/home/tester"},
        {Rule::expand, "~/x", "", "/home/tester/x"},
        {Rule::expand, "~user/x", "", "~user/x"},
        {Rule::expand, "/a/~", "", "/a/~"},

        {Rule::standardize, "", "", ""},
        {Rule::standardize, "/", "", "/"},
        {Rule::standardize, "~", "", "/home/tester"},
        {Rule::standardize, "~/", "", "/home/tester"},
        {Rule::standardize, "~/a/../b", "", "/home/tester/b"},
        {Rule::standardize, "~user", "", "~user"},
        {Rule::standardize, "//a//b/", "", "/a/b"},
        {Rule::standardize, "/a/./b/.", "", "/a/b"},
        {Rule::standardize, "/a/b/../c", "", "/a/c"},
        {Rule::standardize, "/..", "", "/"},
        {Rule::standardize, "/../a/..", "", "/"},
        {Rule::standardize, "a/../b/", "", "a/../b"},
        {Rule::standardize, "../a", "", "../a"},
        {Rule::standardize, "./", "", "."},
        {Rule::standardize, "/private" + t, "", t},
        {Rule::standardize, "/private" + t + "/", "", t},
        {Rule::standardize, "/private" + t + "/missing", "", "/private" + t + "/missing"},
        {Rule::standardize, "/private", "", "/private"},
        {Rule::standardize, "/privateer" + t, "", "/privateer" + t},
        // Text only: the link is not followed before "..".
        {Rule::standardize, t + "/toNested/..", "", t},

        {Rule::resolve, t + "/toReal", "", t + "/real"},
        {Rule::resolve, t + "/chain/", "", t + "/real"},
        {Rule::resolve, t + "/sub/up/nested", "", t + "/real/nested"},
        {Rule::resolve, t + "/toNested/..", "", t + "/real"},
        {Rule::resolve, t + "/toReal/nested/missing/../x", "", t + "/real/nested/x"},
        {Rule::resolve, t + "/toReal/missing/toReal", "", t + "/real/missing/toReal"},
        {Rule::resolve, t + "/dangling/x", "", t + "/nowhere/x"},
        {Rule::resolve, t + "/loopA/x", "", t + "/loopA/x"},
        {Rule::resolve, "/private" + t + "/toReal", "", t + "/real"},
        {Rule::resolve, "rel/./x/", "", "rel/x"},
        {Rule::resolve, "/", "", "/"},

        {Rule::last, "/a/b/", "", "b"},
        {Rule::last, "/a/b", "", "b"},
        {Rule::last, "a", "", "a"},
        {Rule::last, "/", "", "/"},
        {Rule::last, "//", "", "/"},
        {Rule::last, "", "", ""},

        {Rule::extension, "a.tar.gz", "", "gz"},
        {Rule::extension, "/x/Editor.app/", "", "app"},
        {Rule::extension, ".bashrc", "", ""},
        {Rule::extension, ".config.json", "", "json"},
        {Rule::extension, "..", "", ""},
        {Rule::extension, "a.", "", ""},
        {Rule::extension, "/a.b/c", "", ""},
        {Rule::extension, "", "", ""},

        {Rule::deletingLast, "/a/b", "", "/a"},
        {Rule::deletingLast, "/a/b/", "", "/a"},
        {Rule::deletingLast, "/a", "", "/"},
        {Rule::deletingLast, "//a", "", "/"},
        {Rule::deletingLast, "a/b", "", "a"},
        {Rule::deletingLast, "a", "", ""},
        {Rule::deletingLast, "/", "", "/"},
        {Rule::deletingLast, "", "", ""},

        {Rule::appending, "/a/", "/b", "/a/b"},
        {Rule::appending, "/", "b", "/b"},
        {Rule::appending, "", "b", "b"},
        {Rule::appending, "/a", "", "/a"},

        {Rule::sameOrDescendant, "/a/b", "/a", "true"},
        {Rule::sameOrDescendant, "/a", "/a/", "true"},
        {Rule::sameOrDescendant, "/ab", "/a", "false"},
        {Rule::sameOrDescendant, "/a", "/a/b", "false"},
        {Rule::sameOrDescendant, "/x", "/", "true"},
        {Rule::sameOrDescendant, "/A/b", "/a", "false"},
        {Rule::sameOrDescendant, "", "/", "false"},

        {Rule::packageExtension, "app", "", "true"},
        {Rule::packageExtension, "photoslibrary", "", "true"},
        {Rule::packageExtension, "fcpbundle", "", "true"},
        {Rule::packageExtension, "APP", "", "false"},
        {Rule::packageExtension, "txt", "", "false"},
        {Rule::packagePath, "/x/Photos.PhotosLibrary", "", "true"},
        {Rule::packagePath, "/x/app", "", "false"},
        {Rule::packagePath, "/x/.app", "", "false"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the message names the rule and both
    // inputs because the line number is the same for all rows.
    for (const Case& c : cases) {
        EXPECT_EQ(apply(c.rule, c.a, c.b), c.expected)
            << ruleName(c.rule) << " on \"" << c.a << "\", \"" << c.b << "\"";
    }
}

}  // namespace
}  // namespace novra::fs
