/*
 * Plants small trees of settings files under a temporary folder, runs the scan or the single-file
 * recheck over them, and compares the paths, reasons and sizes that come back. The fixture passes
 * its own folder as the process table, so a file counts as open only when a test plants a link
 * there; one test also turns to the real table. The cases run from which files are judged, through
 * open files, folder choice, rechecking and missing permissions, to a scan stopped halfway.
 */
#include "app/finders/preferences/broken_preference_finder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/fs/unique_fd.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/property_list_fixture.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// The length is given because the third byte is a zero: built from the bare literal, the string
// would end after two bytes instead of 28.
const std::string kGarbage("\x13\x37\x00\xFF not a property list { }", 28);
// The shown reasons: the size column beside them already says the file is empty.
const std::string kEmptyReason = "Empty settings file";
// Both texts are what localized() returns for the finder's own reason strings, so they differ from
// the constants of the same name there.
const std::string kUnreadableReason = "Damaged settings file (does not parse)";

// Well formed as a whole; tests cut it short to get a damaged file.
const std::string kBookmarks =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"><bookmark href=\"file:///home/u/report.odt\" added=\"2026-01-02T03:04:05Z\"/>"
    "</xbel>\n";

// One small dictionary in the asked-for encoding, so that the property list cases differ in format
// and not in content.
std::string propertyList(test::PropertyListFormat format) {
    return test::propertyListText({{"Identifier", "com.example.app"}}, format);
}

// A home with its configuration and data folders; the process table is a fixture folder.
class BrokenSettingsFinderTest : public ::testing::Test {
protected:
    std::string config(const std::string& relative, const std::string& content) {
        return tree.fileWithContent("config/" + relative, content);
    }
    std::string data(const std::string& relative, const std::string& content) {
        return tree.fileWithContent("data/" + relative, content);
    }
    // Tests that plant nothing under "proc" scan with no file held open, whatever the machine
    // running them is doing.
    SettingsFileScan where() const { return {{dir / "config", dir / "data"}, dir / "proc"}; }
    // Drops the stopped flag; a test that needs it calls scanSettingsFiles itself.
    std::vector<Candidate> scan() const { return scanSettingsFiles(where()).value; }

    // Must be declared before the tree, which is built from its path.
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
};

