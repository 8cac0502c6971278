/*
 * Checks how permission statuses are worked out, from single error codes through folder and Full
 * Disk Access probes on real fixtures to whole inspectors resolved concurrently. The probes that
 * expect a refusal run as an unprivileged user, since root passes file modes. The environment, the
 * interface language and the resource folder are process-wide, so the tests that change them do so
 * before the call that reads them. The catalogue's own order, raw values and equality are checked
 * too, because the resolved lists are compared with it by position.
 */
#include "app/access/permissions/permission_inspector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "app/core/language/localized.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// The same POSIX number must give the same status whether it arrives in the system or the generic
// category, while a code of a foreign category must not be read as an errno at all.
TEST(PermissionInspectorTest, ClassifiesFileErrors) {
    struct Case {
        const char* name;
        std::error_code error;
        PermissionStatus status;
    };
    // EACCES and EPERM are the refusals and ENOENT leaves the question open; EIO and ENOTDIR stand
    // for the other numbers, which fall through to notApplicable.
    const Case cases[] = {
        {"missing", {ENOENT, std::system_category()}, PermissionStatus::indeterminate},
        {"missing, generic", std::make_error_code(std::errc::no_such_file_or_directory),
         PermissionStatus::indeterminate},
        {"refused", {EACCES, std::system_category()}, PermissionStatus::denied},
        {"not permitted", {EPERM, std::system_category()}, PermissionStatus::denied},
        {"input/output error", {EIO, std::system_category()}, PermissionStatus::notApplicable},
        {"not a folder on the way", {ENOTDIR, std::system_category()}, PermissionStatus::notApplicable},
        {"another kind of error", std::make_error_code(std::future_errc::broken_promise),
         PermissionStatus::notApplicable},
    };
    for (const Case& c : cases) EXPECT_EQ(PermissionInspector::classifyError(c.error), c.status) << c.name;
}

