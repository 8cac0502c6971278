/*
 * Exercises the store against a temporary tree with scripted picks and recorded access calls. The
 * picker answers in the order picks were added, so a test queues them before it requests.
 * Preferences live in the fixture, so a second store over them stands for the next launch. The
 * tests cover which picks a root accepts, how roots stay independent, restoring and revalidating,
 * and the behaviour outside the sandbox.
 */
#include "app/access/roots/granted_root_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/access/folder_bookmark.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using State = GrantedRootStore::State;

// Two mount roots (the second holding a volume), a Homebrew prefix and the services of a store.
struct RootsFixture {
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    MemoryPreferenceStore defaults;
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    // Read when make() builds the services, so a test has to change it before that call.
    bool sandboxed = true;

    RootsFixture() {
        tree.folder("media/user");
        tree.folder("mnt/usb/photos");
        tree.folder("brew/Cellar");
        tree.folder("Applications");
        tree.folder("home/user");
        // The two links test opposite directions: one lies in a mount root but leads out to "/",
        // the other lies in the home folder but leads into mnt/usb.
        tree.symlink("mnt/escape", "/");
        tree.symlink("home/user/usb-link", tree.path("mnt/usb"));
    }
    GrantedRootStore::Folders folders() const {
        // The Homebrew function captures this, so the fixture has to outlive the store.
        // "run/media/user" is never created and stands for a mount root that is absent.
        return {tree.path("Applications"),
                [this] { return tree.path("brew"); },
                {tree.path("media/user"), tree.path("run/media/user"), tree.path("mnt")}};
    }
    std::unique_ptr<GrantedRootStore> make() {
        return std::make_unique<GrantedRootStore>(FolderGrantServices{defaults, picker, scope, sandboxed},
                                                  folders());
    }
};

TEST(GrantedRootStoreTest, AcceptsPicksByRoot) {
    RootsFixture f;
    const auto folders = f.folders();
    struct Case {
        GrantedRoot root;
        std::string picked;
        bool accepted;
    };
    // Links are judged by their target: usb-link resolves to mnt/usb and passes, mnt/escape
    // resolves to "/" and fails. "media" is the parent of a mount root rather than below one, and
    // "mntx" merely shares its leading letters with "mnt". The empty name stands for the fixture's
    // own folder, one level above the Homebrew prefix.
    const Case cases[] = {
        {GrantedRoot::externalVolumes, "media/user", true},
        {GrantedRoot::externalVolumes, "mnt", true},
        {GrantedRoot::externalVolumes, "mnt/usb", true},
        {GrantedRoot::externalVolumes, "mnt/usb/photos", true},
        {GrantedRoot::externalVolumes, "home/user/usb-link", true},
        {GrantedRoot::externalVolumes, "mnt/escape", false},
        {GrantedRoot::externalVolumes, "media", false},
        {GrantedRoot::externalVolumes, "home/user", false},
        {GrantedRoot::externalVolumes, "mntx", false},
        {GrantedRoot::homebrew, "brew", true},
        {GrantedRoot::homebrew, "brew/Cellar", false},
        {GrantedRoot::homebrew, "", false},
        {GrantedRoot::homebrew, "mnt/usb", false},
        {GrantedRoot::applications, "Applications", true},
        {GrantedRoot::applications, "mnt/usb", false},
    };
    for (const Case& c : cases) {
        GrantedRootStore store({f.defaults, f.picker, f.scope, true}, folders);
        const std::string picked = c.picked.empty() ? f.dir.path() : f.tree.path(c.picked);
        // The rule is checked twice: here as a pure function, then through a request, which also
        // has to leave the state, the refusal and the bookmark in agreement.
        EXPECT_EQ(
            GrantedRootStore::isAcceptedFolder(picked, c.root, store.defaultURL(c.root), folders.volumeRoots),
            c.accepted)
            << rawValue(c.root) << " " << c.picked;
        f.picker.add(picked);
        EXPECT_EQ(store.requestGrant(c.root), c.accepted) << rawValue(c.root) << " " << c.picked;
        EXPECT_EQ(store.deniedWrongFolder(), c.accepted ? std::nullopt : std::optional(c.root));
        EXPECT_EQ(store.state(c.root), c.accepted ? State::granted : State::needsGrant);
        EXPECT_EQ(f.defaults.dataValue(GrantedRootStore::bookmarkKey(c.root)).has_value(), c.accepted);
        // Removes the bookmark of an accepted row. Without this the next row's store would restore
        // it from the shared preferences, and mnt/escape, which follows accepted volume picks,
        // would start out as granted.
        store.revoke(c.root);
    }
}

