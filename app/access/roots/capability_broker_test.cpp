/*
 * Runs the broker over real grant objects built on a temporary folder tree, with in-memory
 * preferences and a scripted picker. The first test walks a table of stored grants and compares
 * the answers for six capabilities; the second drives the Full Disk Access status through
 * refreshes. Bookmarks have to be in the preferences before the grant objects are constructed,
 * since they are restored then.
 */
#include "app/access/roots/capability_broker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/access/folder_bookmark.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// The three grant objects over a fixture tree, each started from what the preferences hold.
struct BrokerFixture {
    // Declared first because tree is built from its path, and members are initialised in
    // declaration order.
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    MemoryPreferenceStore defaults;
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;

    BrokerFixture() {
        for (const char* folder : {"home", "Applications", "brew/Cellar", "mnt/usb"}) tree.folder(folder);
    }
    // The folder must exist at this moment, because its bookmark is made and dereferenced at once.
    void grant(const std::string& key, const std::string& relative) {
        defaults.set(key, *makeFolderBookmark(tree.path(relative)));
    }
};

TEST(CapabilityBrokerTest, AnswersEachCapabilityFromTheGrants) {
    using Kind = Capability::Kind;
    struct Case {
        const char* name;
        bool sandboxed;
        std::vector<std::pair<std::string, std::string>> grants;  // preference key → folder
        std::vector<Capability> usable;
    };
    // The rows below refer to these by index, so all[3] means Homebrew and all[4] external
    // volumes; reordering this list changes what the rows expect.
    const std::vector<Capability> all = {Capability::container(),
                                         Capability::home(),
                                         Capability::root(GrantedRoot::applications),
                                         Capability::root(GrantedRoot::homebrew),
                                         Capability::root(GrantedRoot::externalVolumes),
                                         Capability::fullDisk()};
    // No row lists all[5]: nothing refreshes the broker in this test, so Full Disk Access stays
    // indeterminate, which counts as no access even outside the sandbox.
    const Case cases[] = {
        {"not sandboxed", false, {}, {all[0], all[1], all[2], all[3], all[4]}},
        {"sandboxed, nothing granted", true, {}, {all[0]}},
        {"sandboxed, home expired", true, {{"sandbox.home.bookmark", "gone"}}, {all[0]}},
        {"sandboxed, home and Homebrew granted",
         true,
         {{"sandbox.home.bookmark", "home"}, {"sandbox.root.homebrew.bookmark", "brew"}},
         {all[0], all[1], all[3]}},
        // The Applications folder is judged by its own grant, never by the store's.
        {"sandboxed, Applications granted in the store only",
         true,
         {{"sandbox.root.applications.bookmark", "Applications"}},
         {all[0]}},
        {"sandboxed, Applications and volumes granted",
         true,
         {{"sandbox.applications.bookmark", "Applications"},
          {"sandbox.root.externalVolumes.bookmark", "mnt/usb"}},
         {all[0], all[2], all[4]}},
    };
    for (const Case& c : cases) {
        BrokerFixture f;
        // Exists just long enough to be bookmarked. It is removed again before the grant objects
        // are made, so the row that points home at it starts from a bookmark whose folder is
        // missing.
        f.tree.folder("gone");
        for (const auto& [key, folder] : c.grants) f.grant(key, folder);
        std::filesystem::remove(f.tree.path("gone"));
        const FolderGrantServices services{f.defaults, f.picker, f.scope, c.sandboxed};
        SandboxHomeAccess home(services, [&] { return f.tree.path("home"); });
        SandboxApplicationsAccess applications(services, f.tree.path("Applications"));
        GrantedRootStore roots(
            services,
            {f.tree.path("Applications"), [&] { return f.tree.path("brew"); }, {f.tree.path("mnt")}});
        CapabilityBroker broker(home, applications, roots, [] { return PermissionInspector{}; });
        for (const Capability& capability : all) {
            // Unlisted capabilities are checked too: an answer of true for one missing from the
            // row fails the test.
            const bool expected = std::find(c.usable.begin(), c.usable.end(), capability) != c.usable.end();
            EXPECT_EQ(broker.hasAccess(capability), expected)
                << c.name << ": " << static_cast<int>(capability.kind())
                << (capability.kind() == Kind::root ? std::string(rawValue(*capability.grantedRoot())) : "");
        }
    }
}

TEST(CapabilityBrokerTest, FullDiskAccessChangesOnlyWhenRefreshed) {
    BrokerFixture f;
    const FolderGrantServices services{f.defaults, f.picker, f.scope, false};
    SandboxHomeAccess home(services, [&] { return f.tree.path("home"); });
    SandboxApplicationsAccess applications(services, f.tree.path("Applications"));
    GrantedRootStore roots(services, {f.tree.path("Applications"), [&] { return f.tree.path("brew"); }, {}});

    // A guarded inspector whose first probe path is missing and whose second is the folder under test.
    const std::string probe = f.tree.path("probe");
    PermissionInspector guarded;
    guarded.fullDiskAccessGuarded = true;
    guarded.fullDiskProbePaths = {f.tree.path("missing"), probe};
    // The lambda hands out a copy of guarded at each refresh, so the status follows what is on
    // disk at that time.
    CapabilityBroker broker(home, applications, roots, [&] { return guarded; });
    int changes = 0;
    broker.observers().observe([&] { ++changes; });

    EXPECT_EQ(broker.fullDiskStatus(), PermissionStatus::indeterminate);
    EXPECT_FALSE(broker.hasAccess(Capability::fullDisk()));
    // Neither probe path exists yet, so the result is indeterminate again. That equals the initial
    // status, and the refresh returns before notifying: changes stays 0.
    broker.refreshFullDiskStatus();
    EXPECT_EQ(broker.fullDiskStatus(), PermissionStatus::indeterminate);
    EXPECT_EQ(changes, 0);

    f.tree.folder("probe");
    // The second path now exists, so the status goes from indeterminate to granted and changes
    // becomes 1.
    broker.refreshFullDiskStatus();
    EXPECT_TRUE(broker.hasAccess(Capability::fullDisk()));
    EXPECT_EQ(changes, 1);
    broker.refreshFullDiskStatus();
    EXPECT_EQ(changes, 1) << "the same answer notifies nobody";

    // This platform has no Full Disk Access to withhold: the default inspector reports it granted.
    CapabilityBroker standard(home, applications, roots);
    standard.refreshFullDiskStatus();
    EXPECT_EQ(standard.fullDiskStatus(), PermissionStatus::granted);
}

}  // namespace
}  // namespace novra
