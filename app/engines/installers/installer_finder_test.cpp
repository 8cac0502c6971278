/*
 * Runs InstallerFinder on real folder trees built in temporary directories. One fixture holds a
 * home folder of installers and look-alikes that its tests search with different limits and
 * Downloads settings; the other tests build small trees of their own for sorting, stop requests, a
 * linked root and the test of a single item. Matchers that ignore order serve where the set of
 * paths is the point, ordered ones where sorting counts too.
 */
#include "app/engines/installers/installer_finder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#include "tests/support/fixture_tree.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

std::vector<std::string> urlsOf(const std::vector<InstallerFile>& files) {
    std::vector<std::string> urls;
    for (const InstallerFile& file : files) urls.push_back(file.url);
    return urls;
}

// A home folder with an installer or a look-alike in every place the search treats differently.
class InstallerFinderTest : public ::testing::Test {
protected:
    // The tree starts one level below the temporary directory, so the searched folder has the
    // fixed name "home" that the source test expects.
    InstallerFinderTest() : tree(temp / "home") {
        tree.folder("");
        for (const char* name : {
                 "Downloads/Setup.deb",
                 "Downloads/archive.zip",
                 "Downloads/nested/inner.zip",
                 "Downloads/nested/Tool.RPM",
                 "Desktop/other.zip",
                 "Projects/a/b/c/deep.iso",
                 "Projects/flathub.flatpakrepo",
                 "Projects/notes.txt",
                 "top.run",
                 "top.zip",
                 // Other systems' installers are not this system's, and an AppImage is an application.
                 "Downloads/Old.dmg",
                 "Downloads/Old.pkg",
                 "Downloads/Old.xip",
                 "Downloads/Editor.AppImage",
                 // An installer in bundle form is a folder, and nothing inside a package is looked at.
                 "Downloads/Bundle.pkg/Contents/Resources/payload.deb",
                 "Projects/Other.mpkg/inside.iso",
                 // Hidden at every level.
                 ".hidden.deb",
                 ".secret/visible.deb",
                 "Projects/.cache/cached.iso",
                 // A media library is not entered.
                 "Music/Music/Media/track.deb",
             }) {
            tree.file(name, {.size = 100});
        }
        // Neither link may add a result. The first has an installer's extension but is no regular
        // file; entering the second would report the files of Downloads again under
        // Projects/linked.
        tree.symlink("Downloads/link.deb", "Setup.deb");
        tree.symlink("Projects/linked", "../Downloads");
    }

    // The tree's root is passed as the home path too, since media libraries are recognised
    // relative to it. The stopped flag is dropped here.
    std::vector<InstallerFile> find(std::int64_t maxDepth = InstallerFinder::kNoDepthLimit,
                                    std::stop_token stop = {}) const {
        return InstallerFinder::find(tree.root(), tree.path("Downloads"), maxDepth, tree.root(), stop).value;
    }

    // Declared before `tree`, whose path is taken from it: members are initialised in this order
    // and destroyed in reverse.
    test::TempDir temp;
    test::FixtureTree tree;
};

TEST_F(InstallerFinderTest, FindsInstallersAnywhereAndArchivesOnlyDirectlyInDownloads) {
    // The three other zip files are left out because their folder is not Downloads itself.
    // Tool.RPM is expected because extensions are compared without regard to letter case.
    EXPECT_THAT(urlsOf(find()), UnorderedElementsAreArray({
                                    tree.path("Downloads/Setup.deb"),
                                    tree.path("Downloads/archive.zip"),
                                    tree.path("Downloads/nested/Tool.RPM"),
                                    tree.path("Projects/a/b/c/deep.iso"),
                                    tree.path("Projects/flathub.flatpakrepo"),
                                    tree.path("top.run"),
                                }));
}

TEST_F(InstallerFinderTest, ReportsAllocatedSizeAndTheSearchedFolderAsSource) {
    const std::vector<InstallerFile> found = find();
    ASSERT_FALSE(found.empty());
    for (const InstallerFile& file : found) {
        EXPECT_EQ(file.source, "home") << file.url;
        // 100 bytes written occupy at least one block.
        EXPECT_GE(file.sizeInBytes.value_or(0), 512) << file.url;
    }
}

