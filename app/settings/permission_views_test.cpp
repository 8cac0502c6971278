// The Permissions tab driven as a user would: the permission cards and folder cards, the permissions
// page's first check and recheck, the folder grants in the sandbox with the revoke confirmation, and the
// tab itself: diagnostics, the copied report, the way to the permissions page and back, and its
// pictures in three languages and two palettes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include "app/settings/capability_center_view.h"
#include "app/settings/permission_cards.h"
#include "app/settings/permission_center_view.h"
#include "app/settings/settings_root_view.h"
#include "app/settings/settings_test_fixture.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_label.h"
#include "tests/support/motion_probe.h"
#include "tests/support/pictures.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using test::processEventsUntil;

// Uses the enum's numeric value as an index, so the result is right only while makeAll() lists its
// items in the order of PermissionID. at() throws on an id past the end of the list.
ResolvedPermission resolved(PermissionID id, PermissionStatus status) {
    return {PermissionItem::makeAll().at(static_cast<std::size_t>(id)), status};
}

TEST(PermissionCardsTest, ACardOffersItsButtonsByStatusAndCallsBack) {
    struct Case {
        PermissionID id;
        PermissionStatus status;
        bool continues;
        bool opens;
    };
    // Each row pairs a status with the buttons it earns: denied gives the settings button alone,
    // indeterminate gives both, granted and notApplicable give neither.
    const std::vector<Case> cases = {{PermissionID::fullDiskAccess, PermissionStatus::denied, false, true},
                                     {PermissionID::downloads, PermissionStatus::indeterminate, true, true},
                                     {PermissionID::notifications, PermissionStatus::granted, false, false},
                                     {PermissionID::desktop, PermissionStatus::notApplicable, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.id)));
        // Counted afresh for each case. The row's callbacks hold these by reference, so they are
        // declared before it and go away after it.
        int opened = 0;
        int requested = 0;
        PermissionRow row(
            resolved(c.id, c.status), [&] { ++opened; }, [&] { ++requested; });
        EXPECT_EQ(row.objectName(), "permissions.card." + QString::fromUtf8(rawValue(c.id)));
        EXPECT_EQ(row.continueButton() != nullptr, c.continues);
        EXPECT_EQ(row.openSettingsButton() != nullptr, c.opens);
        // The box around the buttons exists for each status and is hidden when it has nothing to
        // offer. The row itself isn't shown here, so isVisible() would be false throughout;
        // isVisibleTo() asks whether the box would appear along with the row.
        const QWidget* actions =
            row.findChild<QWidget*>("permissions.action." + QString::fromUtf8(rawValue(c.id)));
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->isVisibleTo(&row), c.opens);
        // A missing button is skipped, which leaves its counter at 0. For downloads both are
        // pressed and each counter must read 1, so neither button may set off the other's
        // callback.
        if (row.continueButton()) row.continueButton()->click();
        if (row.openSettingsButton()) row.openSettingsButton()->click();
        EXPECT_EQ(requested, c.continues ? 1 : 0);
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        // The "If Denied" body is emphasised only while denied.
        EXPECT_EQ(row.degradationLabel()->look().tint.has_value(), c.status == PermissionStatus::denied);
        EXPECT_EQ(row.badge()->text(), QString::fromStdString(localizedTitle(c.status)));
    }
}

