/*
 * Builds real file trees in temporary folders, scans them with the duplicate finder and compares
 * what it reports with groups worked out by hand or computed beside the fixture. makeFinder sets
 * up the filter a scan runs under, and shapeOf reduces a result to paths below the scanned folder,
 * so expectations do not depend on where that folder lies. Digests are checked against sha256sumOf
 * on the files themselves. Tests of partial access run the scan as another user, and tests of
 * progress and stopping pass a ScanControl and then read the snapshot it left. HomeLibraryTest
 * alone changes process-wide state, the HOME variable, and puts it back afterwards.
 */
#include "app/engines/duplicates/duplicate_finder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicates_test_helpers.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace duplicates_test;

// The default home does not exist, so rules tied to the home folder match nothing in a fixture
// unless a test passes its own home. Protected paths are absolute, hence each test builds them
// from its temporary root.
DuplicateFinder makeFinder(std::string homePath = "/nonexistent-home",
                           std::vector<std::string> protectedPaths = {}) {
    return DuplicateFinder(
        DuplicateScanFilter{std::move(homePath), PathPolicy(std::move(protectedPaths), "", {})});
}

// Each group as its files' paths below `root`, the groups in result order.
std::vector<std::vector<std::string>> shapeOf(const DuplicateFinder::Result& result,
                                              const std::string& root) {
    // The result order is kept as it is, so comparing shapes also checks how groups and the files
    // in them are sorted. A test that cannot predict the group order has to sort both sides first.
    std::vector<std::vector<std::string>> shape;
    for (const DuplicateGroup& group : result.groups) {
        std::vector<std::string> names;
        // The extra 1 drops the slash after the root, so root must come without a trailing one:
        // with root "/t/x", "/t/x/a/ten" becomes "a/ten".
        for (const DuplicateFile& file : group.files) names.push_back(file.url.substr(root.size() + 1));
        shape.push_back(names);
    }
    return shape;
}

using Shape = std::vector<std::vector<std::string>>;

// The roots overlap on purpose: Pictures contains Pictures/trip, and Documents is given twice,
// once with a trailing slash. A file reached through two roots must still appear once, or it would
// look like a copy of itself. The missing root is passed over because others can be read.
TEST(DuplicateFinderTest, SeveralFoldersAreScannedAsOneEachFileOnce) {
    test::TempDir dir;
    const std::string root = dir.path();
    const std::string report = bytes(5 * 1024, 11), photo = bytes(7 * 1024, 12);
    // One copy in each of three folders, and a pair inside one folder that is also given on its own.
    writeFile(root + "/Documents/report.pdf", report);
    writeFile(root + "/Downloads/report (1).pdf", report);
    writeFile(root + "/Desktop/report.pdf", report);
    writeFile(root + "/Pictures/a.jpg", photo);
    writeFile(root + "/Pictures/trip/a.jpg", photo);

    DuplicateFinder finder = makeFinder();
    const DuplicateFinder::Result result =
        finder
            .findDuplicates({root + "/Pictures/trip", root + "/Documents", root + "/Missing",
                             root + "/Downloads", root + "/Desktop", root + "/Pictures",
                             root + "/Documents/"})
            .value;
    // Three reports of 5 KiB waste 10 KiB and two photos of 7 KiB waste 7 KiB, so the reports come
    // first although their files are smaller.
    EXPECT_EQ(shapeOf(result, root),
              (Shape{{"Desktop/report.pdf", "Documents/report.pdf", "Downloads/report (1).pdf"},
                     {"Pictures/a.jpg", "Pictures/trip/a.jpg"}}));

    // No folder that can be read: the first one's error.
    try {
        finder.findDuplicates(std::vector<std::string>{root + "/Missing", root + "/Documents/report.pdf"});
        // Reached only when nothing was thrown; without it a scan that quietly returned an empty
        // result would pass.
        ADD_FAILURE() << "no error";
    } catch (const FileReadError& error) {
        EXPECT_EQ(error.code(), FileReadError::Code::noSuchFile);
        EXPECT_EQ(error.path(), root + "/Missing");
    }
}

