/*
 * Checks that comparing files of one listed size gives the right classes, digests and byte counts,
 * for one group, for two groups run together, and for files that changed after listing. Each test
 * writes real files into a temporary directory and records their identity and size through
 * `listedAs`, then hands both to the comparer. Expected classes are index lists into the files
 * given, so the order in which files are pushed is part of each expectation. Byte counts are
 * checked as sums, since progress must reach the full size even where files are dropped early.
 */
#include "app/engines/duplicates/content_comparer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicates_test_helpers.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace duplicates_test;

// Takes the listing as a snapshot: call it once the file has its content and before any change the
// comparer is meant to notice. `lstat` describes a link itself rather than its target.
ListedFile listedAs(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            static_cast<std::uint64_t>(st.st_size)};
}

TEST(ContentComparerTest, SplitsFilesIntoClassesOfIdenticalContentWithTheirDigest) {
    constexpr std::size_t size = 5000;
    const std::string a = bytes(size, 1);
    // Variants of `a` that part from it in the head, the middle and the tail: with ends of 1500 bytes, files
    // are read from 0 to 1500, then from 3500 to the end, then from 1500 to 3500.
    const std::string first = differingAt(a, 10), middle = differingAt(a, 2500),
                      last = differingAt(a, size - 1);
    struct Case {
        const char* label;
        std::vector<std::string> contents;
        // In the order of their first members; a file that matches no other appears in no list,
        // like index 4 (`first`) in the fourth case.
        std::vector<std::vector<std::size_t>> expected;
    };
    const std::vector<Case> cases = {
        {"two copies", {a, a}, {{0, 1}}},
        {"two that part in the last chunk", {a, last}, {}},
        {"pairs parting at the first chunk", {a, first, a, first}, {{0, 2}, {1, 3}}},
        {"classes parting at different chunks",
         {middle, a, last, a, first, middle, last, a},
         {{0, 5}, {1, 3, 7}, {2, 6}}},
        {"all different", {a, first, middle, last, bytes(size, 2)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        std::vector<ContentComparer::File> files;
        for (std::size_t i = 0; i < c.contents.size(); ++i) {
            const std::string path = dir / ("f" + std::to_string(i));
            writeFile(path, c.contents[i]);
            files.push_back({path, listedAs(path)});
        }
        // An end of 1500 bytes is longer than the largest read of 1000, so each end takes more
        // than one read.
        ContentComparer comparer(1000, 1500);
        std::uint64_t reported = 0;
        const auto identical = comparer.compare(files, {}, [&](std::uint64_t n) { reported += n; });
        ASSERT_TRUE(identical);
        std::vector<std::vector<std::size_t>> classes;
        for (const ContentComparer::Identical& same : *identical) {
            classes.push_back(same.members);
            EXPECT_EQ(hexString(same.digest), sha256sumOf(files[same.members.front()].path));
        }
        EXPECT_EQ(classes, c.expected);
        // Holds even when files part early: five different files still report 25000 bytes, because
        // the unread rest of a file that leaves is counted too.
        EXPECT_EQ(reported, size * c.contents.size());
    }
}

// Two comparisons run together give what each gives alone, whatever their sizes, their number of files and
// where their classes part: their reads and digests interleave, their buffers and digest states must not.
TEST(ContentComparerTest, ComparesTwoGroupsTogetherAsEachAlone) {
    struct Group {
        std::size_t size;
        std::vector<int> variants;  // equal numbers: equal contents; 0 is the base, k > 0 differs at k·size/8
    };
    struct Case {
        const char* label;
        Group first;
        Group second;
    };
    const std::vector<Case> cases = {
        {"equal sizes, two copies each", {5000, {0, 0}}, {5000, {0, 0}}},
        {"different sizes and reading plans", {5000, {0, 1, 0, 1}}, {2200, {0, 0, 3}}},
        {"many files against few", {4100, {0, 2, 0, 5, 2, 7, 0, 5}}, {900, {0, 0}}},
        {"one group with no class", {3000, {0, 1, 2}}, {5000, {0, 4, 0, 4, 6}}},
        {"second group empty", {5000, {0, 0, 7}}, {0, {}}},
    };
    test::TempDir dir;
    // Runs on across groups and cases, which share one directory; restarting it would overwrite
    // the first group's files with the second's before they are compared.
    std::size_t made = 0;
    auto filesOf = [&](const Group& group, unsigned seed) {
        std::vector<ContentComparer::File> files;
        const std::string base = bytes(group.size, seed);
        for (int variant : group.variants) {
            // For size 4100, variants 2, 5 and 7 differ at 1025, 2562 and 3587: in the head, the
            // middle (1500 to 2600) and the tail. The cap keeps the offset inside the file.
            const std::string content =
                variant == 0 ? base : differingAt(base, std::min(group.size - 1, group.size * variant / 8));
            const std::string path = dir / ("f" + std::to_string(made++));
            writeFile(path, content);
            files.push_back({path, listedAs(path)});
        }
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Different seeds give groups of equal size different contents, so a digest credited to
        // the wrong group would show.
        const std::vector<ContentComparer::File> first = filesOf(c.first, 11), second = filesOf(c.second, 12);
        ContentComparer alone(1000, 1500), together(1000, 1500);
        const auto firstAlone = alone.compare(first, {}, nullptr);
        const auto secondAlone = alone.compare(second, {}, nullptr);
        std::uint64_t reported = 0;
        const auto both = together.comparePair(first, second, {}, [&](std::uint64_t n) { reported += n; });
        ASSERT_TRUE(firstAlone && secondAlone && both);
        // `Identical` declares no equality, so classes are turned into pairs that can be compared
        // and printed.
        auto view = [](const std::vector<ContentComparer::Identical>& classes) {
            std::vector<std::pair<std::string, std::vector<std::size_t>>> seen;
            for (const auto& same : classes) seen.emplace_back(hexString(same.digest), same.members);
            return seen;
        };
        EXPECT_EQ(view(both->first), view(*firstAlone));
        EXPECT_EQ(view(both->second), view(*secondAlone));
        for (const auto& same : both->first)
            EXPECT_EQ(hexString(same.digest), sha256sumOf(first[same.members[0]].path));
        for (const auto& same : both->second)
            EXPECT_EQ(hexString(same.digest), sha256sumOf(second[same.members[0]].path));
        EXPECT_EQ(reported, c.first.size * first.size() + c.second.size * second.size());
    }
}

TEST(ContentComparerTest, LeavesOutFilesThatAreNoLongerTheListedOnesAndStopsWhenAsked) {
    test::TempDir dir;
    const std::string content = bytes(3000, 3);
    std::vector<ContentComparer::File> files;
    for (const char* name : {"a", "b", "c", "d"}) {
        writeFile(dir / name, content);
        files.push_back({dir / name, listedAs(dir / name)});
    }
    ASSERT_EQ(unlink((dir / "b").c_str()), 0);
    // Opening a FIFO for reading can block until a writer comes, so this also checks that the
    // comparer does not hang on it. The inode number may be reused, so identity alone need not
    // reveal the swap.
    ASSERT_EQ(mkfifo((dir / "b").c_str(), 0600), 0);
    // The first 3000 bytes still equal the others' content; only the size, now 3005, tells this
    // file apart.
    writeFile(dir / "d", content + "grown");

    ContentComparer comparer(1024, 1024);
    const auto identical = comparer.compare(files, {}, nullptr);
    ASSERT_TRUE(identical);
    ASSERT_EQ(identical->size(), 1u);
    // Indices still refer to the files given: those left out do not shift `c` from 2 to 1.
    EXPECT_EQ(identical->front().members, (std::vector<std::size_t>{0, 2}));

    std::stop_source stopped;
    stopped.request_stop();
    // A stopped comparison gives no value at all, which differs from an empty list meaning that no
    // files matched.
    EXPECT_FALSE(comparer.compare(files, stopped.get_token(), nullptr));
}

}  // namespace
}  // namespace novra