// One button serves both directions: isGranted decides whether a press calls the first callback
// (grant) or the second (revoke). Fields left out of the braces keep their defaults, which is how
// the bare card comes to have no path and no warning.
TEST(PermissionCardsTest, AFolderCardShowsItsStateWarningAndOneButton) {
    int grants = 0;
    int revokes = 0;
    GrantedFolderRow bare(
        {.title = "Home Folder", .statusText = "Not granted"}, [&] { ++grants; }, [&] { ++revokes; });
    EXPECT_EQ(bare.pathLabel(), nullptr);
    EXPECT_EQ(bare.warning(), nullptr);
    // The cast gives null unless the button is a GradientButtonStyle, so this pins the class of
    // the button a card offers before the grant.
    EXPECT_NE(qobject_cast<GradientButtonStyle*>(bare.button()), nullptr);
    bare.button()->click();
    EXPECT_EQ(grants, 1);

    GrantedFolderRow expired(
        {.title = "Home Folder", .statusText = "Expired", .showsWarning = true}, [] {}, [] {});
    ASSERT_NE(expired.warning(), nullptr);
    // The warning is a separate widget and leaves the pill's colour as it is for any ungranted
    // folder; the granted card below is the one that differs.
    EXPECT_EQ(expired.statusPill()->color(), bare.statusPill()->color());

    GrantedFolderRow granted(
        {.title = "Home Folder", .path = "/home/ada", .statusText = "Granted", .isGranted = true}, [] {},
        [&] { ++revokes; });
    ASSERT_NE(granted.pathLabel(), nullptr);
    EXPECT_EQ(granted.pathLabel()->wholeText(), "/home/ada");
    EXPECT_NE(granted.statusPill()->color(), bare.statusPill()->color());
    EXPECT_EQ(granted.button()->text(), "Revoke");
    // The visible text is the same on every granted card, so the accessible name adds the folder's
    // title to tell one from another.
    EXPECT_EQ(granted.button()->accessibleName(), "Revoke Home Folder");
    granted.button()->click();
    // The bare card shares this counter, so a total of 1 also shows that pressing its button did
    // not revoke.
    EXPECT_EQ(revokes, 1);
}

// A resolver that records whether each check opened the guarded folders and can be held.
struct CountingChecks {
    // Guards held and probes, which the check and the test both touch. A held check blocks its
    // thread, so the tests need resolve to run on a thread other than their own; otherwise they
    // could not reach the call that lets it go.
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    // One entry for each check, in the order they began: false when it was told to leave the
    // guarded folders closed, true when it was told to open them.
    std::vector<bool> probes;
    // Not covered by the mutex. It is filled by the request callback and read by the test right
    // after the key press, so both have to stay on the test's thread.
    std::vector<PermissionID> requests;

    // Returns a copy taken under the lock, so a caller can compare it at leisure while another
    // check adds an entry.
    std::vector<bool> seen() {
        std::lock_guard lock(mutex);
        return probes;
    }
    // Hold before starting the check that is to be caught: one already past its wait is not
    // stopped. Letting go wakes every check that is waiting.
    void setHeld(bool hold) {
        std::lock_guard lock(mutex);
        held = hold;
        released.notify_all();
    }
};

// Both callbacks keep a share of the checks, so a check still running on another thread has valid
// state even after the test has dropped its own pointer.
PermissionCenterViewModel::Services countingServices(const std::shared_ptr<CountingChecks>& checks) {
    return {
        .inspector = {},
        .resolve =
            [checks](const PermissionInspector&, bool probe) {
                // A unique_lock, because the wait has to give the mutex up while it blocks. That
                // is what lets seen() and setHeld() be called during a held check.
                std::unique_lock lock(checks->mutex);
                // Recorded before the wait, so a test can see that a check has begun while it is
                // still held.
                checks->probes.push_back(probe);
                // The condition is tested before sleeping and again after each wake, so a check
                // that is not held goes straight through and a stray wake-up doesn't release a
                // held one.
                checks->released.wait(lock, [&] { return !checks->held; });
                std::vector<ResolvedPermission> all;
                // The answer depends on the probe flag alone: every permission is indeterminate
                // without it and granted with it. The status on a card therefore tells which of
                // the two checks it came from.
                for (const PermissionItem& item : PermissionItem::makeAll())
                    all.push_back(
                        {item, probe ? PermissionStatus::granted : PermissionStatus::indeterminate});
                return all;
            },
        .makeInspector = [] { return PermissionInspector{}; },
        .request = [checks](PermissionID id, const PermissionInspector&) { checks->requests.push_back(id); },
        .openSettings = [](PermissionID, const PermissionInspector&) {}};
}

