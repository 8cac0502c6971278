/*
 * Checks the proof against real files in a temporary folder. The fixture writes three files of one
 * content; the tests then change some of them, or request a stop, and ask what is still proved.
 * The table test calls SetUp again for each case, so SetUp has to work over whatever the case
 * before left behind.
 */
#include "app/features/duplicates/model/duplicate_verification.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicates_test_helpers.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra::duplicate_verification_test {
namespace {

using duplicates_test::bytes;
using duplicates_test::differingAt;
using test::writeFile;

class DuplicateVerification : public ::testing::Test {
protected:
    // Three copies of one content: a.bin (the keeper), b.bin and c.bin.
    void SetUp() override {
        for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
            DuplicateFile file;
            file.url = dir_ / name;
            file.sizeInBytes = static_cast<std::int64_t>(content_.size());
            // An earlier case may have left a link at this path. Writing without the unlink would
            // go through the link and leave it in place, and the next case would start from a link
            // instead of a regular file.
            unlink(file.url.c_str());
            writeFile(file.url, content_);
            group_.files.push_back(file);
        }
        group_.sizeInBytes = static_cast<std::int64_t>(content_.size());
        group_.hexHash = duplicates_test::sha256sumOf(group_.files[0].url);
    }

    const DuplicateFile& keeper() const { return group_.files[0]; }
    std::vector<DuplicateFile> copies() const { return {group_.files[1], group_.files[2]}; }
    std::vector<std::string> verifiedNames(std::stop_token stop = {}) const {
        std::vector<std::string> names;
        for (const DuplicateFile& file : verifiedCopies(keeper(), copies(), group_, stop))
            names.push_back(file.url.substr(file.url.rfind('/') + 1));
        return names;
    }

    test::TempDir dir_;
    // 3 * 1,048,576 + 17 = 3,145,745 bytes, so the content does not end on a whole mebibyte.
    std::string content_ = bytes(3 * 1024 * 1024 + 17, 7);
    DuplicateGroup group_;
};

TEST_F(DuplicateVerification, KeepsOnlyTheCopiesThatStillHoldTheContent) {
    struct Case {
        const char* label;
        std::function<void(const std::string& path, const std::string& content)> change;
        bool passes;
    };
    const std::vector<Case> cases{
        {"intact", [](const std::string&, const std::string&) {}, true},
        {"same size, other bytes",
         [](const std::string& path, const std::string& content) {
             // The changed byte is next to last, so a check that read only the start of the file
             // would miss it.
             writeFile(path, differingAt(content, content.size() - 2));
         },
         false},
        {"swapped for a link to an intact copy",
         [](const std::string& path, const std::string& content) {
             // The content behind the link is intact, so the refusal can come only from the path
             // being a link.
             writeFile(path + ".elsewhere", content);
             ASSERT_EQ(unlink(path.c_str()), 0);
             ASSERT_EQ(symlink((path + ".elsewhere").c_str(), path.c_str()), 0);
         },
         false},
        {"size changed",
         [](const std::string& path, const std::string& content) { writeFile(path, content + "x"); }, false},
        {"only the modification date changed",
         [](const std::string& path, const std::string&) {
             // The date is no part of the proof: a file that was touched but holds the same bytes
             // may still move.
             test::setTimes(path, std::chrono::system_clock::now() - std::chrono::hours(100));
         },
         true},
        {"gone", [](const std::string& path, const std::string&) { ASSERT_EQ(unlink(path.c_str()), 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        c.change(group_.files[2].url, content_);
        // b.bin is untouched in every case, so a change to c.bin must not affect its proof.
        EXPECT_TRUE(fileMatchesGroup(group_.files[1].url, group_, {}));
        EXPECT_EQ(fileMatchesGroup(group_.files[2].url, group_, {}), c.passes);
        const std::vector<std::string> expected =
            c.passes ? std::vector<std::string>{"b.bin", "c.bin"} : std::vector<std::string>{"b.bin"};
        EXPECT_EQ(verifiedNames(), expected);
        // SetUp appends to the list, so the entries are dropped before the next case. Index 2 is
        // c.bin in each case.
        group_.files.clear();
    }
}

TEST_F(DuplicateVerification, AnEditedKeeperKeepsTheWholeGroupInPlace) {
    // Both copies are intact here; the keeper alone fails, and that must hold them back.
    writeFile(keeper().url, differingAt(content_, 5));
    EXPECT_TRUE(verifiedNames().empty());
}

TEST_F(DuplicateVerification, AStopEndsWithNothingProved) {
    std::stop_source stop;
    // The stop is requested before the first call, so even intact files must come back unproved.
    stop.request_stop();
    EXPECT_FALSE(fileMatchesGroup(group_.files[1].url, group_, stop.get_token()));
    EXPECT_TRUE(verifiedNames(stop.get_token()).empty());
}

TEST_F(DuplicateVerification, FingerprintIsSizeAndModificationDateOfTheFileItself) {
    const std::optional<DuplicateFileFingerprint> before = duplicateFileFingerprint(keeper().url);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->size, group_.sizeInBytes);

    // Five hours back makes the date differ from the one just read, and the extra 123 nanoseconds
    // would be lost if the date were rounded to microseconds.
    const Date earlier =
        std::chrono::system_clock::now() - std::chrono::hours(5) + std::chrono::nanoseconds(123);
    test::setTimes(keeper().url, earlier);
    const std::optional<DuplicateFileFingerprint> touched = duplicateFileFingerprint(keeper().url);
    ASSERT_TRUE(touched);
    EXPECT_NE(*touched, *before);
    EXPECT_EQ(touched->modifiedAt, earlier);

    const std::string link = dir_ / "link.bin";
    // The link leads to a readable file, so an answer here would mean that the link had been
    // followed.
    ASSERT_EQ(symlink(keeper().url.c_str(), link.c_str()), 0);
    EXPECT_EQ(duplicateFileFingerprint(link), std::nullopt);
    EXPECT_EQ(duplicateFileFingerprint(dir_ / "missing.bin"), std::nullopt);
}

}  // namespace
}  // namespace novra::duplicate_verification_test
