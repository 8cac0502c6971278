/*
 * Drives the capability view model against access objects laid over a temporary directory tree,
 * with the probe, the clipboard and the address opener replaced by fakes. `AccessFixture` is the
 * machine, `fakeServices` writes what the model copies and opens into a `Recorded`, and
 * `makeModel` joins them; the model refers to both, so tests declare them before it. Rows are
 * compared by position, spoken texts are read through a signal spy, and the probe's report is
 * awaited by turning the event loop, since it is worked out on a pool thread. The last two tests
 * need no model and check the button and label tables of the permission presentation.
 */
#include "app/settings/model/capability_center_view_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/core/language/localized.h"
#include "app/settings/model/permission_presentation.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "platform/access/notification_authorization.h"
#include "platform/access/settings_opener.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Control = CapabilityCenterViewModel::Control;

// The application's access objects over a temporary machine: a home, an Applications folder, a
// Homebrew folder and a mount folder, a scripted folder panel, and Full Disk Access guarded or not.
struct AccessFixture {
    // The member initialisers below run before this body, so the access objects are built while
    // the folders do not exist yet. The folders are there by the time a test makes a model, which
    // is when the Homebrew folder is looked for.
    explicit AccessFixture(bool sandboxed, PermissionStatus fullDisk = PermissionStatus::granted)
        : services{defaults, picker, scope, sandboxed}, fullDiskAnswer(fullDisk) {
        // `Cellar` inside `brew` is what makes the folder count as an installed Homebrew.
        for (const char* folder : {"home", "Applications", "brew/Cellar", "media"})
            std::filesystem::create_directories(root / folder);
    }

    std::string at(const char* path) const { return root / path; }

    // The order of the members matters: `at()` needs `root`, and each access object is built from
    // members declared above it. Destruction runs the other way, so the temporary tree goes last.
    test::TempDir root;
    MemoryPreferenceStore defaults;
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    FolderGrantServices services;
    // Read at each call of the broker's inspector factory below, so it must be initialised before
    // `broker`.
    PermissionStatus fullDiskAnswer;
    SandboxHomeAccess home{services, [this] { return at("home"); }};
    SandboxApplicationsAccess applications{services, at("Applications")};
    GrantedRootStore roots{services, GrantedRootStore::Folders{.applications = at("Applications"),
                                                               .homebrew = [this] { return at("brew"); },
                                                               .volumeRoots = {at("media")}}};
    CapabilityBroker broker{home, applications, roots, [this] {
                                PermissionInspector inspector;
                                // Any status but `granted` counts as guarded, so `denied` and
                                // `indeterminate` set up the same machine.
                                inspector.fullDiskAccessGuarded = fullDiskAnswer != PermissionStatus::granted;
                                return inspector;
                            }};
    FakeNotificationAuthorization notifications;
    RecordingSettingsOpener opener;
    PermissionRequester requester{notifications, opener};
};

// What the model handed to its services, in call order. The fake services hold a reference to it,
// so it must outlive the model.
struct Recorded {
    QStringList copied;
    std::vector<std::string> opened;
};

// Without a `probe` of its own, a test gets a fixed report with one outcome of each kind. The
// count text for it is "1 working · 1 blocked": the battery line, which is not applicable, enters
// neither number.
CapabilityCenterViewModel::Services fakeServices(Recorded& recorded,
                                                 std::function<CapabilityProbe::Report()> probe = {}) {
    if (!probe) {
        probe = [] {
            return CapabilityProbe::Report{
                {{"memory", "Memory", "/proc/meminfo", CapabilityProbe::Outcome::works, "total 1 MB"},
                 {"swap", "Swap", "/proc/swaps", CapabilityProbe::Outcome::blocked, std::nullopt},
                 {"battery", "Battery", "/sys", CapabilityProbe::Outcome::notApplicable, std::nullopt}},
                false};
        };
    }
    // `pool` is left null, so the probe runs on the shared pool.
    return {.probe = std::move(probe),
            .copyText = [&recorded](const QString& text) { recorded.copied << text; },
            .openAddress = [&recorded](const std::string& address) { recorded.opened.push_back(address); }};
}