TEST(PermissionCardsTest, APathTooLongForItsPlaceIsCutInTheMiddleAndReadWhole) {
    const QString path = "/home/someone/a/rather/deep/folder/with/many/levels/Applications";
    MiddleElidedLabel label(path, {.style = TextStyle::caption});
    label.show();
    // What is drawn, without the invisible mark that keeps a path left to right in any layout.
    const auto drawn = [&] { return label.text().remove(QChar(0x200E)); };
    // At its hinted width the label must draw the path uncut; at half that width, below, it has to
    // shorten it.
    label.resize(label.sizeHint());
    EXPECT_EQ(drawn(), path);
    label.resize(label.sizeHint().width() / 2, label.sizeHint().height());
    const QString shown = drawn();
    ASSERT_NE(shown.toStdString(), path.toStdString());
    // Both ends stay: where it starts and which folder it is.
    EXPECT_TRUE(shown.startsWith("/home/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Applications")) << shown.toStdString();
    // U+2026, the single ellipsis character, stands for the part that was cut.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(label.wholeText(), path);
    // A screen reader is given the full path even while the drawn text is shortened.
    EXPECT_EQ(test::spokenName(&label), path);
}

class PermissionCenterViewTest : public test::SettingsFixture {};

TEST_F(PermissionCenterViewTest, TheFirstShowingLeavesTheGuardedFoldersAloneAndRecheckOpensThem) {
    auto checks = std::make_shared<CountingChecks>();
    // Held before the view is shown, so the first check can't finish before the loading row and
    // the disabled button have been looked at.
    checks->setHeld(true);
    PermissionCenterView view(context->homeAccess, context->applicationsAccess, countingServices(checks));
    EXPECT_EQ(view.homeRow(), nullptr);  // not sandboxed: no granted folders
    view.resize(800, 600);
    view.show();
    // A count of 1 means the check has begun and is now blocked in its wait, so the loading state
    // asserted next can't change underneath.
    ASSERT_TRUE(processEventsUntil([&] { return checks->seen().size() == 1; }));
    EXPECT_TRUE(view.showsLoadingRow());
    EXPECT_FALSE(view.recheckButton()->isEnabled());
    checks->setHeld(false);
    ASSERT_TRUE(processEventsUntil([&] { return view.permissionRows().size() == 6; }));
    EXPECT_FALSE(view.showsLoadingRow());
    EXPECT_EQ(checks->seen(), std::vector<bool>{false});
    // Position 2 is Downloads. It reads indeterminate because the first check passed false for the
    // probe.
    EXPECT_EQ(view.permissionRows().at(2)->badge()->status(), PermissionStatus::indeterminate);
    // Showing the page again starts nothing.
    view.hide();
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(checks->seen().size(), 1u);

    ASSERT_TRUE(view.recheckButton()->isEnabled());
    view.recheckButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isChecking(); }));
    EXPECT_EQ(checks->seen(), (std::vector<bool>{false, true}));
    // The cards are waited for separately, since the model may have finished before the view has
    // rebuilt them. Granted can only come from the check that opened the folders.
    ASSERT_TRUE(processEventsUntil([&] {
        return view.permissionRows().size() == 6 &&
               view.permissionRows().at(2)->badge()->status() == PermissionStatus::granted;
    }));
}

