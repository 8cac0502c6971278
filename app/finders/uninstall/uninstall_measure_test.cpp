// How large the items of an uninstall are.

#include "app/finders/uninstall/uninstall_measure.h"

#include <gtest/gtest.h>

#include <memory>
#include <stop_token>

#include "platform/fs/entry_info.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using Finder = UninstallMeasure;

std::int64_t allocated(const std::string& path) {
    std::error_code error;
    return static_cast<std::int64_t>(fs::entryInfo(path, error).value().allocatedSize);
}

// A clock that moves on by `step` each time it is read.
Finder::Clock steppingClock(std::chrono::steady_clock::duration step) {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, step] { return *now += step; };
}

class LeftoverLocatorsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
};

TEST_F(LeftoverLocatorsTest, MeasuresFoldersWithHiddenFilesProgramFoldersAndEveryHardLink) {
    const std::string file = tree.file("data/a.bin", {.size = 10000});
    const std::string hidden = tree.file("data/.cache/b.bin", {.size = 5000});
    const std::string program = tree.file("data/tool-2.4/bin/tool", {.size = 7000});
    const std::string second = tree.hardLink("data/a-again.bin", "data/a.bin");
    const std::string outside = tree.file("outside/big.bin", {.size = 50000});
    const std::string link = tree.symlink("data/link", dir / "outside");

    const std::int64_t expected =
        allocated(file) + allocated(hidden) + allocated(program) + allocated(second);
    EXPECT_EQ(Finder::measuredSize(dir / "data", steppingClock(0s)), expected);
    EXPECT_EQ(Finder::measuredSize(file, steppingClock(0s)), allocated(file));
    EXPECT_EQ(Finder::measuredSize(link, steppingClock(0s)), allocated(link));
    EXPECT_EQ(Finder::measuredSize(dir / "absent", steppingClock(0s)), std::nullopt);
    EXPECT_EQ(Finder::directorySize(dir / "absent", 2s, steppingClock(0s)), 0);

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(Finder::measuredSize(dir / "data", steppingClock(0s), stopped.get_token()), 0);
}

// A folder mounted below a leftover (the user's documents bound into it) is not part of the leftover.
TEST_F(LeftoverLocatorsTest, LeavesOutWhatIsMountedBelowTheFolder) {
    const std::string own = tree.file("data/own.bin", {.size = 8000});
    tree.file("documents/thesis.tex", {.size = 90000});
    tree.folder("data/bound");
    test::ScratchMounts mounts;
    if (const int error = mounts.bind(dir / "documents", dir / "data/bound"); error == EPERM)
        GTEST_SKIP() << "mounting is not allowed here";
    else
        ASSERT_EQ(error, 0);

    EXPECT_EQ(Finder::measuredSize(dir / "data", steppingClock(0s)), allocated(own));
}

TEST_F(LeftoverLocatorsTest, KeepsThePartialSumOnceTheTimeLimitHasPassed) {
    // Entries come in name order: 1.bin, 2.bin, 3.bin, 4.bin.
    std::vector<std::string> files;
    for (const char* name : {"1.bin", "2.bin", "3.bin", "4.bin"}) {
        files.push_back(tree.file(std::string("slow/") + name, {.size = 4096}));
    }
    // Each read of the clock is 600 ms later: the deadline (2 s after the first read) has passed when the
    // fourth entry comes.
    EXPECT_EQ(Finder::measuredSize(dir / "slow", steppingClock(600ms)),
              allocated(files[0]) + allocated(files[1]) + allocated(files[2]));
    EXPECT_EQ(Finder::measuredSize(dir / "slow", steppingClock(0s)),
              allocated(files[0]) + allocated(files[1]) + allocated(files[2]) + allocated(files[3]));
}

}  // namespace
}  // namespace novra
