#include "app/core/apps/running_application_ids.h"

#include <gtest/gtest.h>

#include "tests/support/app_bundle_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(RunningApplicationIdsTest, TakesTheIdentifiersTheBundlesDeclare) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string viewer =
        test::makeAppBundle(tree, "A/Viewer.app", {.identifier = "com.example.viewer"});
    const std::string copy = test::makeAppBundle(tree, "B/Viewer.app", {.identifier = "com.example.viewer"});
    const std::string anonymous = test::makeAppBundle(tree, "A/Anonymous.app", {.displayName = "Anonymous"});
    const std::string writer = test::makeAppBundle(
        tree, "A/Writer.app",
        {.identifier = "com.example.writer", .format = test::AppBundleSpec::Format::text});

    EXPECT_EQ(bundleIdentifiersOf({viewer, copy, anonymous, writer, dir / "Gone.app"}),
              (std::vector<std::string>{"com.example.viewer", "com.example.writer"}));
}

}  // namespace
}  // namespace novra