TEST_F(PermissionCenterViewTest, InTheSandboxFoldersAreGrantedAndRevokedOnlyAfterConfirming) {
    // A store of its own keeps these grants apart from the fixture's. The store, the services and
    // both grants are declared before the view, so they are still there when the view is
    // destroyed.
    MemoryPreferenceStore sandboxDefaults;
    FolderGrantServices services{sandboxDefaults, picker, scope, /*sandboxed=*/true};
    SandboxHomeAccess homeGrant(services, [this] { return home; });
    SandboxApplicationsAccess applications(services, folder / "Applications");
    // The folder really exists, so when it is picked below it is turned down for being the wrong
    // one and not for being absent.
    std::filesystem::create_directories(home + "/Documents");
    PermissionCenterView view(homeGrant, applications, countingServices(std::make_shared<CountingChecks>()));
    view.show();
    ASSERT_NE(view.homeRow(), nullptr);
    EXPECT_EQ(view.homeRow()->statusPill()->text(), "Not granted");

    picker.add(home + "/Documents");  // not the folder asked for
    view.homeRow()->button()->click();
    // homeRow() is asked for anew at each step and not kept in a variable, because the folder
    // cards can be rebuilt when a grant changes and an old pointer would then be stale.
    ASSERT_TRUE(processEventsUntil([&] { return view.homeRow()->warning() != nullptr; }));
    EXPECT_EQ(view.homeRow()->statusPill()->text(), "Not granted");

    picker.add(home);
    view.homeRow()->button()->click();
    ASSERT_TRUE(processEventsUntil([&] { return view.homeRow()->statusPill()->text() == "Granted"; }));
    // A successful grant also clears the warning left by the wrong choice.
    EXPECT_EQ(view.homeRow()->warning(), nullptr);
    ASSERT_NE(view.homeRow()->pathLabel(), nullptr);
    EXPECT_EQ(view.homeRow()->pathLabel()->wholeText().toStdString(), home);

    // Cancelled: still granted, nothing pending.
    view.homeRow()->button()->click();
    // On a granted folder the same button starts the revoke, but the press does no more than
    // record the target and put up the sheet.
    EXPECT_EQ(view.revokeTarget(), PermissionCenterView::RevokeTarget::home);
    ASSERT_NE(view.revokeConfirmation().sheet(), nullptr);
    view.revokeConfirmation().sheet()->cancelButton()->click();
    EXPECT_EQ(view.revokeTarget(), std::nullopt);
    EXPECT_EQ(homeGrant.state(), FolderGrantState::granted);

    view.homeRow()->button()->click();
    DestructiveConfirmationSheet* sheet = view.revokeConfirmation().sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QPushButton*>("permissions.revokeConfirm"), sheet->confirmButton());
    sheet->confirmButton()->click();
    // The grant is gone as soon as the confirm button is pressed, so it is read without waiting.
    // The card follows once events have been processed, hence the wait on the next line.
    EXPECT_EQ(homeGrant.state(), FolderGrantState::needsGrant);
    ASSERT_TRUE(processEventsUntil([&] { return view.homeRow()->statusPill()->text() == "Not granted"; }));
    EXPECT_EQ(view.revokeTarget(), std::nullopt);
}

TEST_F(PermissionCenterViewTest, ContinueByKeyboardKeepsTheFocusOnItsCardAndTheStatusChangeMoves) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        // Set before the view is built, so that everything the view does in this pass sees the
        // same motion setting.
        test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        auto checks = std::make_shared<CountingChecks>();
        PermissionCenterView view(context->homeAccess, context->applicationsAccess, countingServices(checks));
        view.resize(800, 900);
        view.show();
        // Keyboard focus belongs to the active window, so without this focusWidget() could not
        // report the button or the card.
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        ASSERT_TRUE(processEventsUntil([&] { return view.permissionRows().size() == 6; }));
        // A QPointer turns null if the card is deleted. Had the recheck replaced the card, the
        // comparison further down would fail cleanly instead of comparing a dangling address.
        const QPointer<PermissionRow> downloads = view.permissionRows().at(2);
        ASSERT_NE(downloads->continueButton(), nullptr);  // undetermined after the first check
        downloads->continueButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(downloads->continueButton(), Qt::Key_Space);
        // Space must act as one press: exactly one request, and for this card's permission.
        EXPECT_EQ(checks->requests, std::vector<PermissionID>{PermissionID::downloads});

        // The recheck that follows the request finds it granted: the same card shows it in place, and as
        // its buttons went away the card itself holds the focus.
        ASSERT_TRUE(processEventsUntil([&] {
            return view.permissionRows().size() == 6 &&
                   view.permissionRows().at(2)->badge()->status() == PermissionStatus::granted;
        }));
        ASSERT_EQ(view.permissionRows().at(2), downloads.data());
        EXPECT_EQ(downloads->continueButton(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), downloads);
        EXPECT_EQ(test::spokenName(downloads), "Downloads, Granted");
        // Asked right after the new status appears, while a move would still be under way. With
        // reduced motion the status has to change without one.
        EXPECT_EQ(test::drawsAMove(view), !reduce);
        if (!reduce) {
            const QString frames = QString::fromStdString(test::screenshotFolder() + "/motion/permissions");
            EXPECT_GT(test::recordFrames(view, frames, "card-status"), 0);
        }
    }
}