// Puts the same paths through both probes because they judge the same finding differently: a
// missing path is notApplicable as a folder but indeterminate for Full Disk Access, and a readable
// file is notApplicable as a folder but granted for Full Disk Access.
TEST(PermissionInspectorTest, ProbesFoldersAndFullDiskPaths) {
    test::TempDir dir;
    // The probes run as another user, who has to get through the temporary folder first; otherwise
    // the readable fixtures would be refused as well.
    dir.allowOthers();
    test::FixtureTree tree(dir.path());
    tree.folder("empty");
    tree.folder("open/inside");
    // Modes 0700 here and 0600 on the file below leave nothing to anyone but the owner, so the
    // other user is refused on exactly these two.
    tree.folder("closed", 0700);
    tree.fileWithContent("closed-file", "secret", 0600);
    tree.fileWithContent("file", "x", 0644);
    // A link must be judged by its target, so this one expects the same answers as "open" itself.
    tree.symlink("link-to-open", tree.path("open"));
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a blocking open in the probe would hang the test.
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0644), 0);

    // Run as a user the fixtures' owner does not let in, since the tests run as root.
    test::runAsNobody([&] {
        struct Case {
            const char* name;
            std::optional<std::string> path;
            PermissionStatus folder;
            PermissionStatus fullDisk;
        };
        const Case cases[] = {
            {"no folder", std::nullopt, PermissionStatus::indeterminate, PermissionStatus::indeterminate},
            {"missing", tree.path("missing"), PermissionStatus::notApplicable,
             PermissionStatus::indeterminate},
            {"empty folder", tree.path("empty"), PermissionStatus::granted, PermissionStatus::granted},
            {"readable folder", tree.path("open"), PermissionStatus::granted, PermissionStatus::granted},
            {"link to a folder", tree.path("link-to-open"), PermissionStatus::granted,
             PermissionStatus::granted},
            {"closed folder", tree.path("closed"), PermissionStatus::denied, PermissionStatus::denied},
            {"readable file", tree.path("file"), PermissionStatus::notApplicable, PermissionStatus::granted},
            {"closed file", tree.path("closed-file"), PermissionStatus::notApplicable,
             PermissionStatus::denied},
            {"pipe, opened without waiting for a writer", tree.path("fifo"), PermissionStatus::notApplicable,
             PermissionStatus::granted},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(PermissionInspector::probeFolder(c.path), c.folder) << c.name;
            // The Full Disk Access probe takes a plain path, so the row without one exercises the
            // folder probe alone.
            if (c.path) {
                EXPECT_EQ(PermissionInspector::probeFullDiskPath(*c.path), c.fullDisk) << c.name;
            }
        }

        // The first decisive path wins; later ones are never reached.
        PermissionInspector inspector;
        // An unguarded inspector answers granted without looking at the paths, so the order of the
        // paths can only be tested with the guard on.
        inspector.fullDiskAccessGuarded = true;
        // "missing" is indeterminate and is passed over, "closed" answers denied and ends the
        // search; going on to "open" would have given granted.
        inspector.fullDiskProbePaths = {tree.path("missing"), tree.path("closed"), tree.path("open")};
        EXPECT_EQ(inspector.fullDiskStatus(), PermissionStatus::denied);
        // The reverse order of answers: the readable file grants before the closed folder could
        // deny, so a denial gets no precedence over an earlier grant.
        inspector.fullDiskProbePaths = {tree.path("missing"), tree.path("file"), tree.path("closed")};
        EXPECT_EQ(inspector.fullDiskStatus(), PermissionStatus::granted);
        // Neither path exists, the second because "open/inside" is empty, so no answer is decisive
        // and the result stays indeterminate.
        inspector.fullDiskProbePaths = {tree.path("missing"), tree.path("open/inside/x")};
        EXPECT_EQ(inspector.fullDiskStatus(), PermissionStatus::indeterminate);
        // With the guard on, an empty list is no evidence of access, so it must not read as
        // granted.
        inspector.fullDiskProbePaths = {};
        EXPECT_EQ(inspector.fullDiskStatus(), PermissionStatus::indeterminate);
    });
}

// Gives each permission a different situation in one inspector, so that a status taken from the
// wrong field shows up: Downloads is a folder, Desktop a file, Documents has no path, and
// notifications are provisional.
TEST(PermissionInspectorTest, StatusOfEachPermission) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    tree.folder("home/Downloads");
    tree.fileWithContent("home/Desktop", "a file, not a folder");
    auto notifications =
        std::make_shared<FakeNotificationAuthorization>(NotificationAuthorizationStatus::provisional);
    PermissionInspector inspector;
    inspector.homeURL = tree.path("home");
    inspector.downloadsURL = tree.path("home/Downloads");
    inspector.desktopURL = tree.path("home/Desktop");
    inspector.documentsURL = std::nullopt;
    inspector.notifications = notifications;

    using S = PermissionStatus;
    // In catalogue order: Full Disk Access (not guarded), home, Downloads, Desktop, Documents,
    // notifications.
    const std::vector<S> probed = {S::granted,       S::granted,       S::granted,
                                   S::notApplicable, S::indeterminate, S::granted};
    // Without probing, Downloads drops from granted to indeterminate and Desktop from
    // notApplicable to indeterminate, while the home folder is still probed and stays granted.
    const std::vector<S> unprobed = {S::granted,       S::granted,       S::indeterminate,
                                     S::indeterminate, S::indeterminate, S::granted};
    for (bool probe : {true, false}) {
        const auto resolved = inspector.resolveAll(probe);
        // Has to stop the test on a wrong size, since the loop indexes the expected lists by the
        // same position.
        ASSERT_EQ(resolved.size(), 6u);
        for (std::size_t index = 0; index < resolved.size(); ++index) {
            EXPECT_EQ(resolved[index].item, PermissionItem::makeAll()[index]);
            EXPECT_EQ(resolved[index].status, (probe ? probed : unprobed)[index])
                << rawValue(resolved[index].id()) << (probe ? " probed" : "");
        }
    }

    struct Notification {
        NotificationAuthorizationStatus authorization;
        S status;
    };
    // Provisional is missing here because the lists above already expect it to be granted.
    const Notification notificationCases[] = {
        {NotificationAuthorizationStatus::notDetermined, S::indeterminate},
        {NotificationAuthorizationStatus::denied, S::denied},
        {NotificationAuthorizationStatus::authorized, S::granted},
        {NotificationAuthorizationStatus::ephemeral, S::granted},
    };
    for (const Notification& c : notificationCases) {
        // The inspector holds the same object through its shared pointer, so the new status
        // reaches it without being assigned again.
        notifications->setStatus(c.authorization);
        EXPECT_EQ(inspector.status(PermissionID::notifications, false), c.status);
    }
    // Without a source of notification status the answer is open, not denied.
    inspector.notifications = nullptr;
    EXPECT_EQ(inspector.status(PermissionID::notifications, false), S::indeterminate);
}

