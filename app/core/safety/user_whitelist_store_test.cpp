/*
 * Drives the exception list three ways: reading what the preferences hold, saving a given list,
 * and an instance that edits, saves and reads back. Each case starts from a new
 * MemoryPreferenceStore that the test fills directly under the shared key, so the stored list can
 * be checked apart from the one the object holds. The last test is one sequence: its steps build
 * on the list and the notification count left by the steps before.
 */
#include "app/core/safety/user_whitelist_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

using Paths = std::vector<std::string>;
const std::string key = UserWhitelistStore::preferenceKey;

TEST(UserWhitelistStoreTest, ReadsTheStoredListExpandedAndStandardised) {
    // The leading tilde is expanded from HOME; with it fixed, "~/Projects/keep" gives the same
    // path whoever runs the test.
    test::ScopedEnvironment home("HOME", "/home/tester");
    struct Case {
        std::string name;
        std::optional<PreferenceValue> stored;
        Paths expected;
    };
    const std::vector<Case> cases = {
        {"tilde, doubled and trailing slash, empty entry",
         PreferenceValue::stringList({"~/Projects/keep", "/Users/u/Work//old/", ""}),
         {"/home/tester/Projects/keep", "/Users/u/Work/old"}},
        {"repeats and order kept", PreferenceValue::stringList({"/b", "/a", "/b"}), {"/b", "/a", "/b"}},
        {"elements that are not texts are skipped, the rest kept",
         PreferenceValue(PreferenceArray{"/a", 42, "~/b", true, PreferenceArray{"/c"}}),
         {"/a", "/home/tester/b"}},
        {"absent", std::nullopt, {}},
        {"a text instead of a list", PreferenceValue("/a"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferenceStore preferences;
        // An empty optional leaves the key unset, a different input from a stored value of the
        // wrong type.
        if (c.stored) preferences.set(key, *c.stored);
        EXPECT_EQ(UserWhitelistStore::protectedPaths(preferences), c.expected);
    }
}

TEST(UserWhitelistStoreTest, SaveKeepsFirstOfEachAbsolutePath) {
    const std::vector<std::pair<Paths, Paths>> cases = {
        {{"/a", "a/b", "/a", "/c/"}, {"/a", "/c"}},
        {{"/x//y/", "/x/y"}, {"/x/y"}},
        {{}, {}},
    };
    for (const auto& [paths, expected] : cases) {
        MemoryPreferenceStore preferences;
        // The earlier entry shows that save replaces the list: even for an empty input "/old" must
        // be gone.
        preferences.set(key, PreferenceValue::stringList({"/old"}));
        UserWhitelistStore::save(paths, preferences);
        EXPECT_EQ(preferences.stringList(key), expected);
    }
}

TEST(UserWhitelistStoreTest, AddAndRemoveSaveAndReadBackNotifyingOnlyOnChange) {
    MemoryPreferenceStore preferences;
    preferences.set(key, PreferenceValue::stringList({"/a", "/b", "/a"}));
    UserWhitelistStore store(preferences);
    int notifications = 0;
    store.setOnPathsChanged([&] { ++notifications; });
    EXPECT_EQ(store.paths(), (Paths{"/a", "/b", "/a"}));

    // Both "/a" entries go in one change, so the observer is called once.
    store.remove("/a");
    EXPECT_EQ(store.paths(), Paths{"/b"});
    EXPECT_EQ(preferences.stringList(key), Paths{"/b"});
    EXPECT_EQ(notifications, 1);

    store.add("/p/q/");
    // This standardises to the entry already stored, so the list stays the same and the count
    // reaches 2, not 3.
    store.add("/p/q");
    EXPECT_EQ(store.paths(), (Paths{"/b", "/p/q"}));
    EXPECT_EQ(preferences.stringList(key), (Paths{"/b", "/p/q"}));
    EXPECT_EQ(notifications, 2);

    // Not listed (the argument is not standardised): the same list is written back, nobody is told.
    preferences.set(key, PreferenceValue::stringList({"/b", "/p/q", "/b"}));
    // Saving drops the second "/b", which brings the stored list back to what the object already
    // held.
    store.remove("/p/q/");
    EXPECT_EQ(preferences.stringList(key), (Paths{"/b", "/p/q"}));
    EXPECT_EQ(notifications, 2);

    // Written past the object, so only reload() can bring it into paths().
    preferences.set(key, PreferenceValue::stringList({"/z"}));
    store.reload();
    EXPECT_EQ(store.paths(), Paths{"/z"});
    EXPECT_EQ(notifications, 3);
}

}  // namespace
}  // namespace novra
