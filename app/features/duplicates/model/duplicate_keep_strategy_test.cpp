/*
 * Tests the keeper choice, the list of copies to remove, the keeper-first order, the content
 * filter and the text forms of both enums. Groups are built in memory by `keepGroup` from
 * `keepFile` entries, so the paths need not exist on disk. The keeper cases run as a table: each
 * group is tried under the three automatic strategies and then under `manual`, with expected
 * results given as indexes into the group.
 */
#include "app/features/duplicates/model/duplicate_keep_strategy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace novra::duplicate_keep_test {
namespace {

// A date `n` days after a fixed base day; only the order and equality of these dates matter to the
// tests.
Date day(int n) { return Date(std::chrono::hours(24 * (18000 + n))); }

// The creation date comes before the modification date in the arguments, so a single date is a
// creation date. The id stays as `DuplicateFile` sets it, and the tests that pick by id need it to
// differ between files.
DuplicateFile keepFile(std::string path, std::optional<Date> created = std::nullopt,
                       std::optional<Date> modified = std::nullopt) {
    DuplicateFile file;
    file.url = std::move(path);
    file.sizeInBytes = 10;
    file.createdAt = created;
    file.modifiedAt = modified;
    return file;
}

// The hash and size are filler: the functions under test read only ids, dates and paths.
DuplicateGroup keepGroup(std::vector<DuplicateFile> files) {
    DuplicateGroup group;
    group.hexHash = std::string(64, 'a');
    group.sizeInBytes = 10;
    group.files = std::move(files);
    return group;
}

// "é" precomposed and as "e" with a combining acute accent.
const std::string kComposed = "/d/caf\xC3\xA9.txt";
// 13 bytes and 12 code points, against 12 bytes and 11 code points for the composed form; both are
// 11 characters.
const std::string kDecomposed = "/d/cafe\xCC\x81.txt";

// One group with the file expected to stay under each automatic strategy.
struct KeeperCase {
    const char* label;
    std::vector<DuplicateFile> files;
    // The index of the file that stays under newest, oldest and shortestPath.
    std::size_t newest, oldest, shortest;
};

TEST(DuplicateKeepStrategy, PicksTheKeeperByDatesThenPathLengthThenPathOrder) {
    // In the second case the files count as undated, day 2 and day 1: newest keeps index 1, oldest
    // index 2, and shortestPath the undated index 0. In the last case all three paths have 11
    // characters, so é before ê decides and the earlier of the two equal paths stays. Counting
    // bytes or code points would make the decomposed path longer than the others and lose it the
    // place.
    const std::vector<KeeperCase> cases{
        {"dated",
         {keepFile("/a/long/path/one.txt", day(1)), keepFile("/a/two.txt", day(3)),
          keepFile("/a/mid/three.txt", day(2))},
         1,
         0,
         1},
        {"a creation date beats no date; a modification date wins over the file's creation date",
         {keepFile("/a/x.txt"), keepFile("/a/bbbbbbbbbbb.txt", day(2)),
          keepFile("/a/cc.txt", day(9), day(1))},
         1,
         2,
         0},
        {"undated", {keepFile("/a/bbbb.txt"), keepFile("/a/b.txt"), keepFile("/a/bb.txt")}, 1, 1, 1},
        {"equal dates: the shorter path, then the path sorting first, then the earlier file",
         {keepFile("/a/zz/x.txt", day(4)), keepFile("/a/y.txt", day(4)), keepFile("/a/x.txt", day(4)),
          keepFile("/a/x.txt", day(4))},
         2,
         2,
         2},
        {"equal lengths: /a/b/xy.jpg sorts before /a/bb/x.jpg",
         {keepFile("/a/bb/x.jpg"), keepFile("/a/b/xy.jpg")},
         1,
         1,
         1},
        {"composed and decomposed é count as one character and as equal paths",
         {keepFile("/d/caf\xC3\xAA.txt"), keepFile(kDecomposed), keepFile(kComposed)},
         1,
         1,
         1},
    };
    for (const KeeperCase& c : cases) {
        SCOPED_TRACE(c.label);
        const DuplicateGroup group = keepGroup(c.files);
        const std::size_t expected[3]{c.newest, c.oldest, c.shortest};
        const DuplicateKeepStrategy strategies[3]{DuplicateKeepStrategy::newest,
                                                  DuplicateKeepStrategy::oldest,
                                                  DuplicateKeepStrategy::shortestPath};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(rawValue(strategies[i])));
            const DuplicateFile* kept = keeper(group, strategies[i], std::nullopt);
            ASSERT_NE(kept, nullptr);
            // Compares addresses, not values: the result must point into the group itself, and in
            // the equal-dates case indexes 2 and 3 hold the same path and date.
            EXPECT_EQ(kept, &group.files[expected[i]]);
        }
        // Manual follows the pick alone, whatever the dates and paths.
        const DuplicateFile& last = group.files.back();
        EXPECT_EQ(keeper(group, DuplicateKeepStrategy::manual, last.id), &last);
        EXPECT_EQ(keeper(group, DuplicateKeepStrategy::manual, std::nullopt), nullptr);
        // A fresh random id matches no file, so a stale pick yields no keeper rather than a
        // fallback.
        EXPECT_EQ(keeper(group, DuplicateKeepStrategy::manual, Uuid::random()), nullptr);
    }
}

