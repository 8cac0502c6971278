/*
 * Runs candidates() on bundles and leftovers laid out in a temporary folder and compares what
 * comes back with expected rows. The fixture supplies both lookups: registrations come from the
 * map `registered`, and signatures are read from the bundles after an optional hook, which lets a
 * test request a stop in the middle of a search. A test changes the selected application, the
 * inventory, the map or the tree, then calls find() or findStopped(). rows() cuts the candidates
 * down to the fields under test, with paths relative to the temporary folder, so expectations do
 * not depend on where that folder lies.
 */
#include "app/finders/uninstall/uninstall_candidate_finder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/core/removal/safe_action_coordinator.h"
#include "platform/fs/entry_info.h"
#include "tests/support/app_bundle_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Finder = UninstallCandidateFinder;

const std::string kBundle = "Selected app bundle";
const std::string kExact = "Leftover identified by exact bundle identifier";
const std::string kEmbedded = "Leftover from an extension or helper bundled in the app";
const std::string kGroup = "App Group declared by the app itself (code signature)";
const std::string kReceipt = "Package (.pkg) installation receipt for this app";
const std::string kSystem = "System file linked to the app";
const std::string kSibling = "Data shared with another installed app (sibling guard)";
const std::string kGroupSibling = "App Group shared with another installed app (sibling guard)";
const std::string kSystemOnly = "Only the system can remove this — it lives outside your home folder";

// Calling value() on the result makes a missing entry throw and fail the test, rather than pass as
// a size of zero. The cast gives the signed type that candidates use for sizes, so the two compare
// directly.
std::int64_t allocated(const std::string& path) {
    std::error_code error;
    return static_cast<std::int64_t>(fs::entryInfo(path, error).value().allocatedSize);
}

// What the preview shows of one candidate.
struct Row {
    std::string path;  // relative to the test folder
    std::string reason;
    std::string protection;
    bool requiresAdmin = false;

    friend bool operator==(const Row&, const Row&) = default;
    // GoogleTest prints a row through this operator when an expectation fails; without it the
    // report would show raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Row& row) {
        return out << row.path << " | " << row.reason << " | " << row.protection << " | "
                   << row.requiresAdmin;
    }
};

// Example.app (com.example.app, with the extension com.example.app.share, signed for three groups, one of
// them a media library's and one shared with Other.app) and its leftovers in the home's Library and the
// system root; Viewer.app owns com.example.app.viewer, an identifier that merely extends Example's.
class UninstallCandidateFinderTest : public ::testing::Test {
protected:
    // Runs before each test, so a test can add to the tree or change the members without affecting
    // the next one.
    void SetUp() override {
        test::makeAppBundle(
            tree, "apps/Example.app",
            {.identifier = "com.example.app",
             .identityJson = R"({"applicationGroups": ["group.com.example.shared", "group.com.example.common",
                                 "group.com.example.gone", "com.apple.Photos"]})"});
        test::makeAppBundle(tree, "apps/Example.app/Contents/PlugIns/Share.appex",
                            {.identifier = "com.example.app.share"});
        test::makeAppBundle(tree, "apps/Other.app",
                            {.identifier = "com.other.app",
                             .identityJson = R"({"applicationGroups": ["group.com.example.common"]})"});
        // Viewer.app's identifier begins with Example's and a dot, so its container passes the
        // same name test as Example's own entries. Only the sharing check can tell it apart.
        test::makeAppBundle(tree, "apps/Viewer.app", {.identifier = "com.example.app.viewer"});

