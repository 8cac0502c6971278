/*
 * Exercises the Trash reading against real files in a temporary directory. A test usually builds
 * items below Trash/files, reads them through the fixture and compares paths, sizes and flags with
 * what the file system itself reports. Time comes from a clock that moves only when it is looked
 * at, so deadlines are reached without waiting and without depending on the machine's speed. Tests
 * of refused access set the permission bits first and do the reading inside runAsNobody, since
 * root is not held back by those bits. Mounts, volume Trashes and stop requests have tests of
 * their own.
 */
#include "app/finders/trash/trash_scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/fs/entry_info.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;

// The expected sizes are asked of the file system because allocation goes in whole blocks: a file
// of 100 bytes usually occupies 4096. An entry that cannot be examined makes value() throw, so a
// broken fixture ends the test instead of comparing with 0.
std::int64_t allocated(const std::string& path) {
    std::error_code error;
    return static_cast<std::int64_t>(fs::entryInfo(path, error).value().allocatedSize);
}

// A clock that moves on by `step` each time it is read.
TrashScanner::Clock steppingClock(std::chrono::steady_clock::duration step) {
    // The time is held through a shared pointer, so copies of the returned function advance one
    // common clock. The first look already returns one step: with 1 s the looks give 1 s, 2 s, 3
    // s. A step of 0 s freezes time, so no deadline can pass.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, step] { return *now += step; };
}

class TrashScannerTest : public ::testing::Test {
protected:
    // Returns the path that tree.file gives back, for use as the expected candidate path. A name
    // with slashes puts the file deeper, inside a folder item.
    std::string item(const std::string& name, std::uint64_t size) {
        return tree.file("Trash/files/" + name, {.size = size});
    }

    // Keeps only the reading and drops the stopped flag, so a test of stopping has to call
    // trashCandidates itself. Unless a test creates home, the access probe finds no file there and
    // the reading counts as trustworthy.
    TrashScanner::Reading read(const TrashScanner::Clock& clock = steppingClock(0s)) {
        return TrashScanner::trashCandidates(dir / "home", trash, clock).value;
    }

    // Must stay the first member: tree and trash are initialised from its path, and members are
    // built in the order of their declaration.
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    TrashFolder trash{dir / "Trash", {}};
};

// The sizes are far enough apart to fix the order: 64 KiB, then 40 + 20 = 60 KiB for the folder,
// then 5000 and 100 bytes. The .trashinfo file lies in info/ and must not appear as an item.
TEST_F(TrashScannerTest, ListsEveryEntryLargestFirstWithFoldersMeasured) {
    const std::string small = item("small.txt", 100);
    const std::string big = item("big.bin", 64 * 1024);
    const std::string hidden = item(".hidden", 5000);
    tree.file("Trash/files/Project/src/main.c", {.size = 40 * 1024});
    tree.file("Trash/files/Project/.git/objects/pack", {.size = 20 * 1024});
    tree.file("Trash/info/big.bin.trashinfo", {.size = 60});
    tree.file("outside/huge", {.size = 1024 * 1024});
    // The link leads to a folder with 1 MiB in it. Were it followed, it would head the list;
    // counted by its own allocation, it comes last.
    const std::string link = tree.symlink("Trash/files/shortcut", dir / "outside");

    const TrashScanner::Reading reading = read();

    // Only the files count, not the blocks of the folders themselves, and the hidden .git folder
    // is included.
    const std::int64_t projectBytes = allocated(dir / "Trash/files/Project/src/main.c") +
                                      allocated(dir / "Trash/files/Project/.git/objects/pack");
    std::vector<std::pair<std::string, std::int64_t>> listed;
    // An unknown size becomes -1 here, so that it cannot pass for a measured size of 0.
    for (const Candidate& c : reading.items) listed.emplace_back(c.path, c.sizeInBytes.value_or(-1));
    EXPECT_EQ(listed,
              (std::vector<std::pair<std::string, std::int64_t>>{{big, allocated(big)},
                                                                 {dir / "Trash/files/Project", projectBytes},
                                                                 {hidden, allocated(hidden)},
                                                                 {small, allocated(small)},
                                                                 {link, allocated(link)}}));
    EXPECT_TRUE(reading.isReadable);
    EXPECT_FALSE(reading.isApproximate);
    EXPECT_TRUE(reading.isTrustworthy);

    const Candidate& first = reading.items.front();
    EXPECT_EQ(first.category, CleanCategoryID::trashEmpty());
    EXPECT_EQ(first.reason, "Item in the Trash — will be deleted permanently");
    EXPECT_EQ(first.risk, RiskLevel::high);
    EXPECT_EQ(first.removalMode, RemovalMode::permanent);
    // An optional in a condition is true when it holds a value, so this also demands that no
    // protection reason is set.
    EXPECT_FALSE(first.isRebuildable || first.requiresAdmin || first.protectionReason);

    std::int64_t total = 0;
    for (const auto& [path, size] : listed) total += size;
    // The figures are, in order, item count, total bytes, trustworthy, readable and approximate.
    EXPECT_EQ(TrashScanner::summary(reading), (TrashScanner::Summary{5, total, true, true, false}));

    const TrashScanner::Reading again = read();
    ASSERT_EQ(again.items.size(), reading.items.size());
    EXPECT_EQ(again.items[0].path, reading.items[0].path);
    // Identifiers are new with each reading, so two readings can be matched by path but not by id.
    EXPECT_NE(again.items[0].id, reading.items[0].id);
}