TEST(DuplicateKeepStrategy, CountsPathLengthInUserPerceivedCharacters) {
    EXPECT_EQ(pathLengthInCharacters(kComposed), pathLengthInCharacters(kDecomposed));
    // The plain "e" version has one byte per character, so its byte size, 11, is the expected
    // count.
    EXPECT_EQ(pathLengthInCharacters(kComposed), std::string("/d/cafe.txt").size());
    // A flag is two code points and one character.
    EXPECT_EQ(pathLengthInCharacters("/\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 2u);
}

TEST(DuplicateKeepStrategy, CopiesToRemoveAreEveryFileButTheKeeperInGroupOrder) {
    const DuplicateGroup group = keepGroup(
        {keepFile("/a/one.txt", day(1)), keepFile("/a/two.txt", day(2)), keepFile("/a/three.txt", day(3))});
    // Newest keeps day 3, the last file, so the first two must come back in their original order.
    const std::vector<DuplicateFile> copies =
        copiesToRemove(group, DuplicateKeepStrategy::newest, std::nullopt);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].id, group.files[0].id);
    EXPECT_EQ(copies[1].id, group.files[1].id);

    // No pick, an unknown pick and a group of one file each give an empty list, so nothing would
    // be removed.
    EXPECT_TRUE(copiesToRemove(group, DuplicateKeepStrategy::manual, std::nullopt).empty());
    EXPECT_TRUE(copiesToRemove(group, DuplicateKeepStrategy::manual, Uuid::random()).empty());
    EXPECT_TRUE(
        copiesToRemove(keepGroup({keepFile("/a/x")}), DuplicateKeepStrategy::oldest, std::nullopt).empty());
    // An empty group has no first file to start from and must give null.
    EXPECT_EQ(keeper(keepGroup({}), DuplicateKeepStrategy::oldest, std::nullopt), nullptr);
}

TEST(DuplicateKeepStrategy, ListsTheKeeperFirstAndTheOthersInTheirOrder) {
    const std::vector<DuplicateFile> files{keepFile("/a"), keepFile("/b"), keepFile("/c")};
    // Picking the last file shows both effects: it moves to the front, and the other two keep
    // their order.
    const std::vector<DuplicateFile> ordered = filesWithKeeperFirst(files, files[2].id);
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].url, "/c");
    EXPECT_EQ(ordered[1].url, "/a");
    EXPECT_EQ(ordered[2].url, "/b");
    // An unknown id and no id both return the list unchanged.
    EXPECT_EQ(filesWithKeeperFirst(files, Uuid::random()), files);
    EXPECT_EQ(filesWithKeeperFirst(files, std::nullopt), files);
}

// Each group is checked under all four filters, so a group showing up under a second specific
// filter fails too.
TEST(DuplicateContentFilter, SortsGroupsByTheExtensionsOfEveryFile) {
    struct Case {
        std::vector<std::string> names;
        DuplicateContentFilter shownUnder;
    };
    // The upper-case JPG checks the lower-casing. The two mixed groups, one with a text file and
    // one with a file without extension, belong to `other` although each holds an image.
    const std::vector<Case> cases{
        {{"/p/x.JPG", "/p/y.jpeg"}, DuplicateContentFilter::images},
        {{"/p/x.pdf", "/p/y.md"}, DuplicateContentFilter::documents},
        {{"/p/x.jpg", "/p/y.txt"}, DuplicateContentFilter::other},
        {{"/p/x.jpg", "/p/y"}, DuplicateContentFilter::other},
        {{"/p/x.zip", "/p/y.zip"}, DuplicateContentFilter::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front() + " " + c.names.back());
        std::vector<DuplicateFile> files;
        for (const std::string& name : c.names) files.push_back(keepFile(name));
        const DuplicateGroup group = keepGroup(files);
        for (DuplicateContentFilter filter : kAllDuplicateContentFilters) {
            // `all` shows every group; besides it, only the one named filter may.
            const bool expected = filter == DuplicateContentFilter::all || filter == c.shownUnder;
            EXPECT_EQ(matches(filter, group), expected) << rawValue(filter);
        }
    }
    // An empty group must not pass merely because no file in it fails.
    EXPECT_FALSE(groupHasOnlyExtensions(keepGroup({}), imageExtensions()));
}

TEST(DuplicateKeepStrategy, RawValuesRoundTripAndNothingElseParses) {
    // Going through the arrays covers each listed value, and would catch two values sharing one
    // text, since parsing returns the first match.
    for (DuplicateKeepStrategy strategy : kAllDuplicateKeepStrategies)
        EXPECT_EQ(duplicateKeepStrategyFromRaw(rawValue(strategy)), strategy);
    for (DuplicateContentFilter filter : kAllDuplicateContentFilters)
        EXPECT_EQ(duplicateContentFilterFromRaw(rawValue(filter)), filter);
    // The title's capital letter, a wrong case inside the word and an empty text are all refused.
    EXPECT_EQ(duplicateKeepStrategyFromRaw("Newest"), std::nullopt);
    EXPECT_EQ(duplicateKeepStrategyFromRaw("shortestpath"), std::nullopt);
    EXPECT_EQ(duplicateContentFilterFromRaw(""), std::nullopt);
}

}  // namespace
}  // namespace novra::duplicate_keep_test