TEST_F(InstallerFinderTest, WithoutDownloadsFolderNoArchiveCounts) {
    const auto found =
        InstallerFinder::find(tree.root(), std::nullopt, InstallerFinder::kNoDepthLimit, tree.root()).value;
    for (const std::string& url : urlsOf(found)) EXPECT_FALSE(url.ends_with(".zip")) << url;
    // Of the six files in the full search, archive.zip alone depends on the Downloads folder, so
    // five must remain.
    EXPECT_EQ(found.size(), 5u);
}

TEST_F(InstallerFinderTest, DepthLimitCountsLevelsBelowTheRoot) {
    struct Case {
        std::int64_t maxDepth;
        std::vector<std::string> expected;
    };
    // The root's own files are level 1, so Downloads/Setup.deb needs a limit of 2 and
    // Downloads/nested/Tool.RPM one of 3. Projects/a/b/c/deep.iso lies at level 5, beyond all
    // these limits. Limits of 0 and below return before the root is read.
    const std::vector<Case> cases = {
        {0, {}},
        {-3, {}},
        {1, {"top.run"}},
        {2, {"Downloads/Setup.deb", "Downloads/archive.zip", "Projects/flathub.flatpakrepo", "top.run"}},
        {3,
         {"Downloads/Setup.deb", "Downloads/archive.zip", "Downloads/nested/Tool.RPM",
          "Projects/flathub.flatpakrepo", "top.run"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& relative : c.expected) expected.push_back(tree.path(relative));
        EXPECT_THAT(urlsOf(find(c.maxDepth)), UnorderedElementsAreArray(expected))
            << "maxDepth " << c.maxDepth;
    }
}

TEST(InstallerFinderOrderTest, LargestFirstThenByPath) {
    test::TempDir temp;
    test::FixtureTree tree(temp.path());
    // The three 8 KiB files tie on size, so the path decides among them. root.flatpakref comes
    // from the root's listing and the other two from a subfolder walk, so the merged list has to
    // be sorted as a whole.
    tree.file("a/small.snap", {.size = 1});
    tree.file("b/big.iso", {.size = 64 * 1024});
    tree.file("c/same2.rpm", {.size = 8 * 1024});
    tree.file("c/same1.rpm", {.size = 8 * 1024});
    tree.file("root.flatpakref", {.size = 8 * 1024});
    // A file with no block allocated sorts as the smallest.
    tree.sparseFile("a/empty.deb", 1024 * 1024);

    const auto found =
        InstallerFinder::find(temp.path(), std::nullopt, InstallerFinder::kNoDepthLimit, temp.path()).value;
    // a/empty.deb has the greatest length, 1 MiB, yet comes last: the allocated size ranks the
    // files, not the length.
    EXPECT_THAT(urlsOf(found), ElementsAre(tree.path("b/big.iso"), tree.path("c/same1.rpm"),
                                           tree.path("c/same2.rpm"), tree.path("root.flatpakref"),
                                           tree.path("a/small.snap"), tree.path("a/empty.deb")));
}

TEST(InstallerFinderRootTest, MissingFileOrCancelledSearchGivesNothing) {
    test::TempDir temp;
    test::FixtureTree tree(temp.path());
    const std::string file = tree.file("plain.deb", {.size = 10});
    tree.file("sub/found.deb", {.size = 10});
    std::stop_source cancelled;
    // Requested before the search begins, so find returns ahead of the root's listing.
    cancelled.request_stop();

    EXPECT_THAT(InstallerFinder::find(temp / "missing", std::nullopt, 5, temp.path()).value, IsEmpty());
    EXPECT_THAT(InstallerFinder::find(file, std::nullopt, 5, temp.path()).value, IsEmpty());
    const auto stopped =
        InstallerFinder::find(temp.path(), std::nullopt, 5, temp.path(), cancelled.get_token());
    EXPECT_THAT(stopped.value, IsEmpty());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_THAT(urlsOf(InstallerFinder::find(temp.path(), std::nullopt, 5, temp.path()).value),
                ElementsAre(tree.path("plain.deb"), tree.path("sub/found.deb")));
}

TEST(InstallerFinderRootTest, AStoppedSearchEndsEarlyWithWhatItFound) {
    test::TempDir temp;
    test::FixtureTree tree(temp.path());
    for (int i = 0; i < 300; ++i) tree.file("d" + std::to_string(i) + "/setup.deb", {.size = 10});

    test::StopAfterItems progress(3);
    const auto stopped = InstallerFinder::find(temp.path(), std::nullopt, 5, temp.path(), progress.control());
    EXPECT_TRUE(stopped.stopped);
    // A folder's installer is stored before the folder counts as an item, so a stop after three
    // items leaves at least three results. The upper bound is loose because other threads may
    // finish some folders before they see the stop.
    EXPECT_GE(stopped.value.size(), 3u);
    EXPECT_LT(stopped.value.size(), 50u);
    // The total is added once the root is listed, before the walks start, so the stop does not
    // lower it.
    EXPECT_EQ(progress.snapshot().totalItems, 300);
    EXPECT_EQ(InstallerFinder::find(temp.path(), std::nullopt, 5, temp.path()).value.size(), 300u);
}

TEST(InstallerFinderRootTest, RootReachedThroughALinkIsSearched) {
    test::TempDir temp;
    test::FixtureTree tree(temp.path());
    tree.file("real/a.deb", {.size = 10});
    tree.file("real/sub/b.deb", {.size = 10});
    tree.symlink("home", "real");

    // The results are built from the root path as given, so they read home/a.deb and not
    // real/a.deb.
    EXPECT_THAT(urlsOf(InstallerFinder::find(temp / "home", std::nullopt, InstallerFinder::kNoDepthLimit,
                                             temp / "home")
                           .value),
                ElementsAreArray({temp / "home/a.deb", temp / "home/sub/b.deb"}));
}

TEST(InstallerFinderItemTest, DecidesEachItem) {
    test::TempDir temp;
    test::FixtureTree tree(temp.path());
    tree.file("dl/a.zip");
    tree.file("dl/A.ZIP");
    tree.file("dl/sub/b.zip");
    tree.file("dl/c.Iso");
    tree.file("dl/d.tar.gz");
    tree.file("dl/e.flatpakref");
    tree.file("dl/f.snap");
    tree.file("dl/g.AppImage");
    tree.file("dl/h.dmg");
    tree.folder("dl/folder.deb");
    tree.symlink("dl/link.rpm", "c.Iso");
    tree.symlink("via", "dl");
    // installerFile compares this with the item's resolved folder but does not resolve it, which
    // find does for its own calls. The expected matches thus need a temporary path without links
    // in it.
    const std::string downloads = temp.path() + "/dl";

    struct Case {
        std::string item;
        std::optional<std::string> downloadsPath;
        bool found;
    };
    // d.tar.gz fails since just the last extension, gz, counts; gone.deb has a fitting name but no
    // entry to read.
    const std::vector<Case> cases = {
        {"dl/a.zip", downloads, true},       {"dl/A.ZIP", downloads, true},
        {"via/a.zip", downloads, true},  // the folder is compared with its links resolved
        {"dl/a.zip", std::nullopt, false},   {"dl/sub/b.zip", downloads, false},
        {"dl/c.Iso", std::nullopt, true},    {"dl/d.tar.gz", downloads, false},
        {"dl/folder.deb", downloads, false}, {"dl/link.rpm", downloads, false},
        {"dl/gone.deb", downloads, false},   {"dl/e.flatpakref", std::nullopt, true},
        {"dl/f.snap", std::nullopt, true},   {"dl/g.AppImage", downloads, false},
        {"dl/h.dmg", downloads, false},
    };
    for (const Case& c : cases) {
        const auto result = InstallerFinder::installerFile(tree.path(c.item), "dl", c.downloadsPath);
        EXPECT_EQ(result.has_value(), c.found) << c.item;
        if (result) {
            // The path comes back as passed in: via/a.zip matches through its resolved folder but
            // is still reported below via.
            EXPECT_EQ(result->url, tree.path(c.item));
            EXPECT_EQ(result->source, "dl");
        }
    }
}

}  // namespace
}  // namespace novra
