/*
 * Runs grant requests against fakes and compares both the outcome and the exact list of calls made
 * to the settings opener, so an unwanted opening fails a test as much as a missing one. Folder
 * requests use real fixtures and run as an unprivileged user, because a closed folder would not
 * refuse root. Notification requests script the current status and the user's answer instead.
 */
#include "app/access/permissions/permission_requester.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Outcome = PermissionRequester::Outcome;
using Call = RecordingSettingsOpener::Call;
using Kind = SettingsDestination::Kind;

// Uses the identifier's number as the position in the catalogue, which holds only while the items
// stand in the order of the enumerators, counted from zero.
std::string addressOf(PermissionID id) {
    return PermissionItem::all()[static_cast<std::size_t>(id)].settingsURLString;
}

// Covers the three ways a folder request can end, as well as Full Disk Access: an open folder is
// granted, a closed one leads to the settings, and a file or an absent folder is notApplicable.
TEST(PermissionRequesterTest, ProbesOrSendsTheUserToTheSettings) {
    test::TempDir dir;
    dir.allowOthers();
    test::FixtureTree tree(dir.path());
    tree.folder("home/Downloads");
    // Closed to anyone but its owner, so the probe is refused and the request has to go on to the
    // settings.
    tree.folder("home/Desktop", 0700);
    tree.fileWithContent("home/Documents", "a file, not a folder");
    PermissionInspector inspector;
    inspector.homeURL = tree.path("home");
    inspector.downloadsURL = tree.path("home/Downloads");
    inspector.desktopURL = tree.path("home/Desktop");
    inspector.documentsURL = tree.path("home/Documents");

    // `withoutFolder` clears the Downloads path for that row. An empty `calls` demands that the
    // opener was not touched.
    struct Case {
        PermissionID id;
        bool withoutFolder;
        Outcome outcome;
        std::vector<Call> calls;
    };
    const Case cases[] = {
        // Full Disk Access is never probed: the settings open and the application is shown.
        {PermissionID::fullDiskAccess,
         false,
         Outcome::openedSettings,
         {{addressOf(PermissionID::fullDiskAccess), {}, false}, {{}, {}, true}}},
        {PermissionID::homeFolder, false, Outcome::granted, {}},
        {PermissionID::downloads, false, Outcome::granted, {}},
        {PermissionID::desktop,
         false,
         Outcome::openedSettings,
         {{addressOf(PermissionID::desktop), {Kind::folder, tree.path("home/Desktop")}, false}}},
        {PermissionID::documents, false, Outcome::notApplicable, {}},
        {PermissionID::downloads, true, Outcome::notApplicable, {}},
    };
    // As `nobody`, whom the closed Desktop folder keeps out.
    test::runAsNobody([&] {
        for (const Case& c : cases) {
            // Fresh fakes for each row, since the opener gathers its calls and would carry them
            // over into the next comparison.
            FakeNotificationAuthorization notifications;
            RecordingSettingsOpener opener;
            PermissionRequester requester(notifications, opener);
            // A copy, so that clearing the path for one row leaves the inspector of the others
            // intact.
            PermissionInspector used = inspector;
            if (c.withoutFolder) used.downloadsURL.reset();
            EXPECT_EQ(requester.request(c.id, used), c.outcome) << rawValue(c.id);
            EXPECT_EQ(opener.calls(), c.calls) << rawValue(c.id);
        }
    });
}

// On a German desktop the grant probes, and sends the user to, the folders the desktop names.
TEST(PermissionRequesterTest, GrantsTheFoldersTheDesktopNames) {
    test::TempDir dir;
    dir.allowOthers();
    test::FixtureTree tree(dir.path());
    tree.folder("home/Schreibtisch");
    // Closed to the other user, which forces the second request below past the probe and on to the
    // settings.
    tree.folder("home/Dokumente", 0700);
    tree.fileWithContent("home/.config/user-dirs.dirs",
                         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The folder names are read as the other user as well; if that user could not open this file,
    // the German names would not be found.
    test::setPermissions(tree.path("home/.config/user-dirs.dirs"), 0644);
    const test::ScopedEnvironment home("HOME", tree.path("home"));
    const test::ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);

    test::runAsNobody([&] {
        FakeNotificationAuthorization notifications;
        RecordingSettingsOpener opener;
        PermissionRequester requester(notifications, opener);
        const PermissionInspector inspector = PermissionInspector::makeDefault();
        // Leaves no call behind, so the single call expected below belongs to the Documents
        // request alone.
        EXPECT_EQ(requester.request(PermissionID::desktop, inspector), Outcome::granted);
        EXPECT_EQ(requester.request(PermissionID::documents, inspector), Outcome::openedSettings);
        EXPECT_EQ(opener.calls(), (std::vector<Call>{{addressOf(PermissionID::documents),
                                                      {Kind::folder, tree.path("home/Dokumente")},
                                                      false}}));
    });
}

// The prompt may appear only in the undecided state; each row therefore counts the requests
// besides checking the outcome.
TEST(PermissionRequesterTest, AsksForNotificationsOnlyWhileUndecided) {
    struct Case {
        NotificationAuthorizationStatus status;
        bool answer;
        Outcome outcome;
        int requests;
        bool openedSettings;
    };
    // In the decided rows the scripted answer contradicts the expected outcome, so using it by
    // mistake would show: a denied status with a willing answer must still open the settings, and
    // an authorized one with an unwilling answer must stay granted.
    const Case cases[] = {
        {NotificationAuthorizationStatus::notDetermined, true, Outcome::granted, 1, false},
        {NotificationAuthorizationStatus::notDetermined, false, Outcome::denied, 1, false},
        {NotificationAuthorizationStatus::denied, true, Outcome::openedSettings, 0, true},
        {NotificationAuthorizationStatus::authorized, false, Outcome::granted, 0, false},
        {NotificationAuthorizationStatus::provisional, false, Outcome::granted, 0, false},
    };
    for (const Case& c : cases) {
        FakeNotificationAuthorization notifications(c.status, c.answer);
        RecordingSettingsOpener opener;
        PermissionRequester requester(notifications, opener);
        // An empty inspector is enough, since the status comes from the requester's own source and
        // the settings destination for notifications needs no folder.
        EXPECT_EQ(requester.request(PermissionID::notifications, PermissionInspector{}), c.outcome);
        EXPECT_EQ(notifications.requestCount(), c.requests);
        const std::vector<Call> expected = c.openedSettings
                                               ? std::vector<Call>{{addressOf(PermissionID::notifications),
                                                                    {Kind::notificationSettings, {}},
                                                                    false}}
                                               : std::vector<Call>{};
        EXPECT_EQ(opener.calls(), expected);
    }
}

// The refusals fail at different steps: no colon in "" and "no scheme", an empty scheme in
// ":nothing", a leading digit in "1x:y", a space inside the scheme in "a b:c", and a space after
// it in "x:with space".
TEST(PermissionRequesterTest, RecognisesURLText) {
    EXPECT_TRUE(isURLText("x-apple.systempreferences:com.apple.preference.notifications"));
    EXPECT_TRUE(isURLText("file:///home"));
    EXPECT_FALSE(isURLText(""));
    EXPECT_FALSE(isURLText(":nothing"));
    EXPECT_FALSE(isURLText("no scheme"));
    EXPECT_FALSE(isURLText("1x:y"));
    EXPECT_FALSE(isURLText("a b:c"));
    EXPECT_FALSE(isURLText("x:with space"));
}

}  // namespace
}  // namespace novra
