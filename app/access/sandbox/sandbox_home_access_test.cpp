/*
 * Drives the home and Applications grants against real temporary folders, with an in-memory
 * preference store, a scripted picker and a scope that records its calls. The main test is a
 * table: each row arranges a fixture, creates the grant, which restores any stored bookmark, acts
 * on it, and then has its state, folders, stored bookmark and scope calls compared. Separate tests
 * cover what needs two grants in a row, a run outside the sandbox, or a count of notifications.
 */
#include "app/access/sandbox/sandbox_home_access.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/access/sandbox/sandbox_applications_access.h"
#include "platform/access/folder_bookmark.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using State = SandboxHomeAccess::State;

// A home folder with a parent, a child, a sibling and a link to it, and the services a grant uses.
struct HomeFixture {
    // Members are initialized in the order declared: `tree` needs the path of `dir`, and `home` is
    // created through `tree`, so these three must stay in this order.
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    std::string home = tree.folder("home/user");
    MemoryPreferenceStore defaults;
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    // Copied into the grant by `make`, so a test has to change it before that call.
    bool sandboxed = true;

    HomeFixture() {
        tree.folder("home/user/Documents");
        tree.folder("home/other");
        tree.symlink("home-link", home);
    }
    // Names in the table are relative to the fixture's root.
    std::string path(const std::string& relative) const {
        // An empty name stays empty instead of becoming the fixture's root, so "" in a row can
        // stand for "no access held" and match `value_or("")`.
        return relative.empty() ? "" : tree.path(relative);
    }
    std::unique_ptr<SandboxHomeAccess> make() {
        // The grant keeps references to the fixture's services and a lambda that reads `home`
        // through `this`, so the fixture must outlive it.
        return std::make_unique<SandboxHomeAccess>(FolderGrantServices{defaults, picker, scope, sandboxed},
                                                   [this] { return home; });
    }
    void storeBookmarkOf(const std::string& relative) {
        // The optional is dereferenced unchecked, so the path must be one a bookmark can be made
        // of at that moment. Rows that need a broken bookmark store it first and remove the folder
        // afterwards.
        defaults.set(std::string(SandboxHomeAccess::kBookmarkKey), *makeFolderBookmark(path(relative)));
    }
    std::optional<PreferenceData> stored() const {
        return defaults.dataValue(std::string(SandboxHomeAccess::kBookmarkKey));
    }
    // The stored bookmark resolves, freshly, to this folder.
    bool storesFreshBookmarkOf(const std::string& relative) const {
        const auto data = stored();
        if (!data) return false;
        const auto resolved = resolveFolderBookmark(*data);
        // The staleness check is what proves a rewrite: a stale bookmark left in place could still
        // resolve to the right path.
        return resolved && resolved->path == path(relative) && !resolved->stale;
    }
    // Makes a different folder take the home folder's path; the old one stays so its inode is not reused.
    void replaceHomeFolder() {
        std::filesystem::rename(home, tree.path("home/user.old"));
        tree.folder("home/user");
    }
};

// What the preference holds afterwards: nothing, a fresh bookmark of `storedFolder`, or what was stored
// before the object was made.
enum class Stored { nothing, fresh, kept };

// One row of the table. `storedFolder` is read only when `stored` is `fresh`, and `lastResult`
// stays empty for rows that make no request.
struct Case {
    const char* name;
    std::function<void(HomeFixture&)> arrange;  // before the object is made
    std::function<void(HomeFixture&, SandboxHomeAccess&)> act;
    // Expected afterwards; folder names relative to the fixture's root, "" for none.
    State state;
    std::string homeURL;
    std::string accessed;
    bool deniedWrongFolder;
    Stored stored;
    std::string storedFolder;
    std::vector<std::string> scopeCalls;            // "start <relative>" / "stop <relative>"
    std::optional<bool> lastResult = std::nullopt;  // of the last requestGrant in `act`
};