// Plants sound, broken and passed-over files side by side and checks the complete result, so one
// file too many fails it as surely as one missing.
TEST_F(BrokenSettingsFinderTest, ReportsEmptyAndUnparsableFilesOfStrictFormatsOnly) {
    config("app/garbage.plist", kGarbage);
    config("app/empty.plist", "");
    config("app/xml.plist", propertyList(test::PropertyListFormat::xml));
    config("app/binary.plist", propertyList(test::PropertyListFormat::binary));
    config("app/text.plist", propertyList(test::PropertyListFormat::text));
    // The window element is never closed, so the end tag of session does not match.
    const std::string session = "<session><window x=\"1\"></session>";
    config("editor/session.xml", session);
    config("editor/sound.xml", "<?xml version=\"1.0\"?><session/>");
    // The encoding is unknown to the parser, which is no proof of damage: the file must not be
    // reported.
    config("editor/latin.xml", "<?xml version=\"1.0\" encoding=\"x-private-8\"?><s/>");
    config("editor/Empty.XML", "");  // the extension is matched exactly
    // The first 60 bytes hold the 39 of the XML declaration line, the 20 of the opening xbel tag
    // and the "<" of the bookmark, so the text breaks off inside a tag.
    data("recently-used.xbel", kBookmarks.substr(0, 60));
    data("places/bookmarks.xbel", kBookmarks);
    data("mime/packages/user.xml", "");
    // Looser formats are never judged, however they look.
    config("editor/settings.json", "{ // a comment\n \"a\": 1, }");
    config("editor/editor.ini", "");
    config("editor/editor.conf", kGarbage);
    config("editor/notes.txt", "");
    // Hidden, linked, too deep, or in the Trash and the package stores: never looked at.
    config(".hidden.xml", "");
    config(".app/inner.xml", "");
    tree.symlink("config/link.xml", dir / "config/editor/session.xml");
    tree.symlink("config/linked-folder", dir / "config/editor");
    // The configuration folder is level 1, so this file lies at level 4, the deepest one listed.
    // The folder d beside it would be level 5 and is not entered.
    config("a/b/c/d.xml", "");
    config("a/b/c/d/too-deep.xml", "");
    data("Trash/files/old.xml", "");
    data("flatpak/appstream/x.xml", "");
    // A folder whose name has a settings extension is still a folder and no candidate.
    tree.folder("config/folder.xml");

    const std::vector<Candidate> found = scan();

    struct Expected {
        std::string path;
        std::string reason;
        std::int64_t size;
    };
    // In order of file name, not of path: recently-used.xbel from the data folder comes between
    // garbage.plist and session.xml.
    const Expected expected[] = {
        {"config/a/b/c/d.xml", kEmptyReason, 0},
        {"config/app/empty.plist", kEmptyReason, 0},
        {"config/app/garbage.plist", kUnreadableReason, static_cast<std::int64_t>(kGarbage.size())},
        {"data/recently-used.xbel", kUnreadableReason, 60},
        {"config/editor/session.xml", kUnreadableReason, static_cast<std::int64_t>(session.size())},
        {"data/mime/packages/user.xml", kEmptyReason, 0},
    };
    // Has to be fatal, since the loop indexes both lists by the same number.
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].path, dir / expected[i].path);
        EXPECT_EQ(found[i].reason, expected[i].reason) << found[i].path;
        EXPECT_EQ(found[i].sizeInBytes, expected[i].size) << found[i].path;
        EXPECT_EQ(found[i].category, CleanCategoryID::maintenancePreferences());
        EXPECT_EQ(found[i].risk, RiskLevel::low);
        EXPECT_TRUE(found[i].isRebuildable);
        EXPECT_EQ(found[i].removalMode, RemovalMode::trash);
    }
}

// Both files are broken; only the link in the fixture's process table tells them apart.
TEST_F(BrokenSettingsFinderTest, AFileARunningProcessHoldsIsNeverOffered) {
    const std::string held = data("recently-used.xbel", "<xbel><bookmark");
    const std::string free = config("app/state.xml", "");
    // An open file shows up as a link under the process's fd folder; the process and descriptor
    // numbers are arbitrary.
    tree.symlink("proc/4242/fd/7", held);

    const std::vector<Candidate> found = scan();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, free);
    EXPECT_EQ(recheckPreferenceFile(held, 15, dir / "proc"), std::nullopt);
    // Same file and size against a table without the link: now the reason comes back, so the
    // result above was due to the open file alone.
    EXPECT_EQ(recheckPreferenceFile(held, 15, dir / "empty-proc"), kUnreadableReason);

    // The real process table: this process holding the file keeps it out.
    const UniqueFd fd(::open(free.c_str(), O_RDONLY | O_CLOEXEC));
    // Without a valid descriptor nothing would hold the file, and the two checks below would fail
    // for the wrong reason.
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(recheckPreferenceFile(free, 0), std::nullopt);
    // No process table is named, so the default /proc applies, as in the recheck above.
    EXPECT_TRUE(scanSettingsFiles({{dir / "config"}}).value.empty());
}

// One variable is unset and the other absolute, which covers the fallback below the home and the
// override in one call.
TEST_F(BrokenSettingsFinderTest, TheHomesFoldersComeFromTheEnvironmentAndAFileCountsOnce) {
    tree.folder("home");
    const test::ScopedEnvironment configHome("XDG_CONFIG_HOME", std::nullopt);
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME", dir / "data");
    EXPECT_EQ(SettingsFileScan::forHome(dir / "home").folders,
              (std::vector<std::string>{dir / "home/.config", dir / "data"}));

    // A data folder inside the configuration folder: its files are reported once.
    const std::string file = config("app/empty.xml", "");
    // The walk of the first folder already reaches app/empty.xml at level 2; the second folder
    // lists it again, and the repeated device and inode drop it.
    const SettingsFileScan nested{{dir / "config", dir / "config/app"}, dir / "proc"};
    const std::vector<Candidate> found = scanSettingsFiles(nested).value;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, file);
}