// A QObject can be neither copied nor moved. Returning the temporary directly builds the model in
// the caller's variable, so this must stay a single return of an unnamed object.
CapabilityCenterViewModel makeModel(AccessFixture& access, Recorded& recorded,
                                    std::function<CapabilityProbe::Report()> probe = {}) {
    return CapabilityCenterViewModel(
        {access.home, access.applications, access.roots, access.broker, access.requester},
        fakeServices(recorded, std::move(probe)));
}

// Carries no capability: an expectation belongs to the row at the same index, in the order of
// `rowCapabilities()`.
struct RowExpectation {
    bool hasAccess;
    bool offersRevoke;
    Control control;
};

void expectRows(const CapabilityCenterViewModel& model, const std::vector<RowExpectation>& expected) {
    const auto rows = model.accessRows();
    // Ends only this helper when the sizes differ, which keeps the loop from indexing past
    // `expected`; the calling test goes on.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Adds the row index to a failure message, which would otherwise not tell the rows apart.
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].hasAccess, expected[i].hasAccess);
        EXPECT_EQ(rows[i].offersRevoke, expected[i].offersRevoke);
        EXPECT_EQ(rows[i].control, expected[i].control);
    }
}

// Without a sandbox the four folders are usable with no grant, yet their rows still offer
// "Revoke". Full Disk Access is denied here so that its row shows the settings control.
TEST(CapabilityCenterViewModelTest, OutsideTheSandboxEveryFolderIsUsableAndRevokeChangesNothing) {
    AccessFixture access(/*sandboxed=*/false, PermissionStatus::denied);
    Recorded recorded;
    auto model = makeModel(access, recorded);
    access.broker.refreshFullDiskStatus();
    const std::vector<RowExpectation> usable = {{true, true, Control::none},
                                                {true, true, Control::none},
                                                {true, true, Control::none},
                                                {true, true, Control::none},
                                                {false, false, Control::openSettings}};
    expectRows(model, usable);
    QSignalSpy announced(&model, &CapabilityCenterViewModel::announced);
    for (const Capability& capability : CapabilityCenterViewModel::rowCapabilities()) {
        // Revoking Full Disk Access does nothing, so there would be no announcement for the checks
        // below to find.
        if (capability == Capability::fullDisk()) continue;
        model.revoke(capability);
        // The press is answered: the row says why nothing changed, and it is read out.
        EXPECT_EQ(model.unrevokable(), capability);
        ASSERT_FALSE(announced.isEmpty());
        // Taking the announcement out of the spy empties it again, so the next round passes only
        // if its own revoke speaks.
        EXPECT_EQ(announced.takeLast().front().toString(), CapabilityCenterViewModel::unrevokableNote());
    }
    EXPECT_EQ(CapabilityCenterViewModel::unrevokableNote(),
              "Nothing to revoke: Novra reads this folder with your own account's rights.");
    expectRows(model, usable);

    // Full Disk Access is given only in the settings, and never offers "Revoke".
    model.grant(Capability::fullDisk());
    ASSERT_FALSE(access.opener.calls().empty());
    EXPECT_EQ(access.opener.calls().front().address,
              "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
    // The request went to the settings opener, so no folder panel may have been shown.
    EXPECT_TRUE(access.picker.requests().empty());
}

// Makes two models over the same machine, one before and one after the Homebrew is removed,
// because a model settles its list of rows when it is created.
TEST(CapabilityCenterViewModelTest, TheHomebrewFolderHasARowOnlyWhereAHomebrewIsInstalled) {
    AccessFixture access(/*sandboxed=*/false);
    Recorded recorded;
    const auto capabilitiesOf = [](const CapabilityCenterViewModel& model) {
        std::vector<Capability> capabilities;
        for (const auto& row : model.accessRows()) capabilities.push_back(row.capability);
        return capabilities;
    };
    const Capability homebrew = Capability::root(GrantedRoot::homebrew);
    {
        auto model = makeModel(access, recorded);
        const auto shown = capabilitiesOf(model);
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_EQ(shown[2], homebrew);
    }
    // Only `Cellar` goes; the `brew` folder itself stays, which shows that the bare folder is not
    // enough for a row.
    std::filesystem::remove_all(access.at("brew/Cellar"));
    auto model = makeModel(access, recorded);
    EXPECT_EQ(
        capabilitiesOf(model),
        (std::vector<Capability>{Capability::home(), Capability::root(GrantedRoot::applications),
                                 Capability::root(GrantedRoot::externalVolumes), Capability::fullDisk()}));
}

// Starts with no folder granted, while Full Disk Access is granted by the fixture's default. Each
// folder row must then change with its own grant alone.
TEST(CapabilityCenterViewModelTest, InTheSandboxEachRowFollowsItsGrant) {
    AccessFixture access(/*sandboxed=*/true);
    Recorded recorded;
    auto model = makeModel(access, recorded);
    access.broker.refreshFullDiskStatus();
    QSignalSpy changed(&model, &CapabilityCenterViewModel::accessChanged);
    expectRows(model, {{false, false, Control::grant},
                       {false, false, Control::grant},
                       {false, false, Control::grant},
                       {false, false, Control::grant},
                       {true, false, Control::none}});

    // The home folder is granted; the wrong folder for Applications and a cancelled Homebrew panel leave
    // theirs as they were.
    access.picker.add(access.at("home"));
    // The panel's answers are used up in the order of the requests. This one meets the request for
    // Applications and is refused as the wrong folder; the same path is accepted two answers later
    // for the external volumes, because the fixture lists it in `volumeRoots`.
    access.picker.add(access.at("media"));
    access.picker.add(std::nullopt);
    access.picker.add(access.at("media"));
    const auto& capabilities = CapabilityCenterViewModel::rowCapabilities();
    // Stops before the fifth capability, Full Disk Access, which opens the settings and would use
    // no panel answer.
    for (std::size_t i = 0; i < 4; ++i) model.grant(capabilities[i]);
    ASSERT_EQ(access.picker.requests().size(), 4u);
    // Two of the four grants took effect, so two signals are the least; how many more may come is
    // left open.
    EXPECT_GE(changed.count(), 2);
    expectRows(model, {{true, true, Control::none},
                       {false, false, Control::grant},
                       {false, false, Control::grant},
                       {true, true, Control::none},
                       {true, false, Control::none}});

    // In the sandbox access hangs on the grant, so giving it up really changes the row back to
    // "grant".
    model.revoke(Capability::home());
    EXPECT_EQ(access.home.state(), FolderGrantState::needsGrant);
    EXPECT_EQ(model.accessRows().front().control, Control::grant);
    EXPECT_FALSE(model.unrevokable().has_value());  // a revoke that took effect needs no note
}

// The spy is attached before the first `copyReport()`, so the single announcement counted at the
// end also proves that copying without a report stays silent.
TEST(CapabilityCenterViewModelTest, TheCopiedReportIsTheProbeReportAndIsAnnounced) {
    AccessFixture access(false);
    Recorded recorded;
    auto model = makeModel(access, recorded);
    QSignalSpy announced(&model, &CapabilityCenterViewModel::announced);
    model.copyReport();  // nothing to copy yet
    EXPECT_TRUE(recorded.copied.isEmpty());
    EXPECT_TRUE(model.countText().isEmpty());

    model.runDiagnostics();
    // The report is delivered through the event loop, so it cannot arrive unless events are
    // processed here.
    ASSERT_TRUE(test::processEventsUntil([&] { return model.report().has_value(); }));
    EXPECT_EQ(model.countText(), "1 working · 1 blocked");
    model.copyReport();
    ASSERT_EQ(recorded.copied.size(), 1);
    // Pins the heading and the sandbox line, so a change of the report's layout shows here; the
    // comparison below only proves that the text was copied unchanged.
    EXPECT_TRUE(recorded.copied.front().startsWith("Novra — capability probe\nsandboxed: false\n\n["))
        << recorded.copied.front().toStdString();
    EXPECT_EQ(recorded.copied.front().toStdString(), model.report()->textReport());
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.front().front().toString(), "Report copied");
}