        // This is the only file in its folder, so the folder's measured size must equal this
        // file's allocated size, which the first test checks.
        data = tree.file("home/Library/Application Support/com.example.app/data.db", {.size = 20000});
        tree.folder("home/Library/Caches/com.example.app");
        tree.folder("home/Library/Caches/com.example.app.share");
        tree.file("home/Library/Preferences/com.example.app.plist");
        tree.folder("home/Library/Containers/com.example.app");
        tree.folder("home/Library/Containers/com.example.app.viewer");
        tree.file("home/Library/LaunchAgents/com.example.app.agent.plist");
        tree.folder("home/Library/Group Containers/group.com.example.shared");
        tree.folder("home/Library/Group Containers/group.com.example.common");
        tree.folder("home/Library/Group Containers/com.apple.Photos");
        tree.file("root/Library/LaunchDaemons/com.example.app.daemon.plist");
        tree.file("root/private/var/db/receipts/com.example.app.pkg.bom");
    }

    // The member initialisers below call this function, so it may use only `dir`, which is
    // declared before them.
    InstalledApplication app(const std::string& relative, const std::string& name,
                             const std::string& id) const {
        return InstalledApplication{.url = dir / relative,
                                    .name = name,
                                    .bundleID = id,
                                    .version = std::nullopt,
                                    .isProtected = false};
    }

    std::vector<Candidate> find(const std::vector<InstalledApplication>& installed,
                                ScanControl control = {}) {
        return findStopped(installed, std::move(control)).value;
    }

    ScanResult<std::vector<Candidate>> findStopped(const std::vector<InstalledApplication>& installed,
                                                   ScanControl control) {
        // The selected application is passed separately from the inventory. A test that changes
        // `selected` leaves the copy inside `inventory` as it was.
        return Finder::candidates(
            selected, installed, dir / "home", dir / "root",
            [this](std::string_view id) {
                // An identifier that is not in the map has no registrations, so by default only
                // the inventory can make something shared.
                auto found = registered.find(std::string(id));
                return found == registered.end() ? std::vector<std::string>{} : found->second;
            },
            [this](const std::string& path) {
                // The hook runs before the signature is read, so a stop it requests is already in
                // force when the finder goes on to the next group.
                if (onSigningLookup) onSigningLookup(path);
                return readCodeSigningIdentity(path);
            },
            [] { return std::chrono::steady_clock::now(); }, std::move(control));
    }

    // Expects every path to lie below the temporary folder: it cuts off that folder's length and
    // one more character for the slash. A candidate without a protection reason shows an empty
    // string.
    std::vector<Row> rows(const std::vector<Candidate>& candidates) const {
        std::vector<Row> result;
        for (const Candidate& c : candidates) {
            result.push_back({c.path.substr(dir.path().size() + 1), c.reason, c.protectionReason.value_or(""),
                              c.requiresAdmin});
        }
        return result;
    }

    // The order of declaration matters: `tree` and `selected` are built from `dir`, and
    // `inventory` copies `selected`, so each must follow what it uses.
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    std::string data;
    InstalledApplication selected = app("apps/Example.app", "Example", "com.example.app");
    std::vector<InstalledApplication> inventory{selected, app("apps/Other.app", "Other", "com.other.app"),
                                                app("apps/Viewer.app", "Viewer", "com.example.app.viewer")};
    // Starts empty for each test. A test adds absolute paths under an identifier to imitate
    // bundles registered at those places.
    std::map<std::string, std::vector<std::string>> registered;  // the application-locations lookup
    std::function<void(const std::string&)> onSigningLookup;
};

TEST_F(UninstallCandidateFinderTest, PreviewsTheBundleItsLeftoversGroupsAndProtectedSystemItems) {
    const std::vector<Candidate> candidates = find(inventory);

    // ElementsAre checks order and completeness together, so an unexpected extra item fails as
    // surely as a missing one. The containers of group.com.example.gone and com.apple.Photos are
    // absent from the list on purpose.
    EXPECT_THAT(
        rows(candidates),
        ElementsAre(
            Row{"apps/Example.app", kBundle, "", false},
            Row{"home/Library/Application Support/com.example.app", kExact, "", false},
            Row{"home/Library/Caches/com.example.app", kExact, "", false},
            Row{"home/Library/Caches/com.example.app.share", kEmbedded, "", false},
            Row{"home/Library/Containers/com.example.app", kExact, "", false},
            Row{"home/Library/Containers/com.example.app.viewer", kExact, kSibling, false},
            Row{"home/Library/Group Containers/group.com.example.common", kGroup, kGroupSibling, false},
            Row{"home/Library/Group Containers/group.com.example.shared", kGroup, "", false},
            Row{"home/Library/LaunchAgents/com.example.app.agent.plist", kExact, "", false},
            Row{"home/Library/Preferences/com.example.app.plist", kExact, "", false},
            Row{"root/Library/LaunchDaemons/com.example.app.daemon.plist", kSystem, kSystemOnly, true},
            Row{"root/private/var/db/receipts/com.example.app.pkg.bom", kReceipt, kSystemOnly, true}));
    for (const Candidate& c : candidates) {
        EXPECT_EQ(c.category, CleanCategoryID::applicationsUninstall()) << c.path;
        EXPECT_EQ(c.risk, RiskLevel::moderate) << c.path;
        EXPECT_EQ(c.removalMode, RemovalMode::trash) << c.path;
        EXPECT_FALSE(c.isRebuildable) << c.path;
        // Empty folders must have a size as well: a measured zero is different from a size that
        // could not be read.
        EXPECT_TRUE(c.sizeInBytes.has_value()) << c.path;
    }
    // After sorting, index 0 is the bundle under apps and index 1 the Application Support folder,
    // the first entry under home.
    EXPECT_EQ(candidates[1].sizeInBytes, allocated(data));
    EXPECT_NE(candidates[0].id, candidates[1].id);
}