TEST(GrantedRootStoreTest, KeepsEachRootOnItsOwn) {
    RootsFixture f;
    auto store = f.make();
    for (GrantedRoot root : kAllGrantedRoots)
        EXPECT_EQ(store->state(root), State::needsGrant) << rawValue(root);
    EXPECT_EQ(store->defaultURL(GrantedRoot::externalVolumes), f.tree.path("media/user"));

    f.picker.add(f.tree.path("mnt/usb"));
    // Lies inside the prefix, but Homebrew accepts just the prefix itself, so the second request
    // is refused.
    f.picker.add(f.tree.path("brew/Cellar"));
    ASSERT_TRUE(store->requestGrant(GrantedRoot::externalVolumes));
    ASSERT_FALSE(store->requestGrant(GrantedRoot::homebrew));
    ASSERT_EQ(f.picker.requests().size(), 2u);
    EXPECT_EQ(f.picker.requests()[1].startFolder, f.tree.path("brew"));
    EXPECT_EQ(f.picker.requests()[1].message, GrantedRootStore::panelMessage(GrantedRoot::homebrew));

    // A refusal for one root survives the revoke of another and goes with its own.
    store->revoke(GrantedRoot::externalVolumes);
    EXPECT_EQ(store->deniedWrongFolder(), GrantedRoot::homebrew);
    EXPECT_EQ(store->url(GrantedRoot::externalVolumes), f.tree.path("media/user"));
    store->revoke(GrantedRoot::homebrew);
    EXPECT_EQ(store->deniedWrongFolder(), std::nullopt);

    // Granting twice: the second folder's access starts before the first's stops.
    f.scope.clearCalls();
    f.picker.add(f.tree.path("mnt/usb"));
    f.picker.add(f.tree.path("media/user"));
    ASSERT_TRUE(store->requestGrant(GrantedRoot::externalVolumes));
    ASSERT_TRUE(store->requestGrant(GrantedRoot::externalVolumes));
    EXPECT_EQ(f.scope.calls(), (std::vector<std::string>{"start " + f.tree.path("mnt/usb"),
                                                         "start " + f.tree.path("media/user"),
                                                         "stop " + f.tree.path("mnt/usb")}));
    EXPECT_EQ(store->url(GrantedRoot::externalVolumes), f.tree.path("media/user"));

    // Revoking the Applications root forgets only its own bookmark.
    f.defaults.set(GrantedRootStore::bookmarkKey(GrantedRoot::applications), PreferenceData{1});
    // No grant object exists for Applications here, so the store removes the key without reading
    // its value; data that is no real bookmark is enough.
    store->revoke(GrantedRoot::applications);
    EXPECT_FALSE(f.defaults.value("sandbox.root.applications.bookmark"));
    EXPECT_TRUE(f.defaults.value("sandbox.root.externalVolumes.bookmark"));
    EXPECT_EQ(store->state(GrantedRoot::externalVolumes), State::granted);
}

TEST(GrantedRootStoreTest, RestoresAndRevalidatesTheManagedRoots) {
    RootsFixture f;
    f.defaults.set("sandbox.root.externalVolumes.bookmark", *makeFolderBookmark(f.tree.path("mnt/usb")));
    f.defaults.set("sandbox.root.homebrew.bookmark", *makeFolderBookmark(f.tree.path("brew")));
    f.defaults.set("sandbox.root.applications.bookmark", *makeFolderBookmark(f.tree.path("Applications")));
    // The bookmarks have to be stored first, because the constructor is what restores them. The
    // Applications one is there to show that it is ignored.
    auto store = f.make();
    EXPECT_EQ(store->state(GrantedRoot::externalVolumes), State::granted);
    EXPECT_EQ(store->state(GrantedRoot::homebrew), State::granted);
    EXPECT_EQ(store->state(GrantedRoot::applications), State::needsGrant) << "served by its own grant object";
    EXPECT_EQ(store->accessedURL(GrantedRoot::externalVolumes), f.tree.path("mnt/usb"));

    int changes = 0;
    store->observers().observe([&] { ++changes; });
    // Nothing on disk has changed, so the snapshots before and after are equal.
    store->revalidate();
    EXPECT_EQ(changes, 0);

    // The volume is unmounted: its grant expires and keeps its bookmark; the Homebrew grant stays.
    std::filesystem::remove_all(f.tree.path("mnt/usb"));
    store->revalidate();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(store->state(GrantedRoot::externalVolumes), State::expired);
    // Expiry drops the held access but keeps the folder, so url still names mnt/usb.
    EXPECT_EQ(store->accessedURL(GrantedRoot::externalVolumes), std::nullopt);
    EXPECT_EQ(store->url(GrantedRoot::externalVolumes), f.tree.path("mnt/usb"));
    EXPECT_TRUE(f.defaults.value("sandbox.root.externalVolumes.bookmark"));
    EXPECT_EQ(store->state(GrantedRoot::homebrew), State::granted);

    // The next start cannot resolve the bookmark: expired for that run and forgotten.
    auto next = f.make();
    EXPECT_EQ(next->state(GrantedRoot::externalVolumes), State::expired);
    // A start after this one would find no bookmark and begin at needsGrant.
    EXPECT_FALSE(f.defaults.value("sandbox.root.externalVolumes.bookmark"));
}

TEST(GrantedRootStoreTest, OutsideTheSandboxEveryRootIsUsableAsIs) {
    RootsFixture f;
    f.sandboxed = false;
    auto store = f.make();
    for (GrantedRoot root : kAllGrantedRoots) {
        EXPECT_EQ(store->state(root), State::notSandboxed);
        // Returns true before reaching the picker, which is why no picks are queued and the
        // request list ends up empty.
        EXPECT_TRUE(store->requestGrant(root));
    }
    EXPECT_EQ(store->url(GrantedRoot::homebrew), f.tree.path("brew"));
    EXPECT_EQ(store->url(GrantedRoot::applications), f.tree.path("Applications"));
    EXPECT_TRUE(f.picker.requests().empty());
}

}  // namespace
}  // namespace novra