// Holds the probe on its pool thread until the test releases it, which makes "while it runs" a
// lasting state instead of a race.
TEST(CapabilityCenterViewModelTest, TheEventLoopTurnsWhileTheProbeRunsAndASecondRunWaits) {
    AccessFixture access(false);
    Recorded recorded;
    std::mutex mutex;
    std::condition_variable released;
    bool held = true;
    int runs = 0;
    auto model = makeModel(access, recorded, [&] {
        // `held` and `runs` are shared by the pool thread and the test, so both sides touch them
        // under this mutex once the probe has started.
        std::unique_lock lock(mutex);
        ++runs;
        // Waiting gives the mutex up, so the test can take it to clear `held`. The predicate also
        // lets the probe through when the release comes before the wait begins.
        released.wait(lock, [&] { return !held; });
        return CapabilityProbe::Report{{}, false};
    });

    model.runDiagnostics();
    EXPECT_TRUE(model.isProbing());
    bool ticked = false;
    // The timer can fire only if the main thread is free to process events, so a probe that
    // blocked it would make the wait below fail.
    QTimer::singleShot(10, [&] { ticked = true; });
    ASSERT_TRUE(test::processEventsUntil([&] { return ticked; }));  // the probe is still held
    EXPECT_TRUE(model.isProbing());
    EXPECT_FALSE(model.report().has_value());
    model.runDiagnostics();  // ignored while one runs
    {
        std::lock_guard lock(mutex);
        held = false;
    }
    released.notify_all();
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.isProbing(); }));
    EXPECT_TRUE(model.report().has_value());
    std::lock_guard lock(mutex);
    // One run after two calls: the second call never reached the probe.
    EXPECT_EQ(runs, 1);
}