// A German desktop names its folders in "user-dirs.dirs"; the English names do not exist there.
TEST(PermissionInspectorTest, TheDefaultInspectorProbesTheFoldersTheDesktopNames) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    tree.folder("home/Schreibtisch");
    tree.folder("home/Dokumente");
    tree.folder("home/Downloads");
    tree.fileWithContent("home/.config/user-dirs.dirs",
                         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // Both variables have to be in place before makeDefault, which settles the folder paths when
    // it is called.
    const test::ScopedEnvironment home("HOME", tree.path("home"));
    // With this variable unset, the folder names come from ~/.config below the fixture home and
    // not from the configuration of whoever runs the tests.
    const test::ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);

    const PermissionInspector inspector = PermissionInspector::makeDefault();

    EXPECT_EQ(inspector.desktopURL, tree.path("home/Schreibtisch"));
    EXPECT_EQ(inspector.documentsURL, tree.path("home/Dokumente"));
    EXPECT_EQ(inspector.downloadsURL, tree.path("home/Downloads"));  // no line for it: the English name
    // Checks the paths by use as well: each of the three folders exists in the fixture, so probing
    // must grant it.
    for (PermissionID id : {PermissionID::desktop, PermissionID::documents, PermissionID::downloads})
        EXPECT_EQ(inspector.status(id, true), PermissionStatus::granted) << rawValue(id);

    // The file in $XDG_CONFIG_HOME wins over the one in ~/.config.
    tree.fileWithContent("elsewhere/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    // "Bureau" is named in the file but never created, so the path is still taken from there and
    // the probe then reports notApplicable; falling back to "Schreibtisch" would give granted.
    const test::ScopedEnvironment moved("XDG_CONFIG_HOME", tree.path("elsewhere"));
    EXPECT_EQ(PermissionInspector::makeDefault().desktopURL, tree.path("home/Bureau"));
    EXPECT_EQ(PermissionInspector::makeDefault().status(PermissionID::desktop, true),
              PermissionStatus::notApplicable);
}