// The five files have equal sizes, so the sum of two of them is the same whichever two the walk
// meets first.
TEST_F(TrashScannerTest, AFolderOutOfTimeKeepsItsPartialSumAndMakesTheReadingApproximate) {
    for (const char* name : {"a", "b", "c", "d", "e"})
        tree.file(std::string("Trash/files/Slow/") + name, {.size = 8192});
    item("file", 10);

    // Each look at the clock takes 1 s: the deadline is 2 s after the start, so two files are counted.
    const TrashScanner::Reading reading = read(steppingClock(1s));

    const std::int64_t twoFiles =
        allocated(dir / "Trash/files/Slow/a") + allocated(dir / "Trash/files/Slow/b");
    ASSERT_EQ(reading.items.size(), 2u);
    // Even cut short, the folder's 2 x 8 KiB outweigh the plain file of 10 bytes, so the partial
    // sum decides its place.
    EXPECT_EQ(reading.items[0].path, dir / "Trash/files/Slow");
    EXPECT_EQ(reading.items[0].sizeInBytes, twoFiles);
    EXPECT_TRUE(reading.isApproximate);
    EXPECT_TRUE(TrashScanner::summary(reading).isApproximate);

    // The same folder with looks of 1 ms: the few that five files need stay far below the limit of
    // 2000 ms, so the sum is complete.
    EXPECT_FALSE(read(steppingClock(1ms)).isApproximate);
}

// Covers cut-short measurements that have nothing to do with time: the clock stands still, so the
// limit of 2 s cannot be the cause.
TEST_F(TrashScannerTest, MeasuringStopsOnRequestAndWhenPartsCannotBeRead) {
    tree.file("folder/a", {.size = 4096});
    tree.file("folder/locked/b", {.size = 4096});
    std::stop_source stopped;
    stopped.request_stop();
    const auto clock = steppingClock(0s);

    const TrashScanner::Measurement complete = TrashScanner::measureFolder(dir / "folder", 2s, clock);
    EXPECT_FALSE(complete.cutShort);
    EXPECT_EQ(complete.bytes, allocated(dir / "folder/a") + allocated(dir / "folder/locked/b"));

    const TrashScanner::Measurement cancelled =
        TrashScanner::measureFolder(dir / "folder", 2s, clock, stopped.get_token());
    EXPECT_TRUE(cancelled.cutShort);
    // The stop was requested before the call, so not even the first file is added.
    EXPECT_EQ(cancelled.bytes, 0);

    const TrashScanner::Measurement missing = TrashScanner::measureFolder(dir / "nothing", 2s, clock);
    // A missing folder reports a cut-short 0, which keeps it distinct from an empty folder
    // measured completely.
    EXPECT_TRUE(missing.cutShort);
    EXPECT_EQ(missing.bytes, 0);

    // Others need access to the temporary directory as well, or the walk would fail at its start
    // and not at the locked subfolder.
    dir.allowOthers();
    test::setPermissions(dir / "folder", 0755);
    test::setPermissions(dir / "folder/locked", 0700);
    test::runAsNobody([&] {
        const TrashScanner::Measurement partial = TrashScanner::measureFolder(dir / "folder", 2s, clock);
        EXPECT_TRUE(partial.cutShort);
        // What could be read is kept: a counts although its neighbour folder was refused.
        EXPECT_EQ(partial.bytes, allocated(dir / "folder/a"));
    });
}