TEST_F(PermissionCenterViewTest, WhileCheckingTheSpinnerTurnsInsideTheRecheckButton) {
    auto checks = std::make_shared<CountingChecks>();
    PermissionCenterView view(context->homeAccess, context->applicationsAccess, countingServices(checks));
    view.resize(800, 600);
    view.show();
    // The first check is let through before anything is held, so the hold below catches the
    // recheck alone.
    ASSERT_TRUE(processEventsUntil([&] { return view.permissionRows().size() == 6; }));
    ASSERT_EQ(view.recheckSpinner()->parentWidget(), view.recheckButton());
    EXPECT_FALSE(view.recheckSpinner()->isVisibleTo(&view));
    EXPECT_EQ(test::spokenName(view.recheckButton()), "Recheck");

    checks->setHeld(true);
    view.recheckButton()->click();
    // Two entries: the first check and the recheck, which is now blocked with the spinner turning.
    ASSERT_TRUE(processEventsUntil([&] { return checks->seen().size() == 2; }));
    EXPECT_TRUE(view.recheckSpinner()->isVisibleTo(&view));
    // The spinner is a child of the button, so its geometry is already in the button's coordinates
    // and can be compared with rect() directly.
    EXPECT_TRUE(view.recheckButton()->rect().contains(view.recheckSpinner()->geometry()));
    EXPECT_TRUE(view.recheckButton()->text().isEmpty());
    // The spinner takes the place of the button's text, so the accessible name has to carry the
    // words for a screen reader.
    EXPECT_EQ(test::spokenName(view.recheckButton()), "Checking…");
    EXPECT_TRUE(view.grab().save(test::screenshotPath("permissions-center-checking")));
    EXPECT_FALSE(view.recheckButton()->isEnabled());
    // Needed to end the check as well as to see the button come back: a held check waits until
    // someone lets it go.
    checks->setHeld(false);
    ASSERT_TRUE(processEventsUntil([&] { return view.recheckButton()->isEnabled(); }));
    EXPECT_FALSE(view.recheckSpinner()->isVisibleTo(&view));
    EXPECT_EQ(view.recheckButton()->text(), "Recheck");
}

class CapabilityTabTest : public test::SettingsFixture {
protected:
    // Starts from the real services and swaps two parts: the permission checks, so that the page
    // reached from the tab reports to checks, and the announcer, so that spoken messages can be
    // read back. The view gets a pointer to a fixture member, which outlives the views local to
    // each test.
    CapabilityCenterView::Services services() {
        CapabilityCenterView::Services services = CapabilityCenterView::standardServices(*context);
        services.permissions = [this] { return countingServices(checks); };
        services.announcer = &announcer;
        return services;
    }
    std::shared_ptr<CountingChecks> checks = std::make_shared<CountingChecks>();
    RecordingAnnouncer announcer;
};

