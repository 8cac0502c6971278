/*
 * Checks that contentFingerprint() reacts to changed bytes and lengths, and that HeadReader
 * applies it to the first headLength bytes of a file and no further. The file tests write into a
 * temporary folder, list the file with listedAs(), enter the folder and only then ask for a
 * fingerprint. The listing ties the request to one inode and size, so a file changed after it was
 * listed must give no value.
 */
#include "app/engines/duplicates/head_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicates_test_helpers.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace duplicates_test;

// Uses lstat, so a symbolic link would be listed as itself and not as its target. A failed call is
// reported but does not stop the test, and the zeroed `st` then gives a listing of zeros.
ListedFile listedAs(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            static_cast<std::uint64_t>(st.st_size)};
}

std::uint64_t fingerprintOf(const std::string& text) {
    return contentFingerprint(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A page differing from another in one bit, or a prefix of another, never shares its fingerprint.
TEST(HeadReaderTest, FingerprintsTellSingleBitChangesAndLengthsApart) {
    const std::string page = bytes(HeadReader::headLength, 4);
    const std::uint64_t base = fingerprintOf(page);
    for (std::size_t bit = 0; bit < 8 * page.size(); ++bit) {
        std::string changed = page;
        // Flips one bit: bit 13, for example, is mask 0x20 in byte 1.
        changed[bit / 8] = static_cast<char>(changed[bit / 8] ^ (1 << (bit % 8)));
        ASSERT_NE(fingerprintOf(changed), base) << "bit " << bit;
    }
    std::set<std::uint64_t> prints;
    for (std::size_t length = 0; length <= 300; ++length)
        prints.insert(fingerprintOf(page.substr(0, length)));
    // Lengths 0 to 300 make 301 prefixes, so the set reaches that size only if no two of them
    // collide.
    EXPECT_EQ(prints.size(), 301u);
    EXPECT_EQ(fingerprintOf(std::string(100, '\0')) == fingerprintOf(std::string(101, '\0')), false);
}

TEST(HeadReaderTest, FingerprintsTheFirstPageOnly) {
    const std::size_t page = HeadReader::headLength;
    const std::string base = bytes(3 * page, 1);
    struct Case {
        const char* label;
        std::string content;
        bool sameAsBase;
    };
    const std::vector<Case> cases = {
        {"a copy", base, true},
        {"differs in the first byte", differingAt(base, 0), false},
        {"differs in the last byte of the first page", differingAt(base, page - 1), false},
        {"differs just after the first page", differingAt(base, page), true},
        {"differs in the last byte", differingAt(base, 3 * page - 1), true},
    };
    test::TempDir dir;
    writeFile(dir / "base", base);
    HeadReader reader;
    ASSERT_TRUE(reader.enterFolder(dir.path()));
    const auto expected = reader.fingerprint("base", listedAs(dir / "base"));
    ASSERT_TRUE(expected);
    EXPECT_EQ(*expected, fingerprintOf(base.substr(0, page)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(dir / "other", c.content);
        // The listing must be taken after the write, since each case replaces the content of the
        // same file.
        const auto print = reader.fingerprint("other", listedAs(dir / "other"));
        ASSERT_TRUE(print);
        EXPECT_EQ(*print == *expected, c.sameAsBase);
    }

    // A file shorter than a page is taken whole; so is every byte of the input, tail included.
    writeFile(dir / "short", "abc");
    EXPECT_EQ(reader.fingerprint("short", listedAs(dir / "short")), fingerprintOf("abc"));
    for (std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{33}, page}) {
        SCOPED_TRACE(size);
        const std::string text = bytes(size, 9);
        EXPECT_NE(fingerprintOf(text), fingerprintOf(differingAt(text, size - 1)));
        EXPECT_NE(fingerprintOf(text), fingerprintOf(text + '\0'));
    }
}

TEST(HeadReaderTest, GivesNothingForAnythingButTheListedRegularFile) {
    std::vector<FileSwap> cases = {{"unchanged", [](const std::string&) {}}};
    for (FileSwap& swap : swapsAfterListing(5000)) cases.push_back(std::move(swap));
    // Truncating keeps the inode, so of what was listed only the size no longer fits: 5000 against
    // 100.
    cases.push_back({"shrunk", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 100), 0); }});
    for (const FileSwap& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string path = dir / "f";
        writeFile(path, bytes(5000, 5));
        const ListedFile listed = listedAs(path);
        c.change(path);

        HeadReader reader;
        ASSERT_TRUE(reader.enterFolder(dir.path()));
        // The label decides the expectation, so the "unchanged" case must keep its exact name.
        EXPECT_EQ(reader.fingerprint("f", listed).has_value(), std::string(c.label) == "unchanged");
    }

    test::TempDir dir;
    writeFile(dir / "f", "x");
    HeadReader reader;
    EXPECT_FALSE(reader.fingerprint("f", listedAs(dir / "f")));  // no folder entered yet
    // The file "f" exists and lists correctly throughout, so the missing value comes from the
    // reader having no folder, even after an attempt to enter one has failed.
    EXPECT_FALSE(reader.enterFolder(dir / "missing"));
    EXPECT_FALSE(reader.fingerprint("f", listedAs(dir / "f")));
}

}  // namespace
}  // namespace novra