// Tells an absent Trash, which is empty and readable, from one that is present but has the wrong
// shape or is reached through a link.
TEST_F(TrashScannerTest, TrashFoldersThatCannotBeRead) {
    struct Case {
        const char* name;
        const char* dataHome;  // $XDG_DATA_HOME, relative to the case's folder
        std::function<void(test::FixtureTree&)> build;
        bool readable;
        std::size_t items;
    };
    // The link cases put a real item behind the link. A reading that followed it would be readable
    // with one item and fail both expectations.
    const Case cases[] = {
        {"never created", "data", [](test::FixtureTree&) {}, true, 0},
        {"without files folder", "data", [](test::FixtureTree& t) { t.folder("data/Trash/info"); }, true, 0},
        {"Trash is a file", "data", [](test::FixtureTree& t) { t.fileWithContent("data/Trash", "x"); }, false,
         0},
        {"files is a file", "data", [](test::FixtureTree& t) { t.fileWithContent("data/Trash/files", "x"); },
         false, 0},
        {"files is a link", "data",
         [](test::FixtureTree& t) {
             t.file("elsewhere/item");
             t.folder("data/Trash");
             t.symlink("data/Trash/files", t.path("elsewhere"));
         },
         false, 0},
        {"info is a link", "data",
         [](test::FixtureTree& t) {
             // The item lies in a genuine files/ folder, so only the link at info/ can make this
             // Trash unreadable.
             t.file("data/Trash/files/item");
             t.folder("elsewhere");
             t.symlink("data/Trash/info", t.path("elsewhere"));
         },
         false, 0},
        {"Trash is a link to a folder", "data",
         [](test::FixtureTree& t) {
             t.file("real/files/item");
             t.folder("data");
             t.symlink("data/Trash", t.path("real"));
         },
         false, 0},
        {"the data folder is a link", "data",
         [](test::FixtureTree& t) {
             t.file("real-data/Trash/files/item");
             t.symlink("data", t.path("real-data"));
         },
         false, 0},
        {"a real Trash below a linked folder higher up", "linked-parent/data",
         [](test::FixtureTree& t) {
             // The link sits one level above the data folder, which is itself real. Only the
             // folder holding the Trash and what is below it are held to the rule, so the item is
             // found.
             t.file("real-parent/data/Trash/files/item");
             t.symlink("linked-parent", t.path("real-parent"));
         },
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a directory of its own, so a link or file built for one cannot change the
        // next.
        test::TempDir caseDir;
        test::FixtureTree caseTree(caseDir.path());
        c.build(caseTree);
        // The pointer from c_str() belongs to a temporary string that lives until the end of this
        // statement, long enough for the call.
        const TrashFolder caseTrash = homeTrashFolder(caseDir / "home", (caseDir / c.dataHome).c_str());

        const TrashScanner::Reading reading =
            TrashScanner::trashCandidates(caseDir / "home", caseTrash, steppingClock(0s)).value;

        EXPECT_EQ(reading.isReadable, c.readable);
        EXPECT_EQ(reading.items.size(), c.items);
        EXPECT_TRUE(reading.isTrustworthy);
        EXPECT_FALSE(reading.isApproximate);
        // Both ways of listing must agree: a Trash refused by the reading yields no paths here
        // either.
        EXPECT_EQ(TrashScanner::itemPaths(caseTrash).size(), c.items);
    }
}

// A bind mount of a folder on the same file system has the same device number as its surroundings,
// so comparing device numbers would not reveal it. The 256 KiB file would show in the sizes if
// either mount were entered.
TEST_F(TrashScannerTest, ItemsAreSizedWithoutEnteringAnotherMount) {
    // A user folder mounted inside one item and as another item: its bytes are not the Trash's.
    const std::string documents = tree.file("Documents/thesis.pdf", {.size = 256 * 1024});
    const std::string own = item("old-chroot/etc/passwd", 4096);
    tree.folder("Trash/files/old-chroot/home");
    tree.folder("Trash/files/Docs");
    test::ScratchMounts mounts;
    for (const char* target : {"Trash/files/old-chroot/home", "Trash/files/Docs"}) {
        const int error = mounts.bind(dir / "Documents", tree.path(target));
        // Without the privilege to mount, the test is skipped; a different error is a real failure
        // and is reported by the next line.
        if (error == EPERM) GTEST_SKIP() << "mounting needs CAP_SYS_ADMIN";
        ASSERT_EQ(error, 0) << std::strerror(error);
    }

    const TrashScanner::Reading reading = read();

    std::map<std::string, std::optional<std::int64_t>> sizes;
    for (const Candidate& c : reading.items) sizes.emplace(c.path, c.sizeInBytes);
    // The item that is itself a mount point has a known size of 0, not a missing one, and the
    // other item counts only its own file.
    EXPECT_EQ(sizes, (std::map<std::string, std::optional<std::int64_t>>{
                         {dir / "Trash/files/old-chroot", allocated(own)}, {dir / "Trash/files/Docs", 0}}));
    // Leaving out a mount is no cut: the sum is exact for what belongs to the Trash.
    EXPECT_FALSE(reading.isApproximate);
    EXPECT_EQ(TrashScanner::measureFolder(dir / "Trash/files/old-chroot", 2s, steppingClock(0s)).bytes,
              allocated(own));
}

TEST_F(TrashScannerTest, AnEmptyTrashIsTrustedOnlyWhenProtectedFilesCanBeOpened) {
    dir.allowOthers();
    tree.folder("Trash/files");
    // The two probe files the reading looks for below home. With mode 0600 they are closed to the
    // user the reading runs as, with 0644 they are open.
    const std::string tcc =
        tree.file("home/Library/Application Support/com.apple.TCC/TCC.db", {.mode = 0600});
    const std::string bookmarks = tree.file("home/Library/Safari/Bookmarks.plist", {.mode = 0600});
    struct Case {
        const char* name;
        mode_t tccMode;
        mode_t bookmarksMode;
        bool withItem;
        bool trustworthy;
    };
    // One probe file that opens is enough for trust, and an item in the listing makes the probe
    // irrelevant. The case with an item has to stay last, because its file remains in the Trash
    // for whatever follows.
    const Case cases[] = {
        {"both refused", 0600, 0600, false, false},
        {"bookmarks open", 0600, 0644, false, true},
        {"database opens", 0644, 0600, false, true},
        {"an item decides", 0600, 0600, true, true},
    };
    for (const Case& c : cases) {
        test::setPermissions(tcc, c.tccMode);
        test::setPermissions(bookmarks, c.bookmarksMode);
        if (c.withItem) item("kept", 10);
        test::runAsNobody([&] {
            const TrashScanner::Reading reading = read();
            EXPECT_TRUE(reading.isReadable) << c.name;
            EXPECT_EQ(reading.isTrustworthy, c.trustworthy) << c.name;
        });
    }
    // With no probe file present there is no evidence of refusal, so access is assumed.
    EXPECT_TRUE(TrashScanner::canReadProtectedFiles(dir / "nobody-home"));
}

// Listing a folder needs read permission, while examining its entries needs search permission.
// Mode 0744 gives others only the first, so names arrive without sizes.
TEST_F(TrashScannerTest, EntriesThatCannotBeExaminedCountWithoutSize) {
    item("one", 100);
    item("two", 100);
    dir.allowOthers();
    test::setPermissions(dir / "Trash", 0755);
    test::setPermissions(dir / "Trash/files", 0744);  // others may list the names but not look at the entries

    test::runAsNobody([&] {
        const TrashScanner::Reading reading = read();
        ASSERT_EQ(reading.items.size(), 2u);
        EXPECT_FALSE(reading.items[0].sizeInBytes.has_value());
        // Both items are counted and add 0 bytes. An unknown size does not make the reading
        // approximate, which is kept for folders measured in part.
        EXPECT_EQ(TrashScanner::summary(reading), (TrashScanner::Summary{2, 0, true, true, false}));
    });
}

TEST_F(TrashScannerTest, ItemPathsAreStandardised) {
    item("a", 1);
    item(".b", 1);
    // Holds a "." component and a trailing slash; both must be gone from the results, or the paths
    // would not match those of other listings.
    const TrashFolder dotted{dir / "./Trash/", {}};
    EXPECT_EQ(TrashScanner::itemPaths(dotted),
              (std::set<std::string>{dir / "Trash/files/.b", dir / "Trash/files/a"}));
}

// The freedesktop layouts are both covered: .Trash-1234 at the top of Stick, and the shared
// .Trash/1234 on Backup. Empty has no entry, Other belongs to user 999, and Disk is mounted
// outside the given roots.
TEST(TrashScannerVolumesTest, NamesTheVolumesWhoseTrashHoldsThisUsersItems) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const uid_t uid = 1234;
    tree.file("media/ana/Stick/.Trash-1234/files/photo.jpg");
    tree.folder("media/ana/Empty/.Trash-1234/files");
    tree.file("media/ana/Other/.Trash-999/files/theirs");
    tree.file("mnt/Backup/.Trash/1234/files/.old");
    // A shared .Trash needs the sticky bit under the freedesktop rules, so it is set explicitly.
    // The only entry in it is hidden and must still count.
    test::setPermissions(tree.path("mnt/Backup/.Trash"), 01777);
    tree.file("elsewhere/Disk/.Trash-1234/files/x");
    const std::vector<std::string> mounts{dir / "media/ana/Stick", dir / "media/ana/Empty",
                                          dir / "media/ana/Other", dir / "mnt/Backup",
                                          dir / "elsewhere/Disk"};
    const std::vector<std::string> roots{dir / "media/ana", dir / "mnt"};

    // Backup comes first although Stick was mounted first in the list: the names are sorted.
    EXPECT_EQ(TrashScanner::otherVolumes(mounts, roots, uid).value.volumeNames,
              (std::vector<std::string>{"Backup", "Stick"}));

    std::stop_source stopped;
    stopped.request_stop();
    const auto none = TrashScanner::otherVolumes(mounts, roots, uid, stopped.get_token());
    EXPECT_TRUE(none.value.volumeNames.empty());
    EXPECT_TRUE(none.stopped);
}

