/*
 * Checks the digester on real files in temporary folders, taking the expected digests from the
 * system's sha256sum rather than from the code under test. The usual sequence is to write a file,
 * list it with listedAs, perhaps change it, and then digest it, so that the listing and the file
 * can disagree on purpose. Pair calls are held against single calls on the same files, and the
 * byte counts passed to the report callback show how much was read. The tail reader readToEnd is
 * tested directly on a descriptor.
 */
#include "app/engines/duplicates/file_digester.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicates_test_helpers.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace duplicates_test;

// Leaves modifiedAt unset, so tests that use this listing as it is compare device, inode and size
// only; the last test fills in the time itself.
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
    // Sizes around the points where the spans change: up to 1 MiB there is one span, 1 MiB + 1 has
    // a tail of a single byte, and 2 MiB + 5 is the first here to leave a gap, of 5 bytes, between
    // head and tail.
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
        // The count would be higher if head and tail overlapped, and higher again if the gap
        // between them were read.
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
    // The last read, which finds the end of the file, returns no bytes and is not reported.
    EXPECT_EQ(reads, (std::vector<std::uint64_t>{1000, 1000, 500}));
}

// Two files digested together give each the digest it gets alone, however their contents and lengths
// differ; a file that cannot be read gives nothing and leaves the other's digest as it is.
TEST(FileDigesterTest, DigestsTwoFilesTogetherAsEachAlone) {
    constexpr std::size_t chunk = 1000;
    // For the 7300 bytes of the first file this covers 0–2500 and 4800–7300. Pairs are read in
    // quarter chunks of 250 bytes.
    constexpr std::uint64_t limit = 2500;
    const std::string base = bytes(7300, 21);
    struct Case {
        const char* label;
        std::string second;  // the first file holds `base`
        bool secondMissing = false;
    };
    // The byte at 3650 lies in the gap between the two ends, so there the partial digests agree
    // and only the full ones differ. The file of 5100 bytes runs out 2200 before the other, which
    // must then go on alone; the one of 1700 has a single span beside the other's two.
    const std::vector<Case> cases = {
        {"equal", base},
        {"differing in the middle", differingAt(base, 3650)},
        {"differing at the end", differingAt(base, base.size() - 1)},
        {"shorter by more than a chunk", base.substr(0, 5100)},
        {"shorter than the limit", base.substr(0, 1700)},
        {"unreadable", base, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string a = dir / "a";
        const std::string b = dir / "b";
        writeFile(a, base);
        writeFile(b, c.second);
        // Both files are listed before the removal, so the missing one still has a valid listing
        // and fails at the opening.
        const FileDigester::Listed listedA = listedAs(a);
        const FileDigester::Listed listedB = listedAs(b);
        if (c.secondMissing) {
            ASSERT_EQ(unlink(b.c_str()), 0);
        }

        FileDigester alone(chunk);
        std::uint64_t aloneBytes = 0;
        // Builds a report callback that adds to the given total, which it holds by reference.
        const auto count = [](std::uint64_t& total) { return [&total](std::uint64_t n) { total += n; }; };
        const auto partialA = alone.partial(a, listedA, limit, {}, count(aloneBytes));
        const auto partialB = alone.partial(b, listedB, limit, {}, count(aloneBytes));
        const auto fullA = alone.full(a, listedA, {}, count(aloneBytes));
        const auto fullB = alone.full(b, listedB, {}, count(aloneBytes));
        ASSERT_TRUE(partialA && fullA);
        EXPECT_EQ(hexString(*fullA), sha256sumOf(a));
        EXPECT_EQ(fullB.has_value(), !c.secondMissing);
        if (fullB) {
            EXPECT_EQ(hexString(*fullB), sha256sumOf(b));
        }

        // A separate digester, so that nothing left by the single calls can influence the pair.
        FileDigester together(chunk);
        std::uint64_t togetherBytes = 0;
        const auto partials =
            together.partialPair({a, listedA}, {b, listedB}, limit, {}, count(togetherBytes));
        const auto fulls = together.fullPair({a, listedA}, {b, listedB}, {}, count(togetherBytes));
        EXPECT_EQ(partials.first, partialA);
        // Compares the optionals themselves, so for the missing file both sides must be empty.
        EXPECT_EQ(partials.second, partialB);
        EXPECT_EQ(fulls.first, fullA);
        EXPECT_EQ(fulls.second, fullB);
        // The totals agree although the pair reads in smaller pieces; a missing file adds nothing
        // to either.
        EXPECT_EQ(togetherBytes, aloneBytes);
        // A missing digest never equals a present one, so the unreadable case counts as different
        // although its contents were the same.
        EXPECT_EQ(fulls.first == fulls.second, std::string(c.label) == "equal");
    }
}

TEST(FileDigesterTest, ReadsTheLastBytesOnlyOfAFileThatEndsThere) {
    struct Case {
        std::size_t fileSize;
        std::size_t offset;
        std::size_t count;
        bool expected;
    };
    const std::vector<Case> cases = {
        {5000, 1000, 4000, true},   // ends right after them
        {5001, 1000, 4000, false},  // goes on by a byte
        {4999, 1000, 4000, false},  // ends a byte early
        {5000, 0, 5000, true},      // the whole file
        {5000, 5000, 0, true},      // nothing after its end
    };
    test::TempDir dir;
    const std::string content = bytes(6000, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileSize << " " << c.offset << " " << c.count);
        writeFile(dir / "f", content.substr(0, c.fileSize));
        const UniqueFd fd(::open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        // The additional byte is required: readToEnd asks for count + 1 bytes and fills that last
        // place when the file goes on.
        std::vector<std::uint8_t> buffer(c.count + 1);
        ASSERT_EQ(readToEnd(fd.get(), buffer.data(), c.count, c.offset), c.expected);
        if (c.expected) {
            // Only the first count bytes are defined by a successful read, so the spare one is
            // left out.
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.count)),
                      content.substr(c.offset, c.count));
        }
    }
}