TEST_F(UninstallCandidateFinderTest, FindsTheAppsFoldersInTheHomesSettingsCacheAndDataFolders) {
    const std::string settings = tree.file("home/.config/com.example.app/settings.json", {.size = 9000});
    tree.folder("home/.cache/com.example.app.share");
    tree.folder("home/.local/share/com.example.app");
    // These last two folders are decoys. The name com.example.appx continues the identifier
    // without a dot, and .local/com.example.app lies one level above the .local/share folder that
    // is searched.
    tree.folder("home/.config/com.example.appx");
    tree.folder("home/.local/com.example.app");

    std::map<std::string, Row> byPath;
    std::map<std::string, std::optional<std::int64_t>> sizes;
    for (const Candidate& c : find(inventory)) {
        // Converts one candidate at a time, so the row and the size are stored under the same
        // relative path.
        const Row row = rows({c}).front();
        byPath[row.path] = row;
        sizes[row.path] = c.sizeInBytes;
    }

    // Should the path be missing, the index operator inserts an empty row, so the comparison fails
    // with a readable message instead of reading past the map.
    EXPECT_EQ(byPath["home/.config/com.example.app"],
              (Row{"home/.config/com.example.app", kExact, "", false}));
    EXPECT_EQ(sizes["home/.config/com.example.app"], allocated(settings));
    EXPECT_EQ(byPath["home/.cache/com.example.app.share"],
              (Row{"home/.cache/com.example.app.share", kEmbedded, "", false}));
    EXPECT_EQ(byPath["home/.local/share/com.example.app"],
              (Row{"home/.local/share/com.example.app", kExact, "", false}));
    EXPECT_FALSE(byPath.contains("home/.config/com.example.appx"));
    EXPECT_FALSE(byPath.contains("home/.local/com.example.app"));
}

TEST_F(UninstallCandidateFinderTest, ASecondCopyOfTheAppProtectsEverythingButTheBundle) {
    // The copy has the same identifier at another path, which is what makes the inventory check in
    // sharedWithAnotherApp() answer yes.
    test::makeAppBundle(tree, "elsewhere/Example.app", {.identifier = "com.example.app"});
    std::vector<InstalledApplication> installed = inventory;
    installed.push_back(app("elsewhere/Example.app", "Example", "com.example.app"));

    const std::vector<Candidate> candidates = find(installed);

    // The count is that of the fixture's items: one bundle, seven leftovers in the Library, two
    // group containers and two system items. Protecting an item must not take it off the list.
    ASSERT_EQ(candidates.size(), 12u);
    EXPECT_EQ(rows(candidates)[0], (Row{"apps/Example.app", kBundle, "", false}));
    // Starts after the bundle, which remains free of protection. System items are included: a
    // shared identifier gives them the sibling text in place of the one they have otherwise.
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const bool isGroup = candidates[i].reason == kGroup;
        EXPECT_EQ(candidates[i].protectionReason, isGroup ? kGroupSibling : kSibling) << candidates[i].path;
    }
}

TEST_F(UninstallCandidateFinderTest, RegistrationsOutsideTheBundleMarkTheirIdentifiersShared) {
    struct Case {
        std::string name;
        std::string identifier;
        std::vector<std::string> registrations;   // relative to the test folder
        std::vector<std::string> protectedPaths;  // relative, among the user's leftovers
    };
    // Listed in path order, because the result is sorted and the comparison further down is
    // sensitive to order.
    const std::vector<std::string> everyUserLeftover{"home/Library/Application Support/com.example.app",
                                                     "home/Library/Caches/com.example.app",
                                                     "home/Library/Caches/com.example.app.share",
                                                     "home/Library/Containers/com.example.app",
                                                     "home/Library/Containers/com.example.app.viewer",
                                                     "home/Library/LaunchAgents/com.example.app.agent.plist",
                                                     "home/Library/Preferences/com.example.app.plist"};
    // The Viewer container appears in every expected list, since the inventory holds Viewer.app
    // whatever is registered. The first two cases add nothing to it: a registration at the
    // bundle's own path or below it is not another copy. The third protects all leftovers, the
    // fourth only what belongs to the extension.
    const std::vector<Case> cases{
        {"the bundle itself",
         "com.example.app",
         {"apps/Example.app"},
         {"home/Library/Containers/com.example.app.viewer"}},
        {"a helper inside the bundle",
         "com.example.app",
         {"apps/Example.app/Contents/Library/LoginItems/Helper.app"},
         {"home/Library/Containers/com.example.app.viewer"}},
        {"another folder", "com.example.app", {"elsewhere/Example.app"}, everyUserLeftover},
        {"the extension elsewhere",
         "com.example.app.share",
         {"elsewhere/Share.appex"},
         {"home/Library/Caches/com.example.app.share", "home/Library/Containers/com.example.app.viewer"}},
    };
    for (const Case& c : cases) {
        // Clearing the map keeps one case's registrations from protecting items in the next.
        registered.clear();
        for (const std::string& relative : c.registrations)
            registered[c.identifier].push_back(dir / relative);

        std::vector<std::string> protectedPaths;
        for (const Row& row : rows(find(inventory))) {
            // Limits the comparison to the user's Library. In the case of a copy in another folder
            // the system items carry the same sibling text and would otherwise join the list.
            if (row.protection == kSibling && row.path.starts_with("home/Library/") &&
                !row.path.starts_with("home/Library/Group Containers/")) {
                protectedPaths.push_back(row.path);
            }
        }
        EXPECT_EQ(protectedPaths, c.protectedPaths) << c.name;
    }
}