// The stop comes from inside the run, after five items have been reported, unlike a token that is
// already stopped at the start.
TEST_F(TrashScannerTest, AStopFromTheProgressSinkLeavesTheLaterItemsUnmeasured) {
    for (int i = 0; i < 300; ++i) tree.file("Trash/files/folder" + std::to_string(i) + "/f", {.size = 100});

    test::StopAfterItems progress(5);
    const auto stopped =
        TrashScanner::trashCandidates(dir / "home", trash, steppingClock(0s), progress.control());
    EXPECT_TRUE(stopped.stopped);
    ASSERT_EQ(stopped.value.items.size(), 300u);  // every item is listed
    // Items without a size and those cut short at 0 both count as unmeasured here.
    const auto measured =
        std::count_if(stopped.value.items.begin(), stopped.value.items.end(),
                      [](const Candidate& item) { return item.sizeInBytes.value_or(0) > 0; });
    EXPECT_EQ(measured, 5);
    EXPECT_TRUE(stopped.value.isApproximate);

    const TrashScanner::Reading complete = read();
    EXPECT_FALSE(complete.isApproximate);
    // The control run: every folder has a positive size when nothing stops the reading, so the
    // missing sizes above come from the stop alone.
    for (const Candidate& item : complete.items) EXPECT_GT(item.sizeInBytes.value_or(0), 0) << item.path;
}

}  // namespace
}  // namespace novra