// Makes the first catalogue item depend on the last one. A sequential run would sit in the first
// check with notifications not yet started, and the wait would time out.
TEST(PermissionInspectorTest, ResolvesConcurrentlyInCatalogueOrder) {
    // Full Disk Access waits until notifications have answered: only concurrent checks let it see that,
    // and the answers still come back in catalogue order.
    std::mutex mutex;
    // Waiting on it releases the mutex, which lets the notifications check in while the Full Disk
    // Access check is still pending.
    std::condition_variable answered;
    bool notificationsDone = false;
    bool sawNotificationsFirst = false;
    const auto resolved =
        PermissionInspector::resolveConcurrently(PermissionItem::all(), [&](PermissionID id) {
            std::unique_lock lock(mutex);
            if (id == PermissionID::notifications) {
                // The flag remembers the answer, so the order of arrival does not matter: if
                // notifications finish before the wait begins, the predicate is already true and
                // the wait returns at once.
                notificationsDone = true;
                answered.notify_all();
                return PermissionStatus::denied;
            }
            if (id == PermissionID::fullDiskAccess) {
                // Bounded so that a sequential run fails instead of hanging.
                sawNotificationsFirst =
                    answered.wait_for(lock, std::chrono::seconds(30), [&] { return notificationsDone; });
                return PermissionStatus::notApplicable;
            }
            return PermissionStatus::granted;
        });
    // False when the 30 seconds ran out before notifications answered.
    EXPECT_TRUE(sawNotificationsFirst);
    ASSERT_EQ(resolved.size(), 6u);
    for (std::size_t index = 0; index < resolved.size(); ++index)
        EXPECT_EQ(resolved[index].id(), kAllPermissionIDs[index]);
    // The first and last items carry statuses no other item gets, so these two lines show that
    // each answer stayed with its own item although the last finished before the first.
    EXPECT_EQ(resolved.front().status, PermissionStatus::notApplicable);
    EXPECT_EQ(resolved.back().status, PermissionStatus::denied);
}

// Other code finds catalogue items by position, so the order of the items must match the list of
// identifiers exactly.
TEST(PermissionCatalogueTest, SixItemsInIdentifierOrderWithSettingsAddresses) {
    const auto& all = PermissionItem::all();
    ASSERT_EQ(all.size(), kAllPermissionIDs.size());
    for (std::size_t index = 0; index < all.size(); ++index) {
        EXPECT_EQ(all[index].id, kAllPermissionIDs[index]);
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(all[index].settingsURLString.rfind("x-apple.systempreferences:", 0), 0u);
        EXPECT_EQ(permissionIDFromRawValue(rawValue(all[index].id)), all[index].id);
    }
    // Raw values are matched exactly; this capitalised spelling is not one of them and gives no
    // identifier.
    EXPECT_EQ(permissionIDFromRawValue("FullDiskAccess"), std::nullopt);

    // Equality has to cover the explanatory text and the status as well as the identifier, or a
    // changed text or status would pass for the old one.
    PermissionItem changed = all[1];
    changed.degradation += ".";
    EXPECT_NE(changed, all[1]);
    EXPECT_NE((ResolvedPermission{all[1], PermissionStatus::granted}),
              (ResolvedPermission{all[1], PermissionStatus::denied}));
    EXPECT_EQ(localizedTitle(PermissionStatus::indeterminate), "Undetermined");
    EXPECT_EQ(localizedTitle(PermissionStatus::notApplicable), "Not Applicable");
}

// A check made after the interface language changed reads in the new language.
TEST(PermissionInspectorTest, EachCheckReadsTheCatalogueInTheLanguageOfTheMoment) {
    const TempDir resources;
    std::filesystem::create_directories(resources / "de.lproj");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(resources / "de.lproj/Access.json") << R"({"Full Disk Access": "Festplattenvollzugriff"})";
    setMainResourceDirectoryForTesting(resources.path());
    PermissionInspector inspector;
    applyLanguageBundle(AppLanguage::de);
    // Copies the title out before the language changes. The same inspector serves both checks, so
    // a title kept from the first would show up in the second.
    const std::string german = inspector.resolveAll(false).front().item.title;
    applyLanguageBundle(std::nullopt);
    const std::string english = inspector.resolveAll(false).front().item.title;
    // Puts the process-wide resource folder back before the expectations, so that later tests do
    // not look into this temporary one.
    setMainResourceDirectoryForTesting(std::nullopt);
    EXPECT_EQ(german, "Festplattenvollzugriff");
    EXPECT_EQ(english, "Full Disk Access");
}

}  // namespace
}  // namespace novra
