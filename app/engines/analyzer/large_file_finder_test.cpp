/*
 * Runs the finder on small real folder trees built in temporary directories and compares the paths
 * it returns with exact, ordered lists, so each comparison checks the order as well as the
 * selection. Most tests go through find; the last one calls walk directly. The boundaries start
 * out empty and a test adds its own, which keeps the mounts of the machine out of the outcome. The
 * two tests about stopping cover a stop during a search and one requested before it.
 */
#include "app/engines/analyzer/large_file_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <system_error>

#include "app/engines/scan_errors.h"
#include "platform/fs/entry_info.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// File sizes are multiples of this, so files with different block counts also differ in allocated
// size where the file system allocates in units of 4096 bytes or less.
constexpr std::uint64_t kBlock = 4096;

// Gives -1 when the entry cannot be examined, which no real size equals.
std::int64_t allocatedSize(const std::string& path) {
    std::error_code error;
    auto info = fs::entryInfo(path, error);
    return info ? static_cast<std::int64_t>(info->allocatedSize) : -1;
}

std::vector<std::string> urls(const std::vector<LargeFile>& files) {
    std::vector<std::string> result;
    for (const auto& file : files) result.push_back(file.url);
    return result;
}

// The boundaries of a fixture: nothing of this machine, so only what a test names is cut off.
LargeFileFinder::Boundaries noBoundaries() { return {{}, {}, "/nonexistent-home"}; }

// "noSuchFile", "noPermission", or "" when the call did not throw.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const FileReadError& error) {
        // Any code other than noSuchFile is reported as noPermission; an exception of another type
        // passes through to the test framework.
        return error.code() == FileReadError::Code::noSuchFile ? "noSuchFile" : "noPermission";
    }
    return "";
}

TEST(LargeFileFinderTest, ThresholdCountsTheAllocatedSizeInclusively) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string top = tree.file("top.bin", {.size = 3 * kBlock});
    const std::string nested = tree.file("sub/deeper/nested.bin", {.size = 3 * kBlock});
    tree.file("small.bin", {.size = 1 * kBlock});
    // Read back from the disk because the file system decides how much a file occupies. If three
    // blocks take 12288 bytes, minimums of 12287 and 12288 list both files and 12289 lists none.
    const std::int64_t size = allocatedSize(top);
    // These two checks secure the premise of the cases: two files of equal size and one that is
    // smaller.
    ASSERT_EQ(allocatedSize(nested), size);
    ASSERT_LT(allocatedSize(dir / "small.bin"), size);

    struct Case {
        std::int64_t minimumBytes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {size, {nested, top}},  // equal sizes by path: ".../sub/..." sorts before ".../top.bin"
        {size + 1, {}},
        {size - 1, {nested, top}},
    };
    const LargeFileFinder finder(noBoundaries());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimumBytes);
        const auto found = finder.find(dir.path(), c.minimumBytes, 20).value;
        EXPECT_EQ(urls(found), c.expected);
        for (const auto& file : found) {
            EXPECT_EQ(file.allocatedBytes, size);
            EXPECT_EQ(file.identity, fs::entryIdentity(file.url));  // as the walk found it
        }
    }
}

TEST(LargeFileFinderTest, KeepsTheLargestUpToTheLimitAcrossAllSubfolders) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    // 25 files of 1..25 blocks, spread over the root and eight subfolders (more than are walked at once).
    std::vector<std::string> bySizeDescending;
    // Counting down makes the list come out in the expected order. For example, 24 is divisible by
    // 3 and goes to the root as f24.bin, while 25 goes to d1/f25.bin.
    for (int i = 25; i >= 1; --i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        const std::string relative = i % 3 == 0 ? name : "d" + std::to_string(i % 8) + "/" + name;
        bySizeDescending.push_back(tree.file(relative, {.size = static_cast<std::uint64_t>(i) * kBlock}));
    }
    const auto found = LargeFileFinder(noBoundaries()).find(dir.path(), 1, 20).value;
    // A minimum of 1 byte lets all 25 files qualify, so the limit alone drops the smallest five,
    // f5 to f1.
    EXPECT_EQ(urls(found), std::vector<std::string>(bySizeDescending.begin(), bySizeDescending.begin() + 20));
    EXPECT_NE(found[0].id, found[1].id);
}

TEST(LargeFileFinderTest, ListsAFileWithSeveralNamesOnceUnderTheNameThatSortsFirst) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    tree.file("b/original.bin", {.size = 4 * kBlock});
    // The link is created second but sorts first, so the expected name can only come from path
    // order, not from the order of creation.
    const std::string link = tree.hardLink("a/second-name.bin", "b/original.bin");
    const std::string other = tree.file("c/other.bin", {.size = 2 * kBlock});

    const auto found = LargeFileFinder(noBoundaries()).find(dir.path(), 1, 20).value;
    EXPECT_EQ(urls(found), (std::vector<std::string>{link, other}));
}