// Covers the two buttons of a maintenance action: copying its command, where the mark moves to the
// latest action copied, and opening its settings, which needs both a well-formed address and a
// place to point to.
TEST(CapabilityCenterViewModelTest, ACopiedCommandMarksOnlyItsActionAndSettingsOpenOnlyForAURL) {
    AccessFixture access(false);
    Recorded recorded;
    auto model = makeModel(access, recorded);
    QSignalSpy announced(&model, &CapabilityCenterViewModel::announced);
    const std::vector<GuidedAction>& actions = model.actions();
    EXPECT_FALSE(model.copiedHint().has_value());

    model.copyCommand(actions[1]);
    model.copyCommand(actions[2]);
    // The mark is a single id, so copying the third action's command takes it away from the
    // second.
    EXPECT_EQ(model.copiedHint(), actions[2].id);
    ASSERT_EQ(recorded.copied.size(), 2);
    EXPECT_EQ(recorded.copied.back().toStdString(), *actions[2].terminalHint);
    EXPECT_EQ(announced.count(), 2);
    EXPECT_EQ(announced.back().front().toString(), "Command copied");

    GuidedAction malformed = actions[0];
    malformed.settingsURLString = "not a url";
    GuidedAction none = actions[0];
    none.settingsURLString = std::nullopt;
    // An address with no place on this desktop to point the person at offers no button.
    GuidedAction nowhere = actions[1];
    // Borrowing the first action's valid address leaves the action itself as the only reason to
    // refuse, so the guide must depend on more than the address.
    nowhere.settingsURLString = actions[0].settingsURLString;
    const std::vector<std::pair<GuidedAction, bool>> cases = {
        {actions[0], true}, {malformed, false}, {none, false}, {nowhere, false}};
    for (const auto& [action, offers] : cases) {
        EXPECT_EQ(CapabilityCenterViewModel::offersSettings(action), offers)
            << action.id << " " << action.settingsURLString.value_or("-");
        // Called for the refused cases too: `openSettings` has to check for itself and not rely on
        // the button being hidden. One recorded address out of four calls shows that it does.
        model.openSettings(action);
    }
    EXPECT_EQ(recorded.opened, std::vector<std::string>{*actions[0].settingsURLString});
    // The press says where to look, on screen and aloud.
    EXPECT_EQ(model.guideShown(), actions[0].id);
    EXPECT_EQ(CapabilityCenterViewModel::settingsGuide(actions[0]),
              "Open your desktop's Settings and look under Network.");
    EXPECT_EQ(announced.back().front().toString(), CapabilityCenterViewModel::settingsGuide(actions[0]));
}

