#include "app/engines/sizer/statx_batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

constexpr int kBatchTestFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
constexpr unsigned kBatchTestMask = STATX_TYPE | STATX_NLINK | STATX_INO | STATX_BLOCKS;

struct BatchAnswer {
    std::string name;
    bool known = false;
    unsigned mode = 0;
    std::uint64_t inode = 0;
    std::uint32_t links = 0;
    std::uint64_t blocks = 0;

    friend bool operator==(const BatchAnswer&, const BatchAnswer&) = default;
};

BatchAnswer batchDirectAnswer(int folder, const std::string& name) {
    struct statx info {};
    if (::statx(folder, name.c_str(), kBatchTestFlags, kBatchTestMask, &info) != 0) return {name};
    return {name, true, info.stx_mode, info.stx_ino, info.stx_nlink, info.stx_blocks};
}

// Every name through batches of at most `StatxBatch::kCapacity`, as the sizer hands them over.
std::vector<BatchAnswer> batchAnswers(int folder, const std::vector<std::string>& names) {
    std::vector<BatchAnswer> answers;
    StatxBatch batch;
    const auto take = [&](const char* name, const struct statx* info) {
        if (!info) {
            answers.push_back({name});
        } else {
            answers.push_back({name, true, info->stx_mode, info->stx_ino, info->stx_nlink, info->stx_blocks});
        }
    };
    for (const auto& name : names) {
        batch.add(name.c_str());
        if (batch.full()) batch.run(folder, kBatchTestFlags, kBatchTestMask, true, take);
    }
    batch.run(folder, kBatchTestFlags, kBatchTestMask, true, take);
    EXPECT_TRUE(batch.empty());
    return answers;
}

// Regular files of several sizes (one with a second link), a folder, links, a pipe and names that are not
// there, in counts below, at and past a batch's capacity: each answer is what a statx of its own gives, in
// the order the names were added, whether the thread may use a ring or not.
TEST(StatxBatchTest, AnswersEveryEntryAsItsOwnStatxWould) {
    TempDir temp;
    FixtureTree tree(temp.path());
    std::vector<std::string> kinds{"file", "linked",   "second", "folder",
                                   "link", "dangling", "pipe",   "missing"};
    tree.file("file", {.size = 5000});
    tree.file("linked", {.size = 70000});
    tree.hardLink("second", "linked");
    tree.folder("folder");
    tree.symlink("link", "file");
    tree.symlink("dangling", "nowhere");
    if (::mkfifo(tree.path("pipe").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
    std::vector<std::string> many;
    for (std::size_t i = 0; i < 2 * StatxBatch::kCapacity + 3; ++i) {
        many.push_back("many" + std::to_string(i));
        if (i % 7 != 3) tree.file(many.back(), {.size = i * 300});  // every seventh is missing
    }
    const UniqueFd folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(folder.get(), 0);

    std::vector<std::string> kindsAgain;  // enough names for the ring, each kind several times
    for (int i = 0; i < 3; ++i) kindsAgain.insert(kindsAgain.end(), kinds.begin(), kinds.end());
    const std::vector<std::vector<std::string>> lists{
        {},   kinds, kindsAgain, std::vector<std::string>(many.begin(), many.begin() + StatxBatch::kCapacity),
        many,
    };
    for (const bool ring : {true, false}) {
        StatxBatch::allowRing(ring);
        for (const auto& names : lists) {
            SCOPED_TRACE(std::string(ring ? "ring, " : "no ring, ") + std::to_string(names.size()) +
                         " names");
            std::vector<BatchAnswer> expected;
            for (const auto& name : names) expected.push_back(batchDirectAnswer(folder.get(), name));
            EXPECT_EQ(batchAnswers(folder.get(), names), expected);
        }
    }
    StatxBatch::allowRing(true);
    EXPECT_FALSE(batchDirectAnswer(folder.get(), "missing").known);
    EXPECT_TRUE(batchDirectAnswer(folder.get(), "many0").known);
}

// A folder descriptor that is not valid gives no answer for any name, and the next batch still works.
TEST(StatxBatchTest, ABadFolderDescriptorAnswersNothing) {
    TempDir temp;
    FixtureTree(temp.path()).file("file", {.size = 10});
    const UniqueFd folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(folder.get(), 0);
    const std::vector<std::string> names{"file", "file"};
    for (const bool ring : {true, false}) {
        StatxBatch::allowRing(ring);
        SCOPED_TRACE(ring ? "ring" : "no ring");
        for (const auto& answer : batchAnswers(-1, names)) EXPECT_FALSE(answer.known);
        const std::vector<BatchAnswer> answers = batchAnswers(folder.get(), names);
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_TRUE(answers[0].known && answers[1].known);
    }
    StatxBatch::allowRing(true);
}

}  // namespace
}  // namespace novra
