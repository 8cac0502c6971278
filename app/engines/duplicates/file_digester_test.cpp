#include "app/engines/duplicates/file_digester.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicates_test_helpers.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace duplicates_test;

FileDigester::Listed listedAs(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            static_cast<std::uint64_t>(st.st_size)};
}

TEST(FileDigesterTest, DigestsEqualTheSystemToolsForWholeFilesAndForBothEnds) {
    constexpr std::uint64_t limit = kMiB;
    test::TempDir dir;
    FileDigester digester(kMiB);
    for (std::size_t size : {std::size_t{1}, kMiB - 1, kMiB, kMiB + 1, 2 * kMiB + 5, 3 * kMiB + 7}) {
        SCOPED_TRACE(size);
        const std::string content = bytes(size, static_cast<unsigned>(size));
        const std::string path = dir / ("file" + std::to_string(size));
        writeFile(path, content);
        // What the partial digest covers: the first MiB, then as much of the last MiB as lies after it.
        const std::size_t tail = size > limit ? std::min<std::size_t>(size - limit, limit) : 0;
        const std::string ends =
            size > limit ? content.substr(0, limit) + content.substr(size - tail) : content;
        writeFile(dir / "ends", ends);

        std::uint64_t reported = 0;
        const auto partial =
            digester.partial(path, listedAs(path), limit, {}, [&](std::uint64_t n) { reported += n; });
        ASSERT_TRUE(partial);
        EXPECT_EQ(hexString(*partial), sha256sumOf(dir / "ends"));
        EXPECT_EQ(reported, ends.size());

        reported = 0;
        const auto full = digester.full(path, listedAs(path), {}, [&](std::uint64_t n) { reported += n; });
        ASSERT_TRUE(full);
        EXPECT_EQ(hexString(*full), sha256sumOf(path));
        EXPECT_EQ(reported, size);
    }
}

TEST(FileDigesterTest, ReadsInChunksOfAtMostTheChunkSize) {
    test::TempDir dir;
    writeFile(dir / "f", bytes(2500, 3));
    FileDigester digester(1000);
    std::vector<std::uint64_t> reads;
    const auto digest =
        digester.full(dir / "f", listedAs(dir / "f"), {}, [&](std::uint64_t n) { reads.push_back(n); });
    ASSERT_TRUE(digest);
    EXPECT_EQ(hexString(*digest), sha256sumOf(dir / "f"));
    EXPECT_EQ(reads, (std::vector<std::uint64_t>{1000, 1000, 500}));
}

TEST(FileDigesterTest, GivesNothingForAnythingButTheListedRegularFile) {
    struct Case {
        const char* label;
        std::function<void(const std::string& path)> change;  // applied after listing
        bool stop = false;
    };
    std::vector<Case> cases = {{"unchanged", [](const std::string&) {}}};
    for (FileSwap& swap : swapsAfterListing(4096)) cases.push_back({swap.label, std::move(swap.change)});
    cases.push_back({"grown", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 8192), 0); }});
    cases.push_back({"stopped", [](const std::string&) {}, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string path = dir / "f";
        writeFile(path, bytes(4096, 5));
        const FileDigester::Listed listed = listedAs(path);
        c.change(path);
        std::stop_source source;
        if (c.stop) source.request_stop();

        FileDigester digester(kMiB);
        const bool expected = std::string(c.label) == "unchanged";
        EXPECT_EQ(digester.partial(path, listed, kMiB, source.get_token(), nullptr).has_value(), expected);
        EXPECT_EQ(digester.full(path, listed, source.get_token(), nullptr).has_value(), expected);
    }
}

}  // namespace
}  // namespace novra