TEST(SandboxHomeAccessTest, DrivesTheGrantThroughEveryState) {
    test::ScopedEnvironment container("APP_SANDBOX_CONTAINER_ID", "");
    // `getenv` returns null only for an unset variable, so what is passed on is whether the
    // variable exists. The answer then becomes the `sandboxed` flag of each row's fixture.
    const bool sandboxed = sandboxedFromEnvironment(std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr);
    ASSERT_TRUE(sandboxed) << "an empty container identifier still means sandboxed";

    // Static, so the `request` lambda can write it without capturing anything. It is shared by all
    // rows and therefore reset before each one.
    static std::optional<bool> result;
    auto request = [](HomeFixture& f, SandboxHomeAccess& access, std::optional<std::string> pick) {
        // An empty `pick` scripts a cancelled panel; otherwise the relative name becomes a full
        // path, as a real panel would return.
        f.picker.add(pick ? std::optional(f.path(*pick)) : std::nullopt);
        result = access.requestGrant();
    };
    auto none = [](HomeFixture&) {};
    auto nothing = [](HomeFixture&, SandboxHomeAccess&) {};

    const std::vector<Case> cases = {
        {"no bookmark stored",
         none,
         nothing,
         State::needsGrant,
         "home/user",
         "",
         false,
         Stored::nothing,
         "",
         {}},
        {"bookmark restored",
         [](HomeFixture& f) { f.storeBookmarkOf("home/user"); },
         nothing,
         State::granted,
         "home/user",
         "home/user",
         false,
         Stored::fresh,
         "home/user",
         {"start home/user"}},
        {"stale bookmark restored and rewritten",
         [](HomeFixture& f) {
             f.storeBookmarkOf("home/user");
             // The bookmark was made of the folder now moved aside, while its path leads to a new
             // one. Restoring must still grant access, and must replace the bookmark, since the
             // row expects a fresh one.
             f.replaceHomeFolder();
         },
         nothing,
         State::granted,
         "home/user",
         "home/user",
         false,
         Stored::fresh,
         "home/user",
         {"start home/user"}},
        {"unresolvable bookmark forgotten",
         [](HomeFixture& f) {
             f.storeBookmarkOf("home/other");
             // With the folder gone the bookmark does not resolve, so `restore` gives up before it
             // asks the scope; that is why the row expects no scope calls.
             std::filesystem::remove(f.path("home/other"));
         },
         nothing,
         State::expired,
         "home/user",
         "",
         false,
         Stored::nothing,
         "",
         {}},
        {"garbage under the key forgotten",
         [](HomeFixture& f) {
             f.defaults.set(std::string(SandboxHomeAccess::kBookmarkKey), PreferenceData{1, 2});
         },
         nothing,
         State::expired,
         "home/user",
         "",
         false,
         Stored::nothing,
         "",
         {}},
        {"restored folder refused",
         [](HomeFixture& f) {
             f.storeBookmarkOf("home/user");
             // The scope records the attempt even when it refuses, so the row expects a start. No
             // stop follows, because `accessed_` was never set.
             f.scope.refuse(f.home);
         },
         nothing,
         State::expired,
         "home/user",
         "",
         false,
         Stored::nothing,
         "",
         {"start home/user"}},
        {"home folder granted",
         none,
         [&](HomeFixture& f, SandboxHomeAccess& a) { request(f, a, "home/user"); },
         State::granted,
         "home/user",
         "home/user",
         false,
         Stored::fresh,
         "home/user",
         {"start home/user"},
         true},
        {"home folder granted through a link",
         none,
         [&](HomeFixture& f, SandboxHomeAccess& a) { request(f, a, "home-link"); },
         State::granted,
         "home-link",
         "home-link",
         false,
         Stored::fresh,
         "home-link",
         {"start home-link"},
         true},
        {"parent chosen",
         none,
         [&](HomeFixture& f, SandboxHomeAccess& a) { request(f, a, "home"); },
         State::needsGrant,
         "home/user",
         "",
         true,
         Stored::nothing,
         "",
         {},
         false},
        {"child chosen",
         none,
         [&](HomeFixture& f, SandboxHomeAccess& a) { request(f, a, "home/user/Documents"); },
         State::needsGrant,
         "home/user",
         "",
         true,
         Stored::nothing,
         "",
         {},
         false},
        {"sibling chosen while granted",
         [](HomeFixture& f) { f.storeBookmarkOf("home/user"); },
         [&](HomeFixture& f, SandboxHomeAccess& a) { request(f, a, "home/other"); },
         State::granted,
         "home/user",
         "home/user",
         true,
         Stored::fresh,
         "home/user",
         {"start home/user"},
         false},
        {"cancel after a wrong pick clears the notice",
         none,
         [&](HomeFixture& f, SandboxHomeAccess& a) {
             request(f, a, "home");
             // The request clears the flag before the panel opens, so even a cancelled panel
             // removes the notice left by the wrong pick. The expected result, false, is that of
             // this second request.
             request(f, a, std::nullopt);
         },
         State::needsGrant,
         "home/user",
         "",
         false,
         Stored::nothing,
         "",
         {},
         false},
        {"access refused to the pick",
         [](HomeFixture& f) { f.scope.refuse(f.home); },
         [&](HomeFixture& f, SandboxHomeAccess& a) { request(f, a, "home/user"); },
         State::needsGrant,
         "home/user",
         "",
         false,
         Stored::nothing,
         "",
         {"start home/user"},
         false},
        {"granted again: the new access starts before the old stops",
         [](HomeFixture& f) { f.storeBookmarkOf("home/user"); },
         [&](HomeFixture& f, SandboxHomeAccess& a) { request(f, a, "home-link"); },
         State::granted,
         "home-link",
         "home-link",
         false,
         Stored::fresh,
         "home-link",
         {"start home/user", "start home-link", "stop home/user"},
         true},
        {"granted again but refused keeps the old grant",
         [](HomeFixture& f) { f.storeBookmarkOf("home/user"); },
         [&](HomeFixture& f, SandboxHomeAccess& a) {
             // Restoring has already started access to "home/user". The refused start on the link
             // is recorded, but no stop follows, since the old access is stopped only after a new
             // one has started.
             f.scope.refuse(f.path("home-link"));
             request(f, a, "home-link");
         },
         State::granted,
         "home/user",
         "home/user",
         false,
         Stored::fresh,
         "home/user",
         {"start home/user", "start home-link"},
         false},
        {"expired at start, granted again",
         [](HomeFixture& f) {
             f.storeBookmarkOf("home/other");
             // Restoring ends as `expired` with nothing held, so the later grant records a single
             // start and no stop.
             std::filesystem::remove(f.path("home/other"));
         },
         [&](HomeFixture& f, SandboxHomeAccess& a) { request(f, a, "home/user"); },
         State::granted,
         "home/user",
         "home/user",
         false,
         Stored::fresh,
         "home/user",
         {"start home/user"},
         true},
        {"revoke",
         [](HomeFixture& f) { f.storeBookmarkOf("home-link"); },
         [&](HomeFixture& f, SandboxHomeAccess& a) {
             // The wrong pick sets the notice without touching the held access, which gives
             // `revoke` a flag to clear as well as an access to stop. The expected false comes
             // from this request.
             request(f, a, "home");
             a.revoke();
         },
         State::needsGrant,
         "home/user",
         "",
         false,
         Stored::nothing,
         "",
         {"start home-link", "stop home-link"},
         false},
        {"revalidate with the folder still there",
         [](HomeFixture& f) { f.storeBookmarkOf("home/user"); },
         [](HomeFixture&, SandboxHomeAccess& a) { a.revalidate(); },
         State::granted,
         "home/user",
         "home/user",
         false,
         Stored::fresh,
         "home/user",
         {"start home/user"}},
        {"revalidate after the folder vanished",
         [](HomeFixture& f) { f.storeBookmarkOf("home-link"); },
         [](HomeFixture& f, SandboxHomeAccess& a) {
             // `remove` deletes the link itself, not the home folder behind it. The grant was
             // restored on the link's path, so `stat` fails there although "home/user" still
             // exists.
             std::filesystem::remove(f.path("home-link"));
             a.revalidate();
         },
         State::expired,
         "home-link",
         "",
         false,
         Stored::kept,
         "",
         {"start home-link", "stop home-link"}},
        {"revalidate after the folder became a file",
         [](HomeFixture& f) { f.storeBookmarkOf("home/other"); },
         [](HomeFixture& f, SandboxHomeAccess& a) {
             std::filesystem::remove(f.path("home/other"));
             // The path exists again but names a file, so `stat` succeeds and it is the folder
             // check that ends the grant.
             f.tree.fileWithContent("home/other", "x");
             a.revalidate();
             // The second call finds the state already `expired` and returns, so the row expects
             // one stop, not two.
             a.revalidate();
         },
         // The bookmark stays for the next start, which will find no folder there.
         State::expired,
         "home/other",
         "",
         false,
         Stored::kept,
         "",
         {"start home/other", "stop home/other"}},
        {"revalidate does nothing unless granted",
         none,
         [](HomeFixture& f, SandboxHomeAccess& a) {
             std::filesystem::remove_all(f.home);
             // The home folder is gone, yet the state is `needsGrant`, so the call returns before
             // looking at the disk and the state does not become `expired`.
             a.revalidate();
         },
         State::needsGrant,
         "home/user",
         "",
         false,
         Stored::nothing,
         "",
         {}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps folders, preferences and recorded calls apart. It is
        // declared before `access`, so it is destroyed after the grant that refers to it.
        HomeFixture f;
        f.sandboxed = sandboxed;
        result.reset();
        c.arrange(f);
        // Taken after `arrange` but before the grant exists, because restoring may already remove
        // or rewrite the bookmark.
        std::optional<PreferenceData> storedBefore = f.stored();
        auto access = f.make();
        c.act(f, *access);

        EXPECT_EQ(access->state(), c.state);
        EXPECT_EQ(access->homeURL(), f.path(c.homeURL));
        EXPECT_EQ(access->accessedURL().value_or(""), f.path(c.accessed));
        EXPECT_EQ(access->deniedWrongFolder(), c.deniedWrongFolder);
        EXPECT_EQ(result, c.lastResult);
        if (c.stored == Stored::fresh) {
            EXPECT_TRUE(f.storesFreshBookmarkOf(c.storedFolder));
        } else if (c.stored == Stored::kept) {
            // Without this, a row that had stored nothing would pass, as two empty optionals
            // compare equal.
            ASSERT_TRUE(storedBefore);
            EXPECT_EQ(f.stored(), storedBefore);
        } else {
            EXPECT_FALSE(f.stored());
        }
        std::vector<std::string> calls;
        for (const std::string& call : c.scopeCalls) {
            const auto space = call.find(' ');
            // Turns "start home/user" into the recorded form: the space is at 5, so the first 6
            // characters, "start ", are kept and "home/user" is made a full path.
            calls.push_back(call.substr(0, space + 1) + f.path(call.substr(space + 1)));
        }
        // Compares the order as well as the calls, which is how the rows show that a new access
        // starts before the old one stops.
        EXPECT_EQ(f.scope.calls(), calls);
        // Rows without a request skip this loop. The others must open the panel at the real home
        // folder, even while a grant on a link to it is held.
        for (const FolderPickRequest& shown : f.picker.requests()) {
            EXPECT_EQ(shown.startFolder, f.home);
            EXPECT_EQ(shown.message, SandboxHomeAccess::kPanelMessage);
        }
    }
}

TEST(SandboxHomeAccessTest, AnExpiredGrantAtStartNeedsAGrantAtTheNextStart) {
    HomeFixture f;
    f.storeBookmarkOf("home/other");
    std::filesystem::remove(f.path("home/other"));
    // Each `make()` result is destroyed at the end of its statement, so the two grants share
    // nothing but the fixture. The first removes the bookmark that failed, which leaves the second
    // with none.
    EXPECT_EQ(f.make()->state(), State::expired);
    EXPECT_EQ(f.make()->state(), State::needsGrant);
}

TEST(SandboxHomeAccessTest, OutsideTheSandboxNothingIsAskedOrHeld) {
    HomeFixture f;
    f.sandboxed = false;
    // Stored so that the test can tell ignoring a bookmark from having none: a restore would show
    // up among the scope calls.
    f.storeBookmarkOf("home/user");
    auto access = f.make();
    EXPECT_EQ(access->state(), State::notSandboxed);
    EXPECT_EQ(access->homeURL(), f.home);
    EXPECT_TRUE(access->requestGrant());
    EXPECT_TRUE(f.picker.requests().empty());
    std::filesystem::remove_all(f.home);
    access->revalidate();
    EXPECT_EQ(access->state(), State::notSandboxed);
    access->revoke();
    EXPECT_EQ(access->state(), State::notSandboxed);
    // `revoke` removes the bookmark outside the sandbox too, although it was never used there.
    EXPECT_FALSE(f.stored());
    EXPECT_TRUE(f.scope.calls().empty());
}

TEST(SandboxHomeAccessTest, ObserversHearOnlyOfRealChanges) {
    HomeFixture f;
    auto access = f.make();
    int changes = 0;
    access->observers().observe([&] { ++changes; });

    f.picker.add(std::nullopt);
    access->requestGrant();
    EXPECT_EQ(changes, 0) << "a cancelled panel changes nothing";
    // Picking the parent changes only the wrong-folder flag, which is enough for one notification.
    f.picker.add(f.path("home"));
    access->requestGrant();
    EXPECT_EQ(changes, 1) << "the wrong-folder notice";
    f.picker.add(f.home);
    // Clears the notice, starts the access and changes the state, yet the observer is called once,
    // because the comparison comes at the end of the request.
    access->requestGrant();
    EXPECT_EQ(changes, 2);
    access->revalidate();
    EXPECT_EQ(changes, 2);
    access->revoke();
    EXPECT_EQ(changes, 3);
    // Nothing is left to give up, so the snapshots before and after are equal and the count stays
    // at 3.
    access->revoke();
    EXPECT_EQ(changes, 3);
}

TEST(SandboxApplicationsAccessTest, GrantsOnlyTheApplicationsFolder) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string applications = tree.folder("Applications");
    tree.folder("Applications/Utilities");
    tree.symlink("apps-link", applications);
    MemoryPreferenceStore defaults;
    // The picks are used in order: first the child folder, which is denied, then a link to the
    // expected folder, which is accepted.
    ScriptedFolderPicker picker({tree.path("Applications/Utilities"), tree.path("apps-link")});
    RecordingFolderAccessScope scope;
    SandboxApplicationsAccess access({defaults, picker, scope, true}, applications);

    EXPECT_EQ(access.state(), FolderGrantState::needsGrant);
    EXPECT_FALSE(access.requestGrant());
    EXPECT_TRUE(access.deniedWrongFolder());
    EXPECT_TRUE(access.requestGrant());
    EXPECT_EQ(access.state(), FolderGrantState::granted);
    EXPECT_EQ(access.applicationsURL(), tree.path("apps-link"));
    ASSERT_EQ(picker.requests().size(), 2u);
    EXPECT_EQ(picker.requests()[0],
              (FolderPickRequest{applications, std::string(SandboxApplicationsAccess::kPanelMessage)}));
    // The keys are spelled out rather than taken from the constants, so changing a constant, which
    // would orphan bookmarks already stored, fails here. The second check shows that this grant
    // leaves the home folder's key alone.
    EXPECT_TRUE(defaults.dataValue("sandbox.applications.bookmark"));
    EXPECT_FALSE(defaults.dataValue("sandbox.home.bookmark"));

    // A second grant on the same preferences stands for the next start: it has no pick left to use
    // and must get its state from the stored bookmark.
    SandboxApplicationsAccess restored({defaults, picker, scope, true}, applications);
    EXPECT_EQ(restored.state(), FolderGrantState::granted);
    restored.revoke();
    EXPECT_EQ(restored.applicationsURL(), applications);
    EXPECT_FALSE(defaults.dataValue("sandbox.applications.bookmark"));
}

}  // namespace
}  // namespace novra