TEST_F(CapabilityTabTest, DiagnosticsRunCopyTheReportAndTheDetailsOpenTheCheckedPage) {
    CapabilityCenterView view(*context, services());
    view.resize(900, 600);
    view.show();
    EXPECT_FALSE(view.findChild<QWidget*>("capabilities.access.fullDisk.revoke")->isVisibleTo(&view));
    ASSERT_TRUE(view.findChild<QWidget*>("capabilities.access.home.revoke")->isVisibleTo(&view));
    QPushButton* copy = view.findChild<QPushButton*>("capabilities.copyReport");
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isVisibleTo(&view));

    view.runButton()->click();
    EXPECT_FALSE(view.runButton()->isEnabled());
    // The button is disabled for the length of the run, so its return marks the end of the
    // diagnostics.
    ASSERT_TRUE(processEventsUntil([&] { return view.runButton()->isEnabled(); }));
    ASSERT_TRUE(copy->isVisibleTo(&view));
    // The clipboard belongs to the whole process, so a known text is put there first; the report
    // can then only have come from this press.
    QGuiApplication::clipboard()->setText("stale");
    copy->click();
    EXPECT_TRUE(
        QGuiApplication::clipboard()->text().startsWith("Novra — capability probe\nsandboxed: false\n\n["))
        << QGuiApplication::clipboard()->text().toStdString();
    // Compares the whole list, so it also shows that running the diagnostics announced nothing by
    // itself.
    EXPECT_EQ(announcer.announcements, QStringList{"Report copied"});

    auto* command = view.findChild<QPushButton*>("capabilities.copyCommand.guided.dns");
    ASSERT_NE(command, nullptr);
    command->click();
    // The mark appears on the row whose command was copied and not on its neighbour.
    EXPECT_TRUE(view.findChild<QWidget*>("capabilities.copied.guided.dns")->isVisibleTo(&view));
    EXPECT_FALSE(view.findChild<QWidget*>("capabilities.copied.guided.spotlight")->isVisibleTo(&view));
    EXPECT_EQ(announcer.announcements.back(), "Command copied");

    // The rows' "Revoke" and "Copy command" buttons are each named with what they act on.
    const std::pair<QString, QString> kinds[] = {{"Revoke", "Revoke "},
                                                 {"Copy command", "Copy command for "}};
    for (const auto& [text, prefix] : kinds) {
        // A set keeps each name once, so its size matches the count only if no two buttons share a
        // name: two "Revoke Home Folder" buttons would give 2 buttons but 1 name.
        std::set<QString> names;
        int buttons = 0;
        // findChildren also returns hidden buttons, so a "Revoke" that isn't offered at the moment
        // still needs a proper name.
        for (auto* button : view.findChildren<QPushButton*>()) {
            if (button->text() != text) continue;
            ++buttons;
            EXPECT_TRUE(button->accessibleName().startsWith(prefix) &&
                        button->accessibleName().size() > prefix.size())
                << button->objectName().toStdString() << ": " << button->accessibleName().toStdString();
            names.insert(button->accessibleName());
        }
        // Without a minimum, a changed button text would match nothing and the comparison of 0
        // with 0 would pass.
        EXPECT_GE(buttons, 2) << text.toStdString();
        EXPECT_EQ(names.size(), std::size_t(buttons)) << text.toStdString();
    }

    view.findChild<QPushButton*>("capabilities.details")->click();
    ASSERT_TRUE(view.showsPermissionCenter());
    ASSERT_TRUE(processEventsUntil([&] { return view.permissionCenter()->permissionRows().size() == 6; }));
    view.permissionCenter()->findChild<QPushButton*>("permissions.recheck")->click();
    ASSERT_TRUE(processEventsUntil([&] { return checks->seen().size() == 2; }));
    EXPECT_EQ(checks->seen(), (std::vector<bool>{false, true}));
    view.findChild<QPushButton*>("permissions.back")->click();
    EXPECT_FALSE(view.showsPermissionCenter());
}

TEST_F(CapabilityTabTest, RevokeByKeyboardOnTheHomeFolderSaysWhyNothingChangedAndKeepsTheFocus) {
    CapabilityCenterView view(*context, services());
    view.resize(900, 600);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Kept so that the same lookup after the press can prove the button was not replaced, which
    // would have lost the focus.
    auto* revoke = view.findChild<QPushButton*>("capabilities.access.home.revoke");
    auto* note = view.findChild<QWidget*>("capabilities.access.home.note");
    ASSERT_NE(revoke, nullptr);
    ASSERT_NE(note, nullptr);
    // The note exists from the start and is hidden; the press has only to reveal it.
    EXPECT_FALSE(note->isVisibleTo(&view));
    revoke->setFocus(Qt::TabFocusReason);
    QTest::keyClick(revoke, Qt::Key_Space);
    // Processed twice, so that work queued by the first round gets its turn in the second.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // Outside a sandbox the folder stays readable: the row says so, aloud too, and the focus stays put.
    EXPECT_EQ(view.findChild<QPushButton*>("capabilities.access.home.revoke"), revoke);
    EXPECT_TRUE(note->isVisibleTo(&view));
    EXPECT_EQ(announcer.announcements.back(),
              "Nothing to revoke: Novra reads this folder with your own account's rights.");
    EXPECT_EQ(QApplication::focusWidget(), revoke);
}

