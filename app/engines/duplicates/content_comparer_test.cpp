#include "app/engines/duplicates/content_comparer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicates_test_helpers.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace duplicates_test;

ListedFile listedAs(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            static_cast<std::uint64_t>(st.st_size)};
}

TEST(ContentComparerTest, SplitsFilesIntoClassesOfIdenticalContentWithTheirDigest) {
    constexpr std::size_t size = 5000;
    const std::string a = bytes(size, 1);
    // Variants of `a` that part from it in the head, the middle and the tail: with chunks of 1000 bytes and
    // ends of 1500, files are read at 0, 1000, 3500, 4500, then 1500 and 2500.
    const std::string first = differingAt(a, 10), middle = differingAt(a, 2500),
                      last = differingAt(a, size - 1);
    struct Case {
        const char* label;
        std::vector<std::string> contents;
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
        EXPECT_EQ(reported, size * c.contents.size());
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
    ASSERT_EQ(mkfifo((dir / "b").c_str(), 0600), 0);
    writeFile(dir / "d", content + "grown");

    ContentComparer comparer(1024, 1024);
    const auto identical = comparer.compare(files, {}, nullptr);
    ASSERT_TRUE(identical);
    ASSERT_EQ(identical->size(), 1u);
    EXPECT_EQ(identical->front().members, (std::vector<std::size_t>{0, 2}));

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(comparer.compare(files, stopped.get_token(), nullptr));
}

}  // namespace
}  // namespace novra