// Language and resource directory are process-wide, so the test switches them, collects its texts
// and restores both before the expectations.
TEST(CapabilityCenterViewModelTest, AModelMadeAfterASwitchToGermanReadsGerman) {
    // `NOVRA_SOURCE_DIR` must be set in the environment, since a `std::string` cannot be built
    // from the null pointer `getenv` returns for a missing name.
    setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    AccessFixture access(false);
    Recorded recorded;
    applyLanguageBundle(AppLanguage::en);
    // The title is copied out because the temporary model is gone at the end of this statement.
    const std::string english = makeModel(access, recorded).actions().at(0).title;
    applyLanguageBundle(AppLanguage::de);
    // Its actions are read only after the switch back to English, which shows that they keep the
    // language of their creation.
    auto german = makeModel(access, recorded);
    const std::string reason =
        CapabilityCenterViewModel::reasonText(GuidedAction::Reason::requiresRoot).toStdString();
    // This text, like the reason above, is looked up at the call, so it must be fetched while
    // German is still active.
    const std::string expired = folderGrantPresentation(FolderGrantState::expired).statusText.toStdString();
    applyLanguageBundle(AppLanguage::en);
    setMainResourceDirectoryForTesting(std::nullopt);
    EXPECT_EQ(english, "Flush the DNS cache");
    EXPECT_EQ(german.actions().at(0).title, "DNS-Cache leeren");
    EXPECT_EQ(reason, "Benötigt Administratorrechte");
    EXPECT_EQ(expired, "Abgelaufen");
}

// The buttons of a permission card, by permission and status.
TEST(PermissionPresentationTest, ActionRowByPermissionAndStatus) {
    struct Case {
        PermissionID id;
        PermissionStatus status;
        PermissionActionRow row;
    };
    const PermissionActionRow none{};
    const PermissionActionRow both{true, true, true};
    const PermissionActionRow settingsOnly{true, false, true};
    // Where a row is due, Full Disk Access gets `settingsOnly` and the other permissions get
    // `both`. In the cases listed, `granted` and `notApplicable` give no row.
    const std::vector<Case> cases = {
        {PermissionID::fullDiskAccess, PermissionStatus::granted, none},
        {PermissionID::fullDiskAccess, PermissionStatus::denied, settingsOnly},
        {PermissionID::fullDiskAccess, PermissionStatus::indeterminate, settingsOnly},
        {PermissionID::fullDiskAccess, PermissionStatus::notApplicable, none},
        {PermissionID::downloads, PermissionStatus::granted, none},
        {PermissionID::downloads, PermissionStatus::denied, both},
        {PermissionID::downloads, PermissionStatus::indeterminate, both},
        {PermissionID::notifications, PermissionStatus::notApplicable, none},
        {PermissionID::homeFolder, PermissionStatus::indeterminate, both},
    };
    const auto items = PermissionItem::makeAll();
    for (const Case& c : cases) {
        // Uses the enum value as an index, which holds only while the catalogue lists the
        // permissions in enum order.
        ResolvedPermission permission{items.at(static_cast<std::size_t>(c.id)), c.status};
        EXPECT_EQ(permissionActionRow(permission), c.row)
            << rawValue(c.id) << " " << localizedTitle(c.status);
        // Without a settings address there is never a row.
        permission.item.settingsURLString.clear();
        EXPECT_EQ(permissionActionRow(permission), none) << rawValue(c.id);
    }
}

// `notSandboxed` reads the same as `granted`, since the folder is usable either way, while an
// expired grant has its own label but counts as not granted.
TEST(PermissionPresentationTest, FolderGrantLabels) {
    struct Case {
        FolderGrantState state;
        const char* text;
        bool granted;
    };
    for (const Case& c : std::vector<Case>{{FolderGrantState::notSandboxed, "Granted", true},
                                           {FolderGrantState::needsGrant, "Not granted", false},
                                           {FolderGrantState::granted, "Granted", true},
                                           {FolderGrantState::expired, "Expired", false}}) {
        const FolderGrantPresentation shown = folderGrantPresentation(c.state);
        EXPECT_EQ(shown.statusText, c.text);
        EXPECT_EQ(shown.granted, c.granted) << c.text;
    }
}

}  // namespace
}  // namespace novra
