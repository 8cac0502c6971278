/*
 * Checks the lookup order on temporary folder trees, the candidate list on fixed paths, and the
 * full lookup on the build tree that the test itself runs from. The first two pass their inputs
 * explicitly and so do not depend on the environment; the last uses the real process.
 */
#include "platform/env/resource_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

TEST(ResourcePathsTest, ChoosesTheFirstExistingFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> environment;
        std::vector<std::string> existing;  // folders made below the temporary root
        std::string expected;  // relative to the temporary root, or absolute when it starts with '/'
    };
    const std::vector<Case> cases = {
        {"variable wins even over an existing folder", "/opt/elsewhere", {"share/novra"}, "/opt/elsewhere"},
        {"empty variable is ignored", "", {"share/novra"}, "share/novra"},
        {"installed or build/bin layout", std::nullopt, {"share/novra", "bin/share/novra"}, "share/novra"},
        {"test executables beside share", std::nullopt, {"bin/share/novra"}, "bin/share/novra"},
        {"nothing found gives the prefix", std::nullopt, {}, "prefix/share/novra"},
    };
    for (const Case& c : cases) {
        // A new root for each case keeps the folders of one from being found by the next.
        test::TempDir root;
        for (const auto& folder : c.existing) fs::create_directories(root / folder);
        const std::string expected = c.expected.front() == '/' ? c.expected : root / c.expected;
        // The "bin" folder need not exist: in the case with only share/novra, bin/../share/novra
        // is reduced to share/novra before the disk is looked at.
        EXPECT_EQ(resourceDirectoryFrom(c.environment, root / "bin", root / "prefix"), expected) << c.name;
    }
}

TEST(ResourcePathsTest, UnknownExecutableFolderFallsBackToThePrefix) {
    EXPECT_EQ(resourceDirectoryFrom(std::nullopt, "", "/usr/local"), "/usr/local/share/novra");
    // For a program installed under its own prefix the first and last candidates are the same
    // folder; the repeat is kept.
    EXPECT_EQ(resourceDirectoryCandidates("/usr/bin", "/usr"),
              (std::vector<std::string>{"/usr/share/novra", "/usr/bin/share/novra", "/usr/share/novra"}));
}

// Test executables sit at the root of the build tree, whose resources are laid out in share/novra.
TEST(ResourcePathsTest, TestExecutableFindsTheBuildTreeResources) {
    if (std::getenv("NOVRA_RESOURCE_DIR")) GTEST_SKIP() << "NOVRA_RESOURCE_DIR overrides the lookup";
    const char* buildDir = std::getenv("NOVRA_BUILD_DIR");
    const fs::path buildRoot =
        buildDir && *buildDir ? fs::path(buildDir) : fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path expected = buildRoot / "share/novra";
    // Must come before the comparison below, which throws when the folders do not exist.
    ASSERT_TRUE(fs::is_directory(expected));
    // equivalent compares the folders themselves rather than their spelling, so a build tree
    // reached through a link still matches.
    EXPECT_TRUE(fs::equivalent(resourceDirectory(), expected)) << resourceDirectory();
}

}  // namespace
}  // namespace novra