TEST_F(CapabilityTabTest, OpenSettingsSaysWhereToLookAndOnlyWhereThereIsAPlace) {
    CapabilityCenterView view(*context, services());
    view.resize(900, 600);
    view.show();
    auto* open = view.findChild<QPushButton*>("capabilities.openSettings.guided.dns");
    ASSERT_NE(open, nullptr);
    // A row with no settings page to point to has no button at all, not a hidden or disabled one.
    EXPECT_EQ(view.findChild<QPushButton*>("capabilities.openSettings.guided.spotlight"), nullptr);
    auto* guide = view.findChild<QWidget*>("capabilities.guide.guided.dns");
    ASSERT_NE(guide, nullptr);
    EXPECT_FALSE(guide->isVisibleTo(&view));
    open->click();
    EXPECT_TRUE(guide->isVisibleTo(&view));
    EXPECT_EQ(announcer.announcements.back(), "Open your desktop's Settings and look under Network.");
}

TEST_F(CapabilityTabTest, NewProbeResultsArriveAlongTheListSpringButNotWithReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        CapabilityCenterView view(*context, services());
        view.resize(900, 600);
        view.show();
        // Waits for exposure and not activation: this test needs the window drawn but uses no
        // keyboard focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QWidget* results = view.findChild<QWidget*>("capabilities.results");
        view.runButton()->click();
        ASSERT_TRUE(processEventsUntil([&] { return results->isVisibleTo(&view); }));
        // Checked as soon as the results become visible, before the spring has had time to settle.
        EXPECT_EQ(test::drawsAMove(view), !reduce);
        if (!reduce) {
            const QString frames = QString::fromStdString(test::screenshotFolder() + "/motion/permissions");
            EXPECT_GT(test::recordFrames(view, frames, "diagnostics-results"), 0);
        }
    }
}

TEST_F(CapabilityTabTest, AfterASwitchToGermanTheRebuiltTabReadsGerman) {
    // Chosen before the view is built, since the texts are looked up during construction.
    context->localization.setLanguageOverride(AppLanguage::de);
    CapabilityCenterView view(*context, services());
    view.show();
    QStringList texts;
    for (TextLabel* label : view.findChildren<TextLabel*>()) texts << label->fullText();
    EXPECT_TRUE(texts.contains("DNS-Cache leeren")) << texts.join(" | ").toStdString();
    view.findChild<QPushButton*>("capabilities.details")->click();
    ASSERT_TRUE(processEventsUntil([&] { return view.permissionCenter()->permissionRows().size() == 6; }));
    EXPECT_EQ(view.permissionCenter()->recheckButton()->text(), "Erneut prüfen");
    PermissionRow* downloads = view.permissionCenter()->permissionRows().at(2);
    EXPECT_EQ(downloads->badge()->text(),
              QString::fromStdString(localizedTitle(PermissionStatus::indeterminate)));
    // The comparison above would also hold if both sides were still English; this one rules that
    // out.
    EXPECT_NE(downloads->badge()->text(), "Undetermined");
}

// The tab as it opens in the settings window, then its permissions page, at two sizes, in English,
// German and Arabic, light and under a dark desktop palette.
using Picture = std::tuple<QSize, const char*, bool>;

class CapabilityTabPicturesTest : public test::SettingsFixture,
                                  public ::testing::WithParamInterface<Picture> {};

