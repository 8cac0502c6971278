/*
 * Checks the locating and measuring functions of UninstallCandidateFinder against small file trees
 * built in a temporary folder. The locator tests plant matching entries beside near misses and
 * compare the returned paths, with their order where it is fixed. The size tests replace the clock
 * with one that moves by a set step, so the time limit is reached without waiting. Expected sizes
 * are read back from the created files, because allocated space depends on the file system. The
 * volume tests check the type table directly, then compare the answer with how the temporary
 * folder really behaves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/finders/uninstall/uninstall_candidate_finder.h"
#include "platform/fs/entry_info.h"
#include "tests/support/app_bundle_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using Finder = UninstallCandidateFinder;
using NamedItem = UninstallCandidateFinder::NamedItem;

// value() throws when the entry cannot be read, so a fixture that was not created fails the test
// instead of counting as zero.
std::int64_t allocated(const std::string& path) {
    std::error_code error;
    return static_cast<std::int64_t>(fs::entryInfo(path, error).value().allocatedSize);
}

// A clock that moves on by `step` each time it is read.
Finder::Clock steppingClock(std::chrono::steady_clock::duration step) {
    // The time is held through a shared pointer so that copies of the clock advance together. The
    // first read already returns one step, and a step of zero freezes time, so a deadline never
    // passes.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, step] { return *now += step; };
}

// Members are initialised in the order they are declared, and both `tree` and `library` are made
// from `dir`, so `dir` has to stay first.
class LeftoverLocatorsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    std::string library = dir / "Library";
};

TEST_F(LeftoverLocatorsTest, NamesTheFourteenFixedPlacesOfAValidIdentifier) {
    std::vector<std::string> relative;
    for (const std::string& path : Finder::exactLibraryLeftovers("com.example.app", "/L")) {
        // Drops the three characters of "/L/". The folder need not exist, since these paths are
        // only put together and not looked up.
        relative.push_back(path.substr(3));
    }
    EXPECT_THAT(
        relative,
        ElementsAre("Application Support/com.example.app", "Caches/com.example.app", "Logs/com.example.app",
                    "Saved Application State/com.example.app.savedState", "WebKit/com.example.app",
                    "WebKit/com.apple.WebKit.WebContent/com.example.app", "Containers/com.example.app",
                    "Application Scripts/com.example.app", "Application Support/FileProvider/com.example.app",
                    "HTTPStorages/com.example.app", "Autosave Information/com.example.app",
                    "HTTPStorages/com.example.app.binarycookies", "Cookies/com.example.app.binarycookies",
                    "Preferences/com.example.app.plist"));
    // Entries with these unusable names are really on disk, so the empty results below come from
    // the identifier check and not from missing files.
    for (const char* name : {"unknown", "single", "com.example_app"}) {
        tree.folder(std::string("Library/Containers/") + name);
        tree.file(std::string("Library/LaunchAgents/") + name + ".plist");
    }
    // "../x.y" and the empty string matter most here, as they would otherwise name places outside
    // the intended folder or the folder itself.
    for (std::string_view unusable : {"unknown", "", "single", "com..app", "com.example_app", "../x.y"}) {
        EXPECT_THAT(Finder::exactLibraryLeftovers(unusable, "/L"), IsEmpty()) << unusable;
        EXPECT_THAT(Finder::prefixedContainerEntries(unusable, library), IsEmpty()) << unusable;
        EXPECT_THAT(Finder::userLaunchAgentLeftovers(unusable, library), IsEmpty()) << unusable;
    }
}

TEST_F(LeftoverLocatorsTest, FindsEntriesExtendingTheIdentifierInThePrefixFolders) {
    // The near misses are "com.example.application", which goes on without a dot, and
    // "com.example.ap", which is shorter than the identifier. The name with a leading dot must
    // stay out as well.
    for (const char* name : {"com.example.app", "com.example.app.agent", "com.example.application",
                             ".com.example.app.hidden", "com.example.ap"}) {
        tree.folder(std::string("Library/Containers/") + name);
    }
    // A plain file among the folders: entries are matched by name, whatever their type.
    tree.file("Library/Application Scripts/com.example.app.share");
    tree.folder("Library/Application Support/FileProvider/com.example.app.sync");
    tree.folder("Library/WebKit/com.example.app");
    tree.folder("Library/Caches/com.example.app.other");  // not a prefix folder

    // ElementsAre also fixes the order: first that of the prefix folders, then the names within
    // each. In Containers the bare identifier therefore precedes its ".agent" extension.
    EXPECT_THAT(Finder::prefixedContainerEntries("com.example.app", library),
                ElementsAre(NamedItem{library + "/Application Scripts/com.example.app.share",
                                      "com.example.app.share"},
                            NamedItem{library + "/Containers/com.example.app", "com.example.app"},
                            NamedItem{library + "/Containers/com.example.app.agent", "com.example.app.agent"},
                            NamedItem{library + "/Application Support/FileProvider/com.example.app.sync",
                                      "com.example.app.sync"},
                            NamedItem{library + "/WebKit/com.example.app", "com.example.app"}));
}

TEST_F(LeftoverLocatorsTest, FindsTheUsersLaunchAgentsByIdentifierOnly) {
    // Only the first two should be found. The others go on without a dot, lack ".plist" at the
    // end, begin with a dot, or carry just an application's name, which this locator does not
    // consider.
    for (const char* name :
         {"com.example.app.plist", "com.example.app.agent.plist", "com.example.application.plist",
          "com.example.app.plist.bak", "com.example.app", ".com.example.app.x.plist", "Example.plist"}) {
        tree.file(std::string("Library/LaunchAgents/") + name);
    }
    // The agent comes first because the names are ordered with their suffix still on: after
    // "com.example.app." the 'a' of "agent" sorts before the 'p' of "plist". The returned names
    // have lost the suffix.
    EXPECT_THAT(
        Finder::userLaunchAgentLeftovers("com.example.app", library),
        ElementsAre(NamedItem{library + "/LaunchAgents/com.example.app.agent.plist", "com.example.app.agent"},
                    NamedItem{library + "/LaunchAgents/com.example.app.plist", "com.example.app"}));
    // A library folder that does not exist gives an empty list and no error.
    EXPECT_THAT(Finder::userLaunchAgentLeftovers("com.example.app", dir / "NoLibrary"), IsEmpty());
}

TEST(LeftoverNameMatchTest, MatchesANameOrTheNameAndASeparator) {
    // The empty name stands first on purpose: it must neither match everything nor keep the later
    // names from being tried.
    const std::vector<std::string> names{"", "acme sync", "zeta"};
    // "acme syncer" fails for want of a separator, and "the acme sync" because a name counts only
    // at the start of the text. The empty text must not match the empty name.
    for (const auto& [text, matches] : std::vector<std::pair<std::string, bool>>{
             {"Acme Sync", true},
             {"acme sync-helper", true},
             {"ACME SYNC_agent", true},
             {"acme sync.plist", true},
             {"acme sync helper", true},
             {"acme syncer", false},
             {"the acme sync", false},
             {"zeta", true},
             {"", false},
             {"ÄRGER", false},
         }) {
        EXPECT_EQ(Finder::nameMatches(text, names), matches) << text;
    }
    // Lowercasing has to reach beyond ASCII here. The separator is then found at byte 6, as "ä"
    // takes two bytes and "rger" four.
    EXPECT_TRUE(Finder::nameMatches("ÄRGER-Tool", {"ärger"}));
}

// One system root holding the items of several applications; each case asks for one application.
TEST_F(LeftoverLocatorsTest, FindsSystemItemsByIdentifierAndByUsefulNames) {
    // The first three helper tools each need a different variant of "Acme Sync Studio": spaces
    // removed, replaced by '-', and replaced by '_'. "acmesyncstudiox" fails because no separator
    // follows the name, and "Acme Sync Studio.bom" because receipts ignore names.
    const std::vector<std::string> items{
        "Library/LaunchAgents/com.acme.studio.plist",
        "Library/LaunchAgents/com.acme.studio.updater.plist",
        "Library/LaunchAgents/com.acme.studios.plist",
        "Library/LaunchAgents/com.apple.acme sync studio.plist",
        "Library/LaunchAgents/com.acme.studio.plist.bak",
        "Library/LaunchDaemons/Acme Sync Studio Updater.plist",
        "Library/LaunchDaemons/com.acme.studio.daemon.plist",
        "Library/LaunchDaemons/backup.plist",
        "Library/LaunchDaemons/kite.plist",
        "Library/LaunchDaemons/unknown.plist",
        "Library/PrivilegedHelperTools/acmesyncstudio-helper",
        "Library/PrivilegedHelperTools/acme-sync-studio.daemon",
        "Library/PrivilegedHelperTools/Acme_Sync_Studio Helper",
        "Library/PrivilegedHelperTools/com.apple.acmesyncstudio",
        "Library/PrivilegedHelperTools/acmesyncstudiox",
        "Library/PrivilegedHelperTools/com.acme.studio.helper",
        "Library/PrivilegedHelperTools/backup-tool",
        "Library/PrivilegedHelperTools/kite",
        "Library/PrivilegedHelperTools/unknown",
        "private/var/db/receipts/com.acme.studio.pkg.bom",
        "private/var/db/receipts/com.acme.studio.plist",
        "private/var/db/receipts/com.acme.studios.bom",
        "private/var/db/receipts/Acme Sync Studio.bom",
        "private/var/db/receipts/unknown.bom",
    };
    for (const std::string& item : items) tree.file("root/" + item);

    struct Case {
        std::string identifier;
        std::string name;
        // Paths relative to the system root; the loop below puts the temporary folder in front of
        // them.
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"com.acme.studio",
         "Acme Sync Studio",
         {"Library/LaunchAgents/com.acme.studio.plist", "Library/LaunchAgents/com.acme.studio.updater.plist",
          "Library/LaunchDaemons/Acme Sync Studio Updater.plist",
          "Library/LaunchDaemons/com.acme.studio.daemon.plist",
          "Library/PrivilegedHelperTools/acmesyncstudio-helper",
          "Library/PrivilegedHelperTools/acme-sync-studio.daemon",
          "Library/PrivilegedHelperTools/Acme_Sync_Studio Helper",
          "Library/PrivilegedHelperTools/com.acme.studio.helper",
          "private/var/db/receipts/com.acme.studio.pkg.bom",
          "private/var/db/receipts/com.acme.studio.plist"}},
        // Generic words and names under five characters never match by name.
        {"com.b.backup", "Backup", {}},
        {"com.kite.app", "Kite", {}},
        // An unusable identifier still lets names match, and matches an equal name, but finds no receipt.
        {"unknown",
         "Acme Sync Studio",
         {"Library/LaunchDaemons/Acme Sync Studio Updater.plist", "Library/LaunchDaemons/unknown.plist",
          "Library/PrivilegedHelperTools/acmesyncstudio-helper",
          "Library/PrivilegedHelperTools/acme-sync-studio.daemon",
          "Library/PrivilegedHelperTools/Acme_Sync_Studio Helper", "Library/PrivilegedHelperTools/unknown"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& relative : c.expected) expected.push_back(dir / ("root/" + relative));
        // The order of the results is left open here, but the comparison is still complete: an
        // extra path fails the test just as a missing one does.
        EXPECT_THAT(Finder::systemLeftovers(c.identifier, c.name, dir / "root"),
                    UnorderedElementsAreArray(expected))
            << c.identifier << " / " << c.name;
    }
    // None of the folders exist below this root, and each one simply adds nothing.
    EXPECT_THAT(Finder::systemLeftovers("com.acme.studio", "Acme Sync Studio", dir / "no-root"), IsEmpty());
}

TEST_F(LeftoverLocatorsTest, ListsOnlySystemAndDriverExtensions) {
    // The XPC service and the app extension are embedded bundles too, but of kinds that must not
    // appear in the result.
    test::makeAppBundle(tree, "Example.app/Contents/XPCServices/Fetch.xpc",
                        {.identifier = "com.example.app.fetch"});
    test::makeAppBundle(tree, "Example.app/Contents/PlugIns/Share.appex",
                        {.identifier = "com.example.app.share"});
    test::makeAppBundle(tree, "Example.app/Contents/Library/SystemExtensions/Net.systemextension",
                        {.identifier = "com.example.app.net"});
    test::makeAppBundle(tree, "Example.app/Contents/Library/SystemExtensions/Drive.dext",
                        {.identifier = "com.example.app.drive"});

    // The bundles were created with "net" before "drive", so the expected order shows that the
    // identifiers are sorted.
    EXPECT_THAT(Finder::systemExtensionIDs(dir / "Example.app", "com.example.app"),
                ElementsAre("com.example.app.drive", "com.example.app.net"));
}

TEST_F(LeftoverLocatorsTest, MeasuresFoldersWithHiddenFilesPackagesAndEveryHardLink) {
    const std::string file = tree.file("data/a.bin", {.size = 10000});
    const std::string hidden = tree.file("data/.cache/b.bin", {.size = 5000});
    const std::string packaged = tree.file("data/Tool.app/Contents/MacOS/tool", {.size = 7000});
    // A second name for the same data. It is counted again, which is why the expected sum includes
    // a.bin's space twice.
    const std::string second = tree.hardLink("data/a-again.bin", "data/a.bin");
    const std::string outside = tree.file("outside/big.bin", {.size = 50000});
    // The link leads to 50000 bytes outside the measured folder. The sum comes out right only if
    // the walk neither follows the link nor adds its own size.
    const std::string link = tree.symlink("data/link", dir / "outside");

    const std::int64_t expected =
        allocated(file) + allocated(hidden) + allocated(packaged) + allocated(second);
    EXPECT_EQ(Finder::measuredSize(dir / "data", steppingClock(0s)), expected);
    // A path that is not a folder is measured directly: a file by its allocated space, and a link
    // by its own, not that of the folder it points to.
    EXPECT_EQ(Finder::measuredSize(file, steppingClock(0s)), allocated(file));
    EXPECT_EQ(Finder::measuredSize(link, steppingClock(0s)), allocated(link));
    // The two functions differ for a missing path: measuredSize gives no value, directorySize an
    // empty sum of 0.
    EXPECT_EQ(Finder::measuredSize(dir / "absent", steppingClock(0s)), std::nullopt);
    EXPECT_EQ(Finder::directorySize(dir / "absent", 2s, steppingClock(0s)), 0);

    std::stop_source stopped;
    // The stop is requested before the walk begins, so the loop ends at the first entry with
    // nothing added. The answer is 0 and not an absent value, since the folder itself could be
    // read.
    stopped.request_stop();
    EXPECT_EQ(Finder::measuredSize(dir / "data", steppingClock(0s), stopped.get_token()), 0);
}

// With 600 ms steps the first read sets the deadline at 600 + 2000 = 2600 ms. The four entries are
// then checked at 1200, 1800, 2400 and 3000 ms, so three are added and the fourth ends the walk.
TEST_F(LeftoverLocatorsTest, KeepsThePartialSumOnceTheTimeLimitHasPassed) {
    // Entries come in name order: 1.bin, 2.bin, 3.bin, 4.bin.
    std::vector<std::string> files;
    for (const char* name : {"1.bin", "2.bin", "3.bin", "4.bin"}) {
        files.push_back(tree.file(std::string("slow/") + name, {.size = 4096}));
    }
    // Each read of the clock is 600 ms later: the deadline (2 s after the first read) has passed when the
    // fourth entry comes.
    EXPECT_EQ(Finder::measuredSize(dir / "slow", steppingClock(600ms)),
              allocated(files[0]) + allocated(files[1]) + allocated(files[2]));
    // With time frozen, the same folder gives the full sum, which shows that only the deadline cut
    // the first result short.
    EXPECT_EQ(Finder::measuredSize(dir / "slow", steppingClock(0s)),
              allocated(files[0]) + allocated(files[1]) + allocated(files[2]) + allocated(files[3]));
}

TEST(VolumeCaseSensitivityTest, AnswersFromTheFileSystemType) {
    struct Case {
        std::uint64_t type;
        bool caseSensitive;
    };
    // The types answered with true are not in the function's table, so they check the default for
    // any type it does not list.
    for (const Case& c :
         {Case{0x4d44, false}, Case{0x2011BAB0, false}, Case{0x5346544e, false}, Case{0x4244, false},
          Case{0x482b, false}, Case{0xFF534D42, false}, Case{0xEF53, true}, Case{0x58465342, true},
          Case{0x9123683E, true}, Case{0x01021994, true}, Case{0x794c7630, true}}) {
        EXPECT_EQ(Finder::isCaseSensitiveFileSystem(c.type), c.caseSensitive) << std::hex << c.type;
    }
}

TEST(VolumeCaseSensitivityTest, AgreesWithTheTemporaryFoldersVolume) {
    test::TempDir dir;
    test::FixtureTree(dir.path()).file("lower");
    struct stat st {};
    // Only "lower" was created, so finding "LOWER" means that the volume ignores case. Taking the
    // expected answer from the volume itself lets the test hold on either kind.
    const bool upperFound = ::stat((dir / "LOWER").c_str(), &st) == 0;

    EXPECT_EQ(Finder::isCaseSensitiveVolume(dir.path()), !upperFound);
    // The query fails for a path that does not exist, and the function then answers false.
    EXPECT_FALSE(Finder::isCaseSensitiveVolume(dir / "missing/folder"));
}

}  // namespace
}  // namespace novra
