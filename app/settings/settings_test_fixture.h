#pragma once
// A temporary home with preferences in memory, a history and a scripted folder panel, and over them the
// application's shared objects the settings use, built as the application builds them, with a settings
// context; the shell's automatic cleanup and updater are stood in for.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/access/permissions/permission_requester.h"
#include "app/access/roots/capability_broker.h"
#include "app/access/roots/granted_root_store.h"
#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/access/sandbox/sandbox_home_access.h"
#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/history/activity_store.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "app/settings/settings_context.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "platform/desktop/dbus_notification_authorization.h"
#include "platform/desktop/dbus_notification_poster.h"
#include "platform/desktop/desktop_settings_opener.h"
#include "platform/desktop/item_revealer.h"
#include "platform/desktop/sound_player_canberra.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra::test {

// The automatic cleanup's schedule as the settings see it: the frequency and the start of its period.
class RecordedSchedule {
public:
    // As the scheduler: off forgets the period's start; switching on without one starts it at `now`.
    void setFrequency(CleanFrequency frequency, Date now) {
        frequency_ = frequency;
        if (frequency == CleanFrequency::off) {
            periodStart_.reset();
        } else if (!periodStart_) {
            periodStart_ = now;
        }
    }

    AutomaticCleanupControls controls() {
        return {
            .frequency = [this] { return frequency_; },
            .setFrequency = [this](CleanFrequency frequency, Date now) { setFrequency(frequency, now); },
            .nextRunDate = [this](Date now) -> std::optional<Date> {
                const auto length = period(frequency_);
                if (!length || !periodStart_) return std::nullopt;
                return std::max(now, *periodStart_ + *length);
            },
            .isRunning = [] { return false; },
            .lastRun = [] { return std::optional<LastAutoCleanRun>(); },
            .watch = [](QObject*, std::function<void()>) {},
            .stopForGood = [this] { ++stopsForGood; },
        };
    }

    int stopsForGood = 0;

private:
    CleanFrequency frequency_ = CleanFrequency::off;
    std::optional<Date> periodStart_;
};

// The shared objects a settings context refers to, built over `defaults`, the folder panel and scope
// and the home folder as the application builds its own.
class SettingsObjects {
public:
    SettingsObjects(PreferenceStore& defaults, std::shared_ptr<HistoryContainer> history,
                    FolderPicker& picker, FolderAccessScope& scope, bool sandboxed,
                    std::function<std::string()> realHome)
        : defaults_(defaults),
          localization(defaults),
          history(std::move(history)),
          picker_(picker),
          grants_{defaults, picker, scope, sandboxed},
          homeAccess(grants_, std::move(realHome)),
          applicationsAccess(grants_),
          grantedRoots(grants_),
          capabilities(homeAccess, applicationsAccess, grantedRoots) {}

    // Switches stored as the application stores them; the automatic cleanup is `schedule`'s and a check
    // for updates is counted.
    SettingsContext context() {
        const auto stored = [this](const char* key) {
            return SettingSwitch{.isOn = [this, key] { return defaults_.boolValue(key).value_or(true); },
                                 .set = [this, key](bool on) { defaults_.set(key, on); }};
        };
        const SettingSwitch automaticChecks = stored("com.novra.automaticallyChecksForUpdates");
        return {
            .defaults = defaults_,
            .localization = localization,
            .history = history,
            .folderPicker = picker_,
            .homeAccess = homeAccess,
            .applicationsAccess = applicationsAccess,
            .grantedRoots = grantedRoots,
            .capabilities = capabilities,
            .permissionRequester = permissionRequester,
            .settingsOpener = settingsOpener,
            .removalRuns = removalRuns,
            .sounds = sounds,
            .widgets = widgets,
            .revealer = revealer,
            .notificationPoster = notificationPoster,
            .automaticCleanup = schedule.controls(),
            .notifiesAfterBackgroundCleanup = stored("com.novra.notifyBackgroundCleanup"),
            .keepsRunning = stored("com.novra.keepRunningInMenuBar"),
            .updates = {.checksAutomatically = automaticChecks.isOn,
                        .setChecksAutomatically = automaticChecks.set,
                        .canCheck = [] { return true; },
                        .checkNow = [this] { ++updateChecks; }},
        };
    }

private:
    PreferenceStore& defaults_;

public:
    LocalizationManager localization;
    std::shared_ptr<HistoryContainer> history;

private:
    FolderPicker& picker_;
    FolderGrantServices grants_;

public:
    SandboxHomeAccess homeAccess;
    SandboxApplicationsAccess applicationsAccess;
    GrantedRootStore grantedRoots;
    CapabilityBroker capabilities;
    DBusNotificationAuthorization notificationAuthorization;
    DesktopSettingsOpener settingsOpener;
    PermissionRequester permissionRequester{notificationAuthorization, settingsOpener};
    RemovalRunRegistry removalRuns;
    SuiteWidgetReloader widgetReloader{groupPreferences()};
    WidgetSnapshotStore widgets{groupPreferences(), widgetReloader};
    CanberraSoundPlayer sounds;
    FileManagerRevealer revealer;
    std::shared_ptr<NotificationPoster> notificationPoster = std::make_shared<DBusNotificationPoster>();
    RecordedSchedule schedule;
    int updateChecks = 0;
};