TEST(DuplicateFinderTest, GroupsCopiesLargestWasteFirstWithTheirContentDigest) {
    test::TempDir dir;
    const std::string root = dir.path();
    // The sizes are chosen so that waste and file size rank the groups differently: three files of
    // 4 KiB waste 2 × 4 = 8 KiB and so precede the pair of 6 KiB files, which wastes 6 KiB.
    const std::string tenK = bytes(10 * 1024, 1), fourK = bytes(4 * 1024, 2), sixK = bytes(6 * 1024, 3);
    const std::string threeK1 = bytes(3 * 1024, 4), threeK2 = bytes(3 * 1024, 5);
    writeFile(root + "/b/ten", tenK);
    writeFile(root + "/a/ten", tenK);
    for (const char* name : {"four1", "x/four2", "y/z/four3"}) writeFile(root + "/" + name, fourK);
    writeFile(root + "/six1", sixK);
    writeFile(root + "/six2", sixK);
    for (const char* name : {"p1", "p2", "p3"}) writeFile(root + "/" + name, threeK1);
    for (const char* name : {"q1", "q2", "q3"}) writeFile(root + "/" + name, threeK2);
    writeFile(root + "/lonely", bytes(10 * 1024, 9));  // a shared size, other content

    DuplicateFinder finder = makeFinder();
    const DuplicateFinder::Result result = finder.findDuplicates(root).value;

    // Waste: 10 KiB, 8 KiB, then three groups of 6 KiB: the larger file first, then the smaller digest.
    const std::string p = sha256sumOf(root + "/p1"), q = sha256sumOf(root + "/q1");
    // Both trios waste 2 × 3 = 6 KiB with files of equal size, so only the digest separates them.
    // The expected order is computed from the digests instead of being written down, which keeps
    // the test independent of the generated bytes.
    const Shape threes =
        p < q ? Shape{{"p1", "p2", "p3"}, {"q1", "q2", "q3"}} : Shape{{"q1", "q2", "q3"}, {"p1", "p2", "p3"}};
    Shape expected{{"a/ten", "b/ten"}, {"four1", "x/four2", "y/z/four3"}, {"six1", "six2"}};
    expected.insert(expected.end(), threes.begin(), threes.end());
    EXPECT_EQ(shapeOf(result, root), expected);
    EXPECT_EQ(result.skippedCloud, 0);

    // Asserted, not just expected, because the indexing below would read past the end of a shorter
    // vector.
    ASSERT_EQ(result.groups.size(), 5u);
    const DuplicateGroup& first = result.groups[0];
    EXPECT_EQ(first.hexHash, sha256sumOf(root + "/a/ten"));
    EXPECT_EQ(first.sizeInBytes, 10 * 1024);
    EXPECT_EQ(first.files[0].url, root + "/a/ten");
    EXPECT_EQ(first.files[0].sizeInBytes, 10 * 1024);
    struct stat st {};
    ASSERT_EQ(stat((root + "/a/ten").c_str(), &st), 0);
    // The file system may report finer times than Date can hold. Seconds and nanoseconds are added
    // first and then cut to Date's own tick, so the comparison below can be exact.
    const Date modified(std::chrono::duration_cast<Date::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    EXPECT_EQ(first.files[0].modifiedAt, modified);
    // The file as it was read: what a later move checks the path against.
    EXPECT_EQ(
        first.files[0].identity,
        (fs::EntryIdentity({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                           fs::EntryKind::regular, fs::ContentStamp{10 * 1024, modified})));
    // Identifiers are drawn for each file and each group, so two files with the same content must
    // still be told apart by theirs.
    EXPECT_NE(first.files[0].id, first.files[1].id);
    EXPECT_NE(result.groups[0].id, result.groups[1].id);
}

TEST(DuplicateFinderTest, ComparesByBothEndsAndByWholeContentAroundTheMebibyteLimit) {
    struct Case {
        const char* label;
        std::size_t size;
        std::optional<std::size_t> differingByte;  // none: identical copies
        bool grouped;
    };
    // The sizes sit on both sides of the limit, and the differing byte is a zero-based index: kMiB
    // - 1 is the last byte of a 1 MiB file, and kMiB is the last of one a byte longer. The change
    // in the middle of 5 MiB lies far from both ends, so only a comparison of the whole content
    // can find it.
    const std::vector<Case> cases = {
        {"1 MiB copies", kMiB, std::nullopt, true},
        {"1 MiB, last byte differs", kMiB, kMiB - 1, false},
        {"1 MiB + 1 copies", kMiB + 1, std::nullopt, true},
        {"1 MiB + 1, last byte differs", kMiB + 1, kMiB, false},
        {"1 MiB + 1, first byte differs", kMiB + 1, 0, false},
        {"5 MiB copies", 5 * kMiB, std::nullopt, true},
        {"5 MiB, middle byte differs", 5 * kMiB, 5 * kMiB / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string content = bytes(c.size, 7);
        writeFile(dir / "one", content);
        // The test is whether the optional holds a value, not whether the value is nonzero, so the
        // case with offset 0 does change the first byte.
        writeFile(dir / "two", c.differingByte ? differingAt(content, *c.differingByte) : content);

        DuplicateFinder finder = makeFinder();
        const DuplicateFinder::Result result = finder.findDuplicates(dir.path()).value;
        if (!c.grouped) {
            EXPECT_TRUE(result.groups.empty());
            // There is no group to look into here; going on would index an empty vector.
            continue;
        }
        ASSERT_EQ(shapeOf(result, dir.path()), (Shape{{"one", "two"}}));
        // Over 1 MiB the group's digest is the whole file's, not the one of its two ends.
        EXPECT_EQ(result.groups[0].hexHash, sha256sumOf(dir / "one"));
        EXPECT_EQ(result.groups[0].sizeInBytes, static_cast<std::int64_t>(c.size));
    }
}

// All files have the same size and the same ends, so neither can rule one out. With i % 34 over 36
// files, offsets repeat just for i = 34 and 35: v134 matches v100 and v135 matches v101, while the
// other 32 files are each alone.
TEST(DuplicateFinderTest, ComparesManyFilesSharingBothEndsByWholeContent) {
    test::TempDir dir;
    const std::size_t size = 2 * kMiB + 4096;
    const std::string base = bytes(size, 13);
    // More files with equal ends than are ever compared side by side, parting in the middle.
    for (std::size_t i = 0; i < 36; ++i)
        writeFile(dir / ("v" + std::to_string(100 + i)), differingAt(base, kMiB + 10 * (i % 34)));

    DuplicateFinder finder = makeFinder();
    const DuplicateFinder::Result result = finder.findDuplicates(dir.path()).value;
    // The two groups tie in waste and in file size, so the smaller digest goes first. This fixed
    // order therefore holds for exactly these bytes; another size, base or offset may swap the
    // pairs.
    EXPECT_EQ(shapeOf(result, dir.path()), (Shape{{"v100", "v134"}, {"v101", "v135"}}));
    for (const DuplicateGroup& group : result.groups)
        EXPECT_EQ(group.hexHash, sha256sumOf(group.files[0].url));
}

// Files of one size that part in their first page, just after it, at their end or not at all, few or
// more than are ever read side by side: the groups are the classes of equal content, each with its digest,
// and the reading work of the files ruled out early (one of them under two names) adds up to the estimate.
TEST(DuplicateFinderTest, GroupsEqualContentsExactlyWhereverFilesOfOneSizePart) {
    constexpr std::size_t page = 4096;
    struct Case {
        const char* label;
        std::size_t size;
        std::size_t files;
    };
    const std::vector<Case> cases = {
        {"shorter than a page", 3000, 12},
        {"exactly a page", page, 12},
        {"a page and one byte", page + 1, 12},
        {"many sharing their first page", 6000, 40},
        {"many over 1 MiB sharing their first page", kMiB + 5000, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string base = bytes(c.size, 3);
        // Where variants part from the base: in the first page, at its last byte, just after it, at the end.
        std::vector<std::optional<std::size_t>> offsets{std::nullopt, 0, page - 1, page, c.size - 1};
        // Offsets past the end are dropped: 3000 bytes keep no change, 0 and 2999. At exactly one
        // page, page - 1 and size - 1 are the same offset, which merely puts more files into the
        // same class.
        std::erase_if(offsets, [&](const auto& offset) { return offset && *offset >= c.size; });
        test::TempDir dir;
        std::map<std::string, std::vector<std::string>> classes;  // content → names
        for (std::size_t i = 0; i < c.files; ++i) {
            std::string content = base;
            // Two different changes at each offset, so that variants parting at one place differ too.
            if (const auto offset = offsets[i % offsets.size()])
                content[*offset] = static_cast<char>(content[*offset] ^ (1 + (i / offsets.size()) % 2));
            // Copies are spread over three folders, and counting from 100 keeps the numbers three
            // digits long, so sorting the names as text also sorts them by number.
            const std::string name = "d" + std::to_string(i % 3) + "/f" + std::to_string(100 + i);
            writeFile(dir / name, content);
            // Keying by the content itself makes the expected classes exact, without relying on
            // the hashing under test.
            classes[content].push_back(name);
        }
        // A file of the same size alone with its content, under two names: one read, ruled out at once.
        writeFile(dir / "solo", differingAt(base, 1));
        // The variants above never change byte 1, so no other file matches this content. Its two
        // names are one file and must neither form a group nor be counted as two reads.
        ASSERT_EQ(link((dir / "solo").c_str(), (dir / "solo-link").c_str()), 0);
        Shape expected;
        for (auto& [content, names] : classes) {
            std::sort(names.begin(), names.end());
            if (names.size() >= 2) expected.push_back(names);
        }
        // Groups of equal waste are ordered by digest, which is not worked out here, so expected
        // and found shapes are both sorted before they are compared.
        std::sort(expected.begin(), expected.end());
        // Guards against a case in which nothing is expected, where finding nothing would pass.
        ASSERT_FALSE(expected.empty());

        ScanProgress progress;
        DuplicateFinder finder = makeFinder();
        const DuplicateFinder::Result result =
            finder.findDuplicates(dir.path(), ScanControl({}, &progress)).value;
        Shape found = shapeOf(result, dir.path());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
        for (const DuplicateGroup& group : result.groups)
            EXPECT_EQ(group.hexHash, sha256sumOf(group.files[0].url));
        // Holds only if files ruled out early are still credited with the rest of their planned
        // reading; otherwise the progress would end short of its total.
        EXPECT_EQ(progress.snapshot().bytes, progress.snapshot().totalBytes);
    }
}

TEST(DuplicateFinderTest, CountsHardLinksOfOneFileAsOneCopy) {
    struct Case {
        const char* label;
        std::vector<std::string> copies;                         // written with the same content
        std::vector<std::pair<std::string, std::string>> links;  // new name → existing name
        Shape expected;
        // Cases that leave the size out use 3000 bytes. The large ones set 3 MiB, beyond the 1 MiB
        // limit, so that hard links are checked on that way of comparing too.
        std::size_t size = 3000;
    };
    const std::vector<Case> cases = {
        {"two links and nothing else", {"m"}, {{"k", "m"}}, {}},
        {"two links and a copy", {"m", "z"}, {{"k", "m"}}, {{"k", "z"}}},
        {"two copies, each linked", {"b", "d"}, {{"a", "d"}, {"c", "b"}}, {{"a", "b"}}},
        {"large: two links and nothing else", {"m"}, {{"k", "m"}}, {}, 3 * kMiB},
        {"large: two links and a copy", {"m", "z"}, {{"k", "m"}}, {{"k", "z"}}, 3 * kMiB},
        // The name shown is the first in the path order, which composes "e" and a combining accent first:
        // "é" comes after "f", although its decomposed bytes come before.
        {"links named with a combining accent", {"e\xcc\x81", "zz"}, {{"f", "e\xcc\x81"}}, {{"f", "zz"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string content = bytes(c.size, 11);
        for (const std::string& name : c.copies) writeFile(dir / name, content);
        // The copies have to exist before this loop, as link() needs an existing target. The map
        // reads new name first, the reverse of the argument order of link().
        for (const auto& [name, target] : c.links)
            ASSERT_EQ(link((dir / target).c_str(), (dir / name).c_str()), 0);

        DuplicateFinder finder = makeFinder();
        EXPECT_EQ(shapeOf(finder.findDuplicates(dir.path()).value, dir.path()), c.expected);
    }
}

// Each entry besides the two keep files carries the same content or leads to it, or is empty or no
// regular file, so a rule that fails shows up as an extra name or an extra group.
TEST(DuplicateFinderTest, LeavesOutEmptyHiddenLinkedAndPackagedFiles) {
    test::TempDir dir;
    const std::string root = dir.path();
    const std::string content = bytes(5000, 21);
    writeFile(root + "/keep", content);
    writeFile(root + "/sub/keep", content);
    writeFile(root + "/.hidden-copy", content);
    writeFile(root + "/sub/.hidden-copy", content);
    writeFile(root + "/.hidden-folder/copy", content);
    writeFile(root + "/Tool.app/Contents/copy", content);
    writeFile(root + "/sub/Inner.bundle/copy", content);
    // A relative target is resolved from the folder holding the link, so both file links lead to
    // the keep at the root. Following linked-folder would reach sub/keep a second time.
    ASSERT_EQ(symlink("keep", (root + "/link").c_str()), 0);
    ASSERT_EQ(symlink("../keep", (root + "/sub/link").c_str()), 0);
    ASSERT_EQ(symlink("sub", (root + "/linked-folder").c_str()), 0);
    // A pipe without a writer can block whoever opens it for reading, so it has to be left out by
    // its type before any attempt to read it.
    ASSERT_EQ(mkfifo((root + "/sub/fifo").c_str(), 0600), 0);
    // Three empty files are identical in content, yet removing them would free nothing.
    for (const char* name : {"/empty1", "/empty2", "/sub/empty3"}) writeFile(root + name, "");

    DuplicateFinder finder = makeFinder();
    EXPECT_EQ(shapeOf(finder.findDuplicates(root).value, root), (Shape{{"keep", "sub/keep"}}));
}

TEST(DuplicateFinderTest, LeavesOutWhatThePolicyRefusesAndMediaLibraries) {
    test::TempDir dir;
    const std::string root = dir.path();
    // The home lies inside the scanned tree, so the media library rule applies to it:
    // home/Music/Music is left out, while home/Music/mine beside it is kept.
    const std::string home = root + "/home";
    const std::string content = bytes(5000, 31);
    // A folder holding an exception is refused as a whole, as removing it would take the exception along.
    for (const char* name : {"/a/copy", "/b/copy", "/protected.bin", "/holds/an/exception.bin", "/holds/copy",
                             "/guarded/deep/copy", "/home/Music/Music/copy", "/home/Music/mine"})
        writeFile(root + name, content);

    DuplicateFinder finder =
        makeFinder(home, {root + "/guarded", root + "/protected.bin", root + "/holds/an/exception.bin"});
    EXPECT_EQ(shapeOf(finder.findDuplicates(root).value, root),
              (Shape{{"a/copy", "b/copy", "home/Music/mine"}}));
}

// A root the policy refuses with all it holds is named as such, not taken for a folder without copies; a
// root refused only for something inside it is scanned for the rest.
TEST(DuplicateFinderTest, NamesARootThePolicyRefusesWhollyAndScansNothingInIt) {
    test::TempDir dir;
    const std::string root = dir.path();
    const std::string content = bytes(3000, 7);
    for (const char* name :
         {"/guarded/a", "/guarded/deep/b", "/holds/secret.bin", "/holds/a", "/holds/b", "/open/a", "/open/b"})
        writeFile(root + name, content);
    std::filesystem::create_directories(root + "/guarded/empty");
    std::filesystem::create_symlink(root + "/open", root + "/guarded/link");
    // One finder serves all the cases, so a scan must not carry refused roots over into the next
    // result.
    DuplicateFinder finder = makeFinder("/nonexistent-home", {root + "/guarded", root + "/holds/secret.bin"});

    struct Case {
        const char* label;
        std::vector<std::string> roots;
        std::vector<std::string> protectedRoots;
        std::size_t groups;
    };
    // The root is named as the caller gave it: guarded/deep is reported itself, not the guarded
    // folder above it. In holds only secret.bin is left out, so a and b still form a group. A
    // missing root next to a refused one raises no error.
    const std::vector<Case> cases{
        {"a protected folder alone", {root + "/guarded"}, {root + "/guarded"}, 0},
        {"a folder inside it", {root + "/guarded/deep"}, {root + "/guarded/deep"}, 0},
        {"a folder that only holds a protected file", {root + "/holds"}, {}, 1},
        {"with a folder that is scanned", {root + "/guarded", root + "/open"}, {root + "/guarded"}, 1},
        {"with a folder that is missing", {root + "/missing", root + "/guarded"}, {root + "/guarded"}, 0},
        {"the system's own software", {"/usr"}, {"/usr"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const DuplicateFinder::Result result = finder.findDuplicates(c.roots).value;
        EXPECT_EQ(result.protectedRoots, c.protectedRoots);
        EXPECT_EQ(result.groups.size(), c.groups);
        // Refused and missing roots are kept apart from folders that could not be read, which have
        // a list of their own.
        EXPECT_TRUE(result.unreadable.empty());
    }
}

// The Library rule reads the process's real home folder, so the test points $HOME at its fixture.
class HomeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may no longer be valid once the variable changes.
        const char* previous = std::getenv("HOME");
        if (previous) previousHome_ = previous;
        setenv("HOME", (dir_ / "home").c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so tests run later would otherwise see a
        // home folder that is already deleted. An unset HOME is removed again and not set to an
        // empty string.
        if (previousHome_) {
            setenv("HOME", previousHome_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

    test::TempDir dir_;
    // Empty when HOME was not set at all, which differs from HOME being set to an empty string.
    std::optional<std::string> previousHome_;
};

// The same tree is scanned from two roots. From the home, Library is a direct entry and is left
// out, but Documents/Library is kept. From the folder above, home/Library lies one level deeper
// and its copy is compared like the others.
TEST_F(HomeLibraryTest, LeavesOutTheLibraryFolderOnlyAsADirectEntryOfTheScannedFolder) {
    const std::string home = dir_ / "home";
    const std::string content = bytes(2048, 41);
    writeFile(home + "/Library/Caches/copy", content);
    writeFile(home + "/Documents/copy", content);
    writeFile(home + "/Documents/Library/copy", content);

    DuplicateFinder finder = makeFinder(home);
    EXPECT_EQ(shapeOf(finder.findDuplicates(home).value, home),
              (Shape{{"Documents/Library/copy", "Documents/copy"}}));
    EXPECT_EQ(shapeOf(finder.findDuplicates(dir_.path()).value, dir_.path()),
              (Shape{{"home/Documents/Library/copy", "home/Documents/copy", "home/Library/Caches/copy"}}));
}

TEST(DuplicateFinderTest, CountsCloudPlaceholdersAndComparesOtherUnallocatedFiles) {
    test::TempDir dir;
    const std::string root = dir.path();
    // Truncating a new file leaves a hole: a size without any allocated block. A media library left out
    // is not counted, whatever it looks like.
    for (const char* name :
         {"/x/Library/CloudStorage/Drive/placeholder", "/x/Library/CloudStorage/Drive/other",
          "/x/Library/CloudStorage/Drive/album.photoslibrary", "/sparse1", "/sparse2"}) {
        writeFile(root + name, "");
        // The file is created first because truncate() does not create one. Growing it to 8192
        // bytes adds a hole that reads as zeros, so these files have the same content as fetched
        // below.
        ASSERT_EQ(truncate((root + name).c_str(), 8192), 0);
    }
    writeFile(root + "/x/Library/CloudStorage/Drive/fetched", std::string(8192, '\0'));

    DuplicateFinder finder = makeFinder();
    const DuplicateFinder::Result result = finder.findDuplicates(root).value;
    // Of the unallocated files under CloudStorage, placeholder and other are counted, and the
    // photo library is not. The sparse files elsewhere are compared as usual, and fetched joins
    // them because its bytes were really written.
    EXPECT_EQ(result.skippedCloud, 2);
    EXPECT_EQ(shapeOf(result, root), (Shape{{"sparse1", "sparse2", "x/Library/CloudStorage/Drive/fetched"}}));
}

TEST(DuplicateFinderTest, RefusesARootThatIsNoReadableFolder) {
    test::TempDir dir;
    writeFile(dir / "file", "x");
    std::filesystem::create_directories(dir / "locked");
    writeFile(dir / "locked/inside", "x");
    // Set explicitly so that the result does not depend on the umask: the owner may list the
    // folder, other users may not.
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0700), 0);
    dir.allowOthers();

    // Turns the outcome into text so that one comparison covers the error code and whether the
    // error names the root that was asked for; a wrong path adds a suffix and fails the match.
    auto failureOf = [](const std::string& root) -> std::string {
        DuplicateFinder finder = makeFinder();
        try {
            finder.findDuplicates(root).value;
            return "no error";
        } catch (const FileReadError& error) {
            return std::to_string(static_cast<int>(error.code())) +
                   (error.path() == root ? "" : " other path");
        }
    };
    EXPECT_EQ(failureOf(dir / "missing"), "260");
    EXPECT_EQ(failureOf(dir / "file"), "260");
    // The same folder is scanned as another user and then as the current one. Permission bits do
    // not hold root back, so a test run as root could not provoke this error by itself.
    EXPECT_TRUE(test::runAsNobody([&] { EXPECT_EQ(failureOf(dir / "locked"), "257"); }));
    EXPECT_EQ(failureOf(dir / "locked"), "no error");
}

TEST(DuplicateFinderTest, NamesTheFoldersItCouldNotRead) {
    test::TempDir dir;
    for (const char* name : {"open/a", "open/deep/b", "open/locked/c", "shut/d"})
        writeFile(dir / name, "same");
    // This folder is empty, but a reader who may not list it cannot know that, so it has to be
    // named as well.
    std::filesystem::create_directories(dir / "open/deep/locked");
    for (const char* folder : {"open/locked", "open/deep/locked", "shut"})
        ASSERT_EQ(chmod((dir / folder).c_str(), 0700), 0);
    dir.allowOthers();

    EXPECT_TRUE(test::runAsNobody([&] {
        DuplicateFinder finder = makeFinder();
        // Below one root: the folders left out are named, what could be read is compared.
        const DuplicateFinder::Result below = finder.findDuplicates(dir / "open").value;
        EXPECT_EQ(below.unreadable,
                  (std::vector<std::string>{dir / "open/deep/locked", dir / "open/locked"}));
        // The file in open/locked has the same content as these two but is missing from the group,
        // which is why a caller needs the list of unreadable folders to know that the result is
        // partial.
        EXPECT_EQ(shapeOf(below, dir / "open"), (Shape{{"a", "deep/b"}}));
        // A root of several that cannot be listed is named too.
        const DuplicateFinder::Result roots =
            finder.findDuplicates(std::vector<std::string>{dir / "shut", dir / "open/deep"}).value;
        // The list is in path order, not in the order of the roots: shut was given first and comes
        // last. One readable root is enough for the scan to return a result instead of throwing.
        EXPECT_EQ(roots.unreadable, (std::vector<std::string>{dir / "open/deep/locked", dir / "shut"}));
    }));
    // Whoever may read everything reads everything.
    DuplicateFinder finder = makeFinder();
    EXPECT_TRUE(finder.findDuplicates(dir / "open").value.unreadable.empty());
}

TEST(DuplicateFinderTest, CountsTheFilesKeptAndNeverPlansToReadUnsharedSizes) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::size_t>> files;
        std::int64_t kept;
    };
    const std::vector<Case> cases = {
        {"empty folder", {}, 0},
        {"sizes all differ", {{"a", 10}, {"sub/b", 11}, {"sub/c", 12}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        for (const auto& [name, size] : c.files) writeFile(dir / name, bytes(size, 51));
        ScanProgress progress;
        DuplicateFinder finder = makeFinder();
        const auto result = finder.findDuplicates(dir.path(), ScanControl({}, &progress));
        EXPECT_FALSE(result.stopped);
        EXPECT_TRUE(result.value.groups.empty());
        EXPECT_EQ(result.value.skippedCloud, 0);
        // Files of 10, 11 and 12 bytes share no size, so none can have a copy. They are counted as
        // kept, while the planned and finished reading both stay at zero.
        EXPECT_EQ(progress.snapshot(), (ScanProgressSnapshot{ScanStage::finished, c.kept, 0, 0, 0}));
    }
}

TEST(DuplicateFinderTest, CountsTheReadingWorkUpToTheWholeEstimate) {
    test::TempDir dir;
    const std::string big = bytes(3 * kMiB, 61);
    for (int i = 0; i < 4; ++i) writeFile(dir / ("dir" + std::to_string(i) + "/big"), big);
    // Seeds 62 and 63 alternate, giving two contents of 20 files each. With the four big files
    // that makes the three groups and the 44 items expected below.
    for (int i = 0; i < 40; ++i) writeFile(dir / ("small" + std::to_string(i)), bytes(4096, 62 + i % 2));

    DuplicateFinder finder = makeFinder();
    // Scanning twice with one finder shows that the second run counts its work in full again,
    // whatever the first one left behind.
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        ScanProgress progress;
        const auto result = finder.findDuplicates(dir.path(), ScanControl({}, &progress));
        EXPECT_EQ(result.value.groups.size(), 3u);
        const ScanProgressSnapshot done = progress.snapshot();
        // The estimate is 4 × 3 MiB plus 40 × 4 KiB, that is 12 MiB and 160 KiB. The work done may
        // go beyond it but must not fall short.
        EXPECT_EQ(done.items, 44);
        // Four big files read side by side and forty small ones digested whole.
        EXPECT_EQ(done.totalBytes, 4 * 3 * static_cast<std::int64_t>(kMiB) + 40 * 4096);
        EXPECT_GE(done.bytes, done.totalBytes);
    }
}

TEST(DuplicateFinderTest, AStoppedScanEndsEarlyWithNoGroups) {
    test::TempDir dir;
    const std::string same = bytes(4096, 71);
    // One copy in each of 300 folders, so the scan has many folders still to list when it is told
    // to stop after a few items.
    for (int i = 0; i < 300; ++i) writeFile(dir / ("d" + std::to_string(i) + "/copy"), same);

    std::stop_source before;
    // The stop is requested before the scan begins, so the finder must check the token at its
    // start and report the stop as a result, not as an error.
    before.request_stop();
    DuplicateFinder finder = makeFinder();
    const auto notStarted = finder.findDuplicates(dir.path(), before.get_token());
    EXPECT_TRUE(notStarted.stopped);
    EXPECT_TRUE(notStarted.value.groups.empty());

    test::StopAfterItems progress(5);
    const auto stopped = finder.findDuplicates(dir.path(), progress.control());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.value.groups.empty());
    // The bound is loose on purpose: some items may still be counted after the stop at 5, but far
    // fewer than the 300 present. The stage must reach finished even so, or someone watching the
    // progress would wait on.
    EXPECT_LT(progress.snapshot().items, 100);
    EXPECT_EQ(progress.snapshot().stage, ScanStage::finished);

    // The same finder then completes a full scan, so a stopped one must leave nothing behind that
    // shortens or falsifies the next.
    const auto complete = finder.findDuplicates(dir.path());
    EXPECT_FALSE(complete.stopped);
    ASSERT_EQ(complete.value.groups.size(), 1u);
    EXPECT_EQ(complete.value.groups[0].files.size(), 300u);
}

}  // namespace
}  // namespace novra