TEST_P(CapabilityTabPicturesTest, BothPagesShowWhole) {
    const auto& [size, language, dark] = GetParam();
    // The palette is shared by the whole application, so it is kept here and put back at the end
    // for the tests that follow.
    const QPalette original = QApplication::palette();
    auto following = Palette::followDesktop();
    if (dark) QApplication::setPalette(test::darkDesktopPalette());
    context->localization.setLanguageOverride(appLanguageFromRaw(language));
    {
        // The window has a scope of its own, so it is destroyed before the palette is put back.
        WindowBackground window;
        window.setLayoutDirection(std::string(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Made without a parent; adding it to the layout hands it to the window, which deletes it.
        auto* root = new SettingsRootView(*context);
        layout->addWidget(root);
        window.resize(size);
        window.show();
        root->tabs()->setCurrentIndex(SettingsRootView::permissions);
        auto* tab = qobject_cast<CapabilityCenterView*>(root->tabs()->currentWidget());
        ASSERT_NE(tab, nullptr);
        tab->runButton()->click();
        ASSERT_TRUE(processEventsUntil([&] { return tab->runButton()->isEnabled(); }));
        // The answers a press gives, so they are seen too: where the settings are, and why a readable
        // folder has nothing to revoke.
        tab->findChild<QPushButton*>("capabilities.openSettings.guided.dns")->click();
        tab->findChild<QPushButton*>("capabilities.access.home.revoke")->click();
        QApplication::processEvents();
        // Gives each combination its own picture files, for example "900x600-ar-dark" or
        // "1440x900-en".
        const std::string suffix = std::to_string(size.width()) + "x" + std::to_string(size.height()) + "-" +
                                   language + (dark ? "-dark" : "");
        test::renderScreenshot(window, "permissions-capabilities-" + suffix);
        // The whole scrolling page as well, so what lies below the window's edge is seen too.
        auto* capabilities = tab->findChild<QScrollArea*>("capabilities.page");
        ASSERT_NE(capabilities, nullptr);
        // The page is as tall as its content needs at its width: nothing squeezed.
        EXPECT_GE(capabilities->widget()->height(),
                  capabilities->widget()->heightForWidth(capabilities->widget()->width()));
        EXPECT_TRUE(capabilities->widget()->grab().save(
            test::screenshotPath("permissions-capabilities-whole-" + suffix)));
        tab->findChild<QPushButton*>("capabilities.details")->click();
        // The page may not exist yet on the first look, so the pointer is tested before the model
        // is asked.
        ASSERT_TRUE(processEventsUntil(
            [&] { return tab->permissionCenter() && tab->permissionCenter()->model().hasCheckedOnce(); }));
        // The model can be done before the cards are in place; this round lets the waiting rebuild
        // run before the picture is taken.
        QApplication::processEvents();
        test::renderScreenshot(window, "permissions-center-" + suffix);
        QWidget* centerPage = tab->permissionCenter()->widget();
        EXPECT_GE(centerPage->height(), centerPage->heightForWidth(centerPage->width()));
        EXPECT_TRUE(tab->permissionCenter()->widget()->grab().save(
            test::screenshotPath("permissions-center-whole-" + suffix)));
        // A layout whose content needs more room can push a window larger, so an unchanged size
        // shows that both pages fit the one asked for.
        EXPECT_EQ(window.size(), size);
    }
    following.reset();
    QApplication::setPalette(original);
}

// Two sizes, three languages and two palettes make 12 tests.
INSTANTIATE_TEST_SUITE_P(SizesLanguagesAndPalettes, CapabilityTabPicturesTest,
                         ::testing::Combine(::testing::Values(QSize(900, 600), QSize(1440, 900)),
                                            ::testing::Values("en", "de", "ar"), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Picture>& info) {
                             const QSize size = std::get<0>(info.param);
                             // Joined with underscores, as in "900x600_de_dark", because test
                             // names may not hold the hyphens used in the picture files.
                             return std::to_string(size.width()) + "x" + std::to_string(size.height()) + "_" +
                                    std::get<1>(info.param) + (std::get<2>(info.param) ? "_dark" : "");
                         });

}  // namespace
}  // namespace novra