TEST(LargeFileFinderTest, DoesNotEnterPackagesLinksMediaLibrariesVolumesOrPseudoFileSystems) {
    test::TempDir dir;
    test::TempDir outside;
    test::FixtureTree tree(dir.path());
    test::FixtureTree elsewhere(outside.path());
    const auto big = [](std::uint64_t blocks) { return test::FileOptions{.size = blocks * kBlock}; };

    const std::string kept = tree.file("plain/kept.bin", big(2));
    const std::string keptTop = tree.file("kept-top.bin", big(2));
    // Packages and media libraries appear both directly in the root and inside plain, because find
    // filters the first level itself and walk filters the deeper ones.
    tree.file("Tool.app/Contents/inside-package.bin", big(2));
    tree.file("plain/Nested.bundle/inside-package.bin", big(2));
    tree.file("Pictures.photoslibrary/originals/photo.bin", big(2));
    tree.file("plain/Older.photoslibrary/photo.bin", big(2));
    elsewhere.file("linked/outside.bin", big(2));
    tree.symlink("link-to-folder", outside.path() + "/linked");
    tree.symlink("link-to-file", outside.path() + "/linked/outside.bin");
    const std::string onVolume = tree.file("media/user/disk/on-volume.bin", big(2));
    tree.file("plain/mnt/disk/on-nested-volume.bin", big(2));
    tree.file("proc/1/pseudo.bin", big(2));
    tree.file("run/media/user/stick/on-run-volume.bin", big(2));
    tree.file("run/user/1000/pseudo.bin", big(2));

    LargeFileFinder::Boundaries boundaries = noBoundaries();
    // The last volume root lies inside the pseudo file system run, which exercises the rule that
    // volumes are judged first.
    boundaries.volumeRoots = {dir / "media/user", dir / "plain/mnt", dir / "run/media/user"};
    boundaries.pseudoFileSystems = {dir / "proc", dir / "run"};
    const LargeFileFinder finder(boundaries);

    struct Case {
        std::string root;
        std::vector<std::string> expected;
    };
    // The first case expects kept-top.bin before plain/kept.bin because both have the same size
    // and the path decides.
    const std::vector<Case> cases = {
        {dir.path(), {keptTop, kept}},
        {dir / "media/user/disk", {onVolume}},  // a folder on a volume is searched
        {dir / "media/user", {onVolume}},
        {dir / "run/media/user/stick", {dir / "run/media/user/stick/on-run-volume.bin"}},
        {dir / "run", {}},  // never entered, also when asked for directly
        {dir / "proc/1", {}},
        {dir / "Pictures.photoslibrary", {}},  // a media library as the root gives nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(urls(finder.find(c.root, 1, 20).value), c.expected);
    }
}

TEST(LargeFileFinderTest, FailsForAMissingOrUnreadableRoot) {
    test::TempDir dir;
    // The other user must be able to reach the folder: if stat failed on the way there, the error
    // would be noSuchFile instead of noPermission.
    dir.allowOthers();
    test::FixtureTree tree(dir.path());
    const std::string file = tree.file("file.bin", {.size = kBlock});
    const std::string locked = tree.folder("locked", 0700);
    tree.file("locked/inside.bin", {.size = kBlock});
    const LargeFileFinder finder(noBoundaries());

    EXPECT_EQ(errorOf([&] { finder.find(dir / "missing", 1, 20); }), "noSuchFile");
    // The path exists but is not a folder, which find reports just like a missing one.
    EXPECT_EQ(errorOf([&] { finder.find(file, 1, 20); }), "noSuchFile");
    // Mode 0700 shuts out other users but not the owner, so the search has to run as somebody else
    // to be refused.
    test::runAsNobody([&] { EXPECT_EQ(errorOf([&] { finder.find(locked, 1, 20); }), "noPermission"); });
}

TEST(LargeFileFinderTest, AStoppedSearchEndsEarlyWithWhatItFound) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    for (int i = 0; i < 300; ++i) tree.file("d" + std::to_string(i) + "/f.bin", {.size = kBlock});
    const LargeFileFinder finder(noBoundaries());

    test::StopAfterItems progress(3);
    const auto stopped = finder.find(dir.path(), 1, 1000, progress.control());
    EXPECT_TRUE(stopped.stopped);
    // The walks in hand when the stop came still finish theirs; no new one starts.
    EXPECT_GE(stopped.value.size(), 3u);
    // Each folder holds one file, so the number of results follows the number of folders walked.
    // The bound of 50 leaves ample room for the six walks that may be running when the stop
    // arrives.
    EXPECT_LT(stopped.value.size(), 50u);
    EXPECT_LT(progress.snapshot().items, 50);
    // The total is announced before the walks begin, so it counts all 300 folders although few are
    // walked.
    EXPECT_EQ(progress.snapshot().totalItems, 300);
    EXPECT_FALSE(finder.find(dir.path(), 1, 1000).stopped);
}

TEST(LargeFileFinderTest, WalkStopsAtOnceWhenAskedTo) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    tree.file("a/one.bin", {.size = kBlock});
    tree.file("a/two.bin", {.size = kBlock});
    const LargeFileFinder finder(noBoundaries());
    std::stop_source stopped;
    // Requested before the walk begins, so the outcome does not depend on timing.
    stopped.request_stop();

    // The same walk without a stop finds both files, which shows that the empty result below is
    // due to the stop alone.
    EXPECT_EQ(finder.walk(dir / "a", 1, true, true).size(), 2u);
    EXPECT_TRUE(finder.walk(dir / "a", 1, true, true, stopped.get_token()).empty());
}

}  // namespace
}  // namespace novra