TEST(FileDigesterTest, GivesNothingForAnythingButTheListedRegularFile) {
    struct Case {
        const char* label;
        std::function<void(const std::string& path)> change;  // applied after listing
        bool stop = false;
    };
    std::vector<Case> cases = {{"unchanged", [](const std::string&) {}}};
    // The returned vector lives until the loop ends, so its functions can be moved out; the labels
    // are string literals and stay valid.
    for (FileSwap& swap : swapsAfterListing(4096)) cases.push_back({swap.label, std::move(swap.change)});
    // Keeps the inode and changes only the size, from 4096 to 8192, so the size check alone has to
    // refuse it.
    cases.push_back({"grown", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 8192), 0); }});
    cases.push_back({"stopped", [](const std::string&) {}, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string path = dir / "f";
        // Same size and seed as the copies made by the swaps, so a replacement holds identical
        // bytes and only its identity or type can give it away.
        writeFile(path, bytes(4096, 5));
        const FileDigester::Listed listed = listedAs(path);
        c.change(path);
        std::stop_source source;
        // Requested before the first call, so the very first check in the digester ends it. The
        // file itself is unchanged, leaving the stop as the only reason for an empty result.
        if (c.stop) source.request_stop();

        FileDigester digester(kMiB);
        const bool expected = std::string(c.label) == "unchanged";
        // The limit exceeds the 4096 bytes, so this covers the whole file in one counted span. The
        // null report is an empty function, which the digester skips.
        EXPECT_EQ(digester.partial(path, listed, kMiB, source.get_token(), nullptr).has_value(), expected);
        EXPECT_EQ(digester.full(path, listed, source.get_token(), nullptr).has_value(), expected);
        // Beside a file that stayed as listed, which keeps its digest unless the run is stopped.
        const std::string other = dir / "other";
        writeFile(other, bytes(4096, 6));
        const FileDigester::Listed otherListed = listedAs(other);
        const auto partials =
            digester.partialPair({path, listed}, {other, otherListed}, kMiB, source.get_token(), nullptr);
        const auto fulls =
            digester.fullPair({path, listed}, {other, otherListed}, source.get_token(), nullptr);
        EXPECT_EQ(partials.first.has_value(), expected);
        EXPECT_EQ(fulls.first.has_value(), expected);
        // The second file must not suffer from the refusal of the first, whereas a stop empties
        // both halves of the pair.
        EXPECT_EQ(partials.second.has_value(), !c.stop);
        EXPECT_EQ(fulls.second.has_value(), !c.stop);
    }
}

TEST(FileDigesterTest, AFileModifiedSinceItsListingGetsNoDigest) {
    struct Case {
        const char* label;
        std::function<void(const std::string& path)> change;
        bool digested;
    };
    // Touching leaves the contents as they were and still costs the digest: the time alone
    // decides, since the bytes are not compared with anything.
    const std::vector<Case> cases{
        {"unchanged", [](const std::string&) {}, true},
        {"rewritten in place with the same size",
         [](const std::string& path) {
             writeFile(path, bytes(4096, 9));
             test::setTimes(path, std::chrono::system_clock::now() - std::chrono::hours(3));
         },
         false},
        {"only touched",
         [](const std::string& path) { test::setTimes(path, std::chrono::system_clock::now()); }, false},
    };
    test::TempDir dir;
    FileDigester digester(kMiB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir / "f";
        writeFile(path, bytes(4096, 1));
        // Set five hours back so that the times given by the changes, three hours ago and now,
        // differ from it by far more than any rounding.
        test::setTimes(path, std::chrono::system_clock::now() - std::chrono::hours(5));
        FileDigester::Listed listed = listedAs(path);
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        // The same conversion as the digester's own, needed because the two times are compared for
        // exact equality.
        listed.modifiedAt = Date(std::chrono::duration_cast<Date::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        c.change(path);
        // Checks the opening by itself first, as both digests below depend on it.
        EXPECT_EQ(OpenListedFile(path, listed).fd() >= 0, c.digested);
        EXPECT_EQ(digester.partial(path, listed, kMiB, {}, {}).has_value(), c.digested);
        EXPECT_EQ(digester.full(path, listed, {}, {}).has_value(), c.digested);
    }
}

}  // namespace
}  // namespace novra