// A temporary home with preferences in memory, a history and a scripted folder panel.
class SettingsHomeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        defaults.set(LocalizationManager::kOverrideKey, "en");
        ensureIconTheme();
        setenv("NOVRA_REDUCE_MOTION", "1", 1);
        std::filesystem::create_directories(home);
    }
    void TearDown() override {
        applyLanguageBundle(AppLanguage::en);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    // Three removal sessions: a trashed 1,000 bytes beside a failed 500 bytes, a refused item and an
    // entry with an outcome nobody knows.
    void seedHistory() {
        ActivityStore store(history);
        const Uuid first = Uuid::random();
        const Uuid second = Uuid::random();
        const Uuid third = Uuid::random();
        const auto at = [](int minutes) {
            return dateFromSecondsSince1970(1'797'000'000.0 + minutes * 60.0);
        };
        const std::string downloads = home + "/Downloads/";
        ASSERT_TRUE(store.insert(
            {at(0), home + "/.cache/thumbnails/large", "trash", 42'000'000, "trashed", std::nullopt, first}));
        ASSERT_TRUE(store.insert(
            {at(1), home + "/.cache/mystery", "trash", 12, "somethingNew", std::nullopt, first}));
        ASSERT_TRUE(store.insert(
            {at(10), downloads + "setup-2.4.1.deb", "trash", 1'000, "trashed", std::nullopt, second}));
        ASSERT_TRUE(store.insert({at(11), downloads + "locked-archive.zip", "trash", 500, "failed",
                                  std::string("Permission denied"), second}));
        ASSERT_TRUE(
            store.insert({at(20), home + "/.ssh/known_hosts", "trash", std::nullopt, "refusedProtected",
                          std::string("área protegida do usuário (chaves SSH, GnuPG ou senhas)"), third}));
    }

    TempDir folder;
    const std::string home = folder / "home";
    ScopedEnvironment homeVariable{"HOME", folder / "home"};
    ScopedEnvironment data{"XDG_DATA_HOME", folder / "home/.local/share"};
    ScopedEnvironment cache{"XDG_CACHE_HOME", folder / "home/.cache"};
    MemoryPreferenceStore defaults;
    std::shared_ptr<HistoryContainer> history =
        std::make_shared<HistoryContainer>(folder / "history.sqlite3");
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
};

// Deletes what the test let go of with deleteLater (a closed window, replaced content) now, while what it
// reads still exists, rather than in a later test.
inline void deletePendingWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Fails the test for every window still there once the test has ended its own.
inline void expectNoWindowLeft() {
    deletePendingWindows();
    for (const QWidget* window : QApplication::topLevelWidgets())
        ADD_FAILURE() << "a window outlives the test: " << window->metaObject()->className() << " \""
                      << window->objectName().toStdString() << '"';
}

// The home above with the settings' shared objects and a context over them.
class SettingsFixture : public SettingsHomeFixture {
protected:
    void SetUp() override {
        SettingsHomeFixture::SetUp();
        objects = std::make_unique<SettingsObjects>(defaults, history, picker, scope, /*sandboxed=*/false,
                                                    [this] { return home; });
        context = std::make_unique<SettingsContext>(objects->context());
    }
    void TearDown() override {
        expectNoWindowLeft();
        context.reset();
        objects.reset();
        SettingsHomeFixture::TearDown();
    }

    std::unique_ptr<SettingsObjects> objects;
    std::unique_ptr<SettingsContext> context;
};

}  // namespace novra::test