TEST_F(UninstallCandidateFinderTest, AContainerEntryOfTheExtensionIsSharedWhenTheExtensionIs) {
    tree.folder("home/Library/Containers/com.example.app.share");
    // Only the extension is registered elsewhere. The application's identifier stays unshared, so
    // protection can come only from the name of the entry itself.
    registered["com.example.app.share"] = {dir / "elsewhere/Share.appex"};

    std::map<std::string, Row> byPath;
    for (const Row& row : rows(find(inventory))) byPath[row.path] = row;

    // Found by the prefix test under the application's own identifier, yet named after the extension.
    EXPECT_EQ(byPath["home/Library/Containers/com.example.app.share"],
              (Row{"home/Library/Containers/com.example.app.share", kExact, kSibling, false}));
    // The application's own container is not affected, which shows that the sharing of an
    // extension does not spread to the identifier it extends.
    EXPECT_EQ(byPath["home/Library/Containers/com.example.app"].protection, "");
}

TEST_F(UninstallCandidateFinderTest, GivesNothingWithoutAnIdentifierOrOnceStopped) {
    for (const std::optional<std::string>& id :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        // An absent and an empty identifier are separate conditions in candidates(), and the
        // absent one must be caught before the optional is dereferenced.
        selected.bundleID = id;
        EXPECT_THAT(find(inventory), IsEmpty());
    }
    // The identifier is put back so that the empty result below can be due only to the stop
    // request.
    selected.bundleID = "com.example.app";
    std::stop_source stopped;
    stopped.request_stop();
    const auto none = findStopped(inventory, stopped.get_token());
    EXPECT_THAT(none.value, IsEmpty());
    EXPECT_TRUE(none.stopped);
}

TEST_F(UninstallCandidateFinderTest, AGoneBundleStillHasItsLeftovers) {
    // Only the selection moves. The inventory still holds Example.app at its old path under the
    // same identifier, so the leftovers come back as shared; the test looks only at paths and
    // reasons.
    selected.url = dir / "apps/Gone.app";

    const std::vector<Row> found = rows(find(inventory));

    ASSERT_FALSE(found.empty());
    // With no bundle to list, the first row in path order is the Application Support folder, found
    // from the identifier alone.
    EXPECT_EQ(found.front().path, "home/Library/Application Support/com.example.app");
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const Row& r) { return r.reason == kBundle; }), 0);
    // Neither the extension nor the signed groups can be read from a bundle that is gone.
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const Row& r) { return r.reason == kGroup; }), 0);
}

TEST_F(UninstallCandidateFinderTest, AStopDuringTheGroupStepStillListsTheSystemItems) {
    std::stop_source stop;
    // Other.app's signature is read only in the group step, after the bundle and the user's
    // leftovers have been added, so the stop falls at a known point.
    onSigningLookup = [&](const std::string& path) {
        if (path == dir / "apps/Other.app") stop.request_stop();
    };

    const auto stopped = findStopped(inventory, stop.get_token());
    // The partial list must still be marked as stopped, so that a caller can tell it from a
    // complete one.
    EXPECT_TRUE(stopped.stopped);
    const std::vector<Row> found = rows(stopped.value);

    std::vector<std::string> paths;
    for (const Row& row : found) paths.push_back(row.path);
    // These are the fixture's twelve items less the two group containers: the group loop checks
    // for a stop before each container, while the system step that follows runs regardless.
    EXPECT_THAT(
        paths, ElementsAre("apps/Example.app", "home/Library/Application Support/com.example.app",
                           "home/Library/Caches/com.example.app", "home/Library/Caches/com.example.app.share",
                           "home/Library/Containers/com.example.app",
                           "home/Library/Containers/com.example.app.viewer",
                           "home/Library/LaunchAgents/com.example.app.agent.plist",
                           "home/Library/Preferences/com.example.app.plist",
                           "root/Library/LaunchDaemons/com.example.app.daemon.plist",
                           "root/private/var/db/receipts/com.example.app.pkg.bom"));
}

// An application whose identifier merely begins another's is offered nothing of that application nor of
// the bundles it carries, and its uninstall moves none of it even when asked to.
}  // namespace
}  // namespace novra