TEST_F(BrokenSettingsFinderTest, RecheckFollowsTheFileAsItIsNow) {
    const std::string path = config("app/state.plist", "");
    EXPECT_EQ(recheckPreferenceFile(path, 0, dir / "proc"), kEmptyReason);

    // The size passed must be the real one: with 0 the recheck would call the file empty without
    // reading it.
    const std::string content = propertyList(test::PropertyListFormat::binary);
    const std::string repaired = config("app/repaired.plist", content);
    EXPECT_EQ(recheckPreferenceFile(repaired, content.size(), dir / "proc"), std::nullopt);
    const std::string mended = config("app/mended.xbel", kBookmarks);
    EXPECT_EQ(recheckPreferenceFile(mended, kBookmarks.size(), dir / "proc"), std::nullopt);

    const std::string broken = config("app/broken.xml", "<a>");
    EXPECT_EQ(recheckPreferenceFile(broken, 3, dir / "proc"), kUnreadableReason);
    // The size is not 0, so the recheck has to open the missing file, and the failed read gives no
    // reason.
    EXPECT_EQ(recheckPreferenceFile(dir / "config/app/gone.plist", 10, dir / "proc"), std::nullopt);
    // The extension is tested before the size, so even an empty file of a looser format gets no
    // reason.
    const std::string ini = config("app/app.ini", "");
    EXPECT_EQ(recheckPreferenceFile(ini, 0, dir / "proc"), std::nullopt);
}

// Covers both ways of reading, as property lists are read whole and XML in pieces.
TEST_F(BrokenSettingsFinderTest, FilesThatCannotBeReadAreNeverReported) {
    dir.allowOthers();
    const std::string locked =
        tree.file("config/app/locked.plist", {.size = 64, .pattern = "#", .mode = 0600});
    const std::string lockedXml =
        tree.file("config/app/locked.xml", {.size = 64, .pattern = "#", .mode = 0600});
    // A broken file the other user can read: finding it shows that the scan did reach the folder.
    config("app/open.plist", kGarbage);
    test::setPermissions(dir / "config/app/open.plist", 0644);

    test::runAsNobody([&] {
        const std::vector<Candidate> found = scan();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].path, dir / "config/app/open.plist");
        EXPECT_EQ(recheckPreferenceFile(locked, 64, dir / "proc"), std::nullopt);
    });
    // Back as the owner, the same two files are reported, so only the permissions kept them out.
    EXPECT_EQ(recheckPreferenceFile(locked, 64, dir / "proc"), kUnreadableReason);
    EXPECT_EQ(recheckPreferenceFile(lockedXml, 64, dir / "proc"), kUnreadableReason);
}

// The stop is requested from inside the progress call for the fifth file, which is still judged
// and kept.
TEST_F(BrokenSettingsFinderTest, AStopFromTheProgressSinkEndsALargeScanEarly) {
    for (int i = 0; i < 300; ++i) config("app/p" + std::to_string(i) + ".plist", "");

    test::StopAfterItems progress(5);
    const auto stopped = scanSettingsFiles(where(), progress.control());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.value.size(), 5u);  // the stop is seen before the sixth file
    // The total is announced before the first file is judged, so stopping does not lower it.
    EXPECT_EQ(progress.snapshot().totalItems, 300);

    const auto complete = scanSettingsFiles(where());
    EXPECT_FALSE(complete.stopped);
    EXPECT_EQ(complete.value.size(), 300u);
}

}  // namespace
}  // namespace novra
