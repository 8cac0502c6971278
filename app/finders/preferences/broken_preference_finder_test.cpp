#include "app/finders/preferences/broken_preference_finder.h"

#include <gtest/gtest.h>

#include "tests/support/app_bundle_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

const std::string kGarbage("\x13\x37\x00\xFF not a property list { }", 28);
// The shown reason: the size column beside it already says the file is empty.
const std::string kEmptyReason = "Empty preference";
const std::string kUnreadableReason = "Unreadable preference (invalid format)";

std::string binaryPreference() {
    return test::appBundleInfoList(
        {.identifier = "com.example.app", .format = test::AppBundleSpec::Format::binary});
}

std::string xmlPreference() {
    return test::appBundleInfoList(
        {.identifier = "com.example.app", .format = test::AppBundleSpec::Format::xml});
}

class BrokenPreferenceFinderTest : public ::testing::Test {
protected:
    std::string preference(const std::string& relative, const std::string& content) {
        return tree.fileWithContent("Library/Preferences/" + relative, content);
    }

    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
};

TEST_F(BrokenPreferenceFinderTest, ReportsEmptyAndUnparsableFilesOfBothFoldersByName) {
    preference("garbage.plist", kGarbage);
    preference("truncated.plist", xmlPreference().substr(0, 90));
    preference("a.empty.plist", "");
    preference("ByHost/B.host.plist", "");
    preference("ByHost/c.host.plist", kGarbage);
    preference("xml.plist", xmlPreference());
    preference("binary.plist", binaryPreference());
    preference("text.plist", "{ LastWindow = \"{{0, 0}, {800, 600}}\"; Recent = (a, b); Token = <0fbd77>; }");
    preference("strings.plist", "\"Greeting\" = \"Hello\";\n");
    preference("UPPER.PLIST", kGarbage);
    preference(".hidden.plist", "");
    preference("notes.txt", "");
    preference("nested/deep.plist", kGarbage);
    tree.folder("Library/Preferences/folder.plist");
    tree.symlink("Library/Preferences/link.plist", dir / "Library/Preferences/garbage.plist");
    tree.symlink("Library/Preferences/empty-link.plist", dir / "Library/Preferences/a.empty.plist");

    const std::vector<Candidate> found = scanPreferenceFiles(dir.path()).value;

    struct Expected {
        std::string relative;
        std::string reason;
        std::int64_t size;
    };
    const Expected expected[] = {
        {"a.empty.plist", kEmptyReason, 0},
        {"ByHost/B.host.plist", kEmptyReason, 0},
        {"ByHost/c.host.plist", kUnreadableReason, static_cast<std::int64_t>(kGarbage.size())},
        {"garbage.plist", kUnreadableReason, static_cast<std::int64_t>(kGarbage.size())},
        {"truncated.plist", kUnreadableReason, 90},
    };
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].path, dir / ("Library/Preferences/" + expected[i].relative));
        EXPECT_EQ(found[i].reason, expected[i].reason) << found[i].path;
        EXPECT_EQ(found[i].sizeInBytes, expected[i].size) << found[i].path;
        EXPECT_EQ(found[i].category, CleanCategoryID::maintenancePreferences());
        EXPECT_EQ(found[i].risk, RiskLevel::low);
        EXPECT_TRUE(found[i].isRebuildable);
        EXPECT_EQ(found[i].removalMode, RemovalMode::trash);
    }
}

TEST_F(BrokenPreferenceFinderTest, RecheckFollowsTheFileAsItIsNow) {
    const std::string path = preference("com.example.app.plist", "");
    EXPECT_EQ(recheckPreferenceFile(path, 0), kEmptyReason);

    const std::string content = binaryPreference();
    test::FixtureTree(dir / "Library/Preferences").fileWithContent("repaired.plist", content);
    EXPECT_EQ(recheckPreferenceFile(dir / "Library/Preferences/repaired.plist", content.size()),
              std::nullopt);

    const std::string broken = preference("broken.plist", kGarbage);
    EXPECT_EQ(recheckPreferenceFile(broken, kGarbage.size()), kUnreadableReason);
    EXPECT_EQ(recheckPreferenceFile(dir / "Library/Preferences/gone.plist", 10), std::nullopt);
}

TEST_F(BrokenPreferenceFinderTest, FilesThatCannotBeReadAreNeverReported) {
    dir.allowOthers();
    const std::string locked =
        tree.file("Library/Preferences/locked.plist", {.size = 64, .pattern = "#", .mode = 0600});
    preference("open.plist", kGarbage);
    test::setPermissions(dir / "Library/Preferences/open.plist", 0644);

    test::runAsNobody([&] {
        const std::vector<Candidate> found = scanPreferenceFiles(dir.path()).value;
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].path, dir / "Library/Preferences/open.plist");
        EXPECT_EQ(recheckPreferenceFile(locked, 64), std::nullopt);
    });
    EXPECT_EQ(recheckPreferenceFile(locked, 64), kUnreadableReason);
}

TEST_F(BrokenPreferenceFinderTest, AStopFromTheProgressSinkEndsALargeScanEarly) {
    for (int i = 0; i < 300; ++i) preference("p" + std::to_string(i) + ".plist", "");

    test::StopAfterItems progress(5);
    const auto stopped = scanPreferenceFiles(dir.path(), progress.control());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.value.size(), 5u);  // the stop is seen before the sixth file
    EXPECT_EQ(progress.snapshot().totalItems, 300);

    const auto complete = scanPreferenceFiles(dir.path());
    EXPECT_FALSE(complete.stopped);
    EXPECT_EQ(complete.value.size(), 300u);
}

}  // namespace
}  // namespace novra
