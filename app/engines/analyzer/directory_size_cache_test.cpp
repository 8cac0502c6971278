/*
 * Exercises the cache with made-up sizes, without measuring any folder. Age is tested with a clock
 * moved by hand, so no test waits. Tests about links and walks need real folders, because keys are
 * resolved through the file system; the others use paths that do not exist, whose keys are simply
 * the paths themselves.
 */
#include "app/engines/analyzer/directory_size_cache.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;

// A clock that stands still until a test moves it.
struct ManualClock {
    Date now = Date(std::chrono::hours(24 * 365 * 50));
    DirectorySizeCache::Clock function() {
        // The function refers to this object, so the clock must outlive the cache; the tests
        // declare it first for that reason.
        return [this] { return now; };
    }
};

const std::string kFolder = "/nonexistent-novra-test/folder";

TEST(DirectorySizeCacheTest, AResultIsFreshForLessThanThreeHundredSeconds) {
    struct Case {
        Date::duration age;
        bool fresh;
    };
    // The limit itself is already too old: 299,999 ms is fresh and 300,000 ms is not. An age of
    // -100 s is below the limit and so counts as fresh.
    const std::vector<Case> cases = {
        {0s, true},    {299s, true},  {300s - 1ms, true},
        {300s, false}, {301s, false}, {-100s, true},  // stored "in the future": the clock was set back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(c.age).count());
        ManualClock clock;
        DirectorySizeCache cache(clock.function());
        cache.store({1234, true}, kFolder);
        clock.now += c.age;
        const auto found = cache.lookup(kFolder);
        if (c.fresh) {
            EXPECT_EQ(found, (DirectorySizeResult{1234, true}));
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

TEST(DirectorySizeCacheTest, AnExpiredLookupRemovesTheEntry) {
    ManualClock clock;
    DirectorySizeCache cache(clock.function());
    const Date stored = clock.now;
    cache.store({10, false}, kFolder);
    clock.now = stored + 300s;
    EXPECT_EQ(cache.lookup(kFolder), std::nullopt);
    // At an age of 1 s a surviving entry would be returned again, so finding none proves that the
    // lookup erased it and did not just hide it.
    clock.now = stored + 1s;  // young again, but the entry is gone
    EXPECT_EQ(cache.lookup(kFolder), std::nullopt);
}

TEST(DirectorySizeCacheTest, AResultWithoutBytesLeavesTheStoredOneAlone) {
    ManualClock clock;
    DirectorySizeCache cache(clock.function());
    // Tried on an empty cache first: a result without bytes must not create an entry either.
    cache.store({std::nullopt, true}, kFolder);
    EXPECT_EQ(cache.lookup(kFolder), std::nullopt);
    cache.store({42, false}, kFolder);
    cache.store({std::nullopt, true}, kFolder);
    EXPECT_EQ(cache.lookup(kFolder), (DirectorySizeResult{42, false}));
    cache.store({43, false}, kFolder);
    EXPECT_EQ(cache.lookup(kFolder), (DirectorySizeResult{43, false}));
}

TEST(DirectorySizeCacheTest, EveryWayToAFolderSharesOneEntry) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string real = tree.folder("real/folder");
    const std::string link = tree.symlink("link", "real");
    DirectorySizeCache cache;
    cache.store({7, false}, link + "/folder");
    EXPECT_EQ(cache.lookup(real), (DirectorySizeResult{7, false}));
    // The "." and the closing slash disappear when the path is standardised, which leads to the
    // same key.
    EXPECT_EQ(cache.lookup(dir / "real/./folder/"), (DirectorySizeResult{7, false}));
    EXPECT_EQ(DirectorySizeCache::key(link + "/folder"), real);
    // invalidate() compares paths as they are given, so the link has to be turned into its key
    // first.
    cache.invalidate(DirectorySizeCache::key(link + "/folder"));
    EXPECT_EQ(cache.lookup(link + "/folder"), std::nullopt);
}

TEST(DirectorySizeCacheTest, AWalksFoldersAreKeptUnderTheKeyOfEachOne) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string real = tree.folder("real/a/b");
    tree.folder("real/empty");
    const std::string elsewhere = tree.folder("elsewhere");
    const std::string link = tree.symlink("link", "real");
    DirectorySizeCache cache;
    // The walk reached the folders through the link; one path lies outside it.
    cache.storeBelow(link + "/", {{link + "/a", {9, false}},
                                  {link + "/a/b", {4, true}},
                                  {link + "/empty", {}},
                                  {elsewhere, {3, false}}});
    EXPECT_EQ(cache.lookup(dir / "real/a"), (DirectorySizeResult{9, false}));
    EXPECT_EQ(cache.lookup(real), (DirectorySizeResult{4, true}));
    EXPECT_EQ(cache.lookup(dir / "real/empty"), std::nullopt);
    EXPECT_EQ(cache.lookup(elsewhere), (DirectorySizeResult{3, false}));
}

TEST(DirectorySizeCacheTest, InvalidationForgetsTheItemItsContentsAndItsAncestorsOnly) {
    const std::string r = "/nonexistent-novra-test/r";
    // "/a/bc" and "/ab" begin with the same letters as changed paths without lying inside them,
    // which catches a plain prefix comparison.
    const std::vector<std::string> all = {"/nonexistent-novra-test",
                                          r,
                                          r + "/a",
                                          r + "/a/b",
                                          r + "/a/b/c",
                                          r + "/a/bc",
                                          r + "/ab",
                                          r + "/a/other",
                                          "/elsewhere-novra-test"};
    struct Case {
        std::string changed;
        std::vector<std::string> kept;
    };
    // A change at "/a/b" drops five of the nine entries: the folder, "c" inside it and the three
    // folders above. The path "/a/b/c/d" was never stored, yet its five ancestors go. The root
    // contains everything, so nothing is kept.
    const std::vector<Case> cases = {
        {r + "/a/b", {r + "/a/bc", r + "/ab", r + "/a/other", "/elsewhere-novra-test"}},
        {r + "/a/b/c/d", {r + "/a/bc", r + "/ab", r + "/a/other", "/elsewhere-novra-test"}},
        {r + "/ab",
         {r + "/a", r + "/a/b", r + "/a/b/c", r + "/a/bc", r + "/a/other", "/elsewhere-novra-test"}},
        {"/", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed);
        DirectorySizeCache cache;
        for (const auto& folder : all) cache.store({1, false}, folder);
        cache.invalidate(c.changed);
        std::vector<std::string> kept;
        // Goes through `all` in order, so the kept paths can be compared without sorting.
        for (const auto& folder : all)
            if (cache.lookup(folder)) kept.push_back(folder);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(DirectorySizeCacheTest, ClearingForgetsEveryEntry) {
    DirectorySizeCache cache;
    cache.store({7, false}, kFolder);
    cache.store({8, true}, "/elsewhere-novra-test");
    cache.clear();
    EXPECT_FALSE(cache.lookup(kFolder));
    EXPECT_FALSE(cache.lookup("/elsewhere-novra-test"));
    // A cleared cache must still accept new results.
    cache.store({9, false}, kFolder);
    EXPECT_EQ(cache.lookup(kFolder), (DirectorySizeResult{9, false}));
}

}  // namespace
}  // namespace novra
