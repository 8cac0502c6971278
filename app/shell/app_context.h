#pragma once
// The objects the application owns for the life of the process, built once at start-up in this order
// and handed by reference to the windows and screens that need them. There are no other globals.

#include <memory>
#include <string>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/access/permissions/permission_requester.h"
#include "app/access/roots/capability_broker.h"
#include "app/access/roots/granted_root_store.h"
#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/access/sandbox/sandbox_home_access.h"
#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/history/history_container.h"
#include "app/core/language/localization_manager.h"
#include "app/features/maintenance/admin/model/admin_tasks_view_model.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/shell/package_manager_updater.h"
#include "app/shell/schedule/auto_clean_runner.h"
#include "app/shell/schedule/clean_scheduler.h"
#include "app/shell/updater_controller.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "app/ui/tasks/screen_services.h"
#include "platform/access/folder_access_scope.h"
#include "platform/desktop/dbus_notification_authorization.h"
#include "platform/desktop/dbus_notification_poster.h"
#include "platform/desktop/desktop_settings_opener.h"
#include "platform/desktop/item_revealer.h"
#include "platform/desktop/qt_folder_picker.h"
#include "platform/desktop/sound_player_canberra.h"
#include "platform/desktop/wake_notifier.h"
#include "platform/preferences/preference_store.h"

namespace novra {

// Every removal run ends at the dashboard, wherever it was started and whether or not its screen is still
// open: `runs` tells the end of each registered run (every screen's, the automatic cleanup's and the
// self-uninstall's), once, and the dashboard's `removalRunEnded` follows on the main thread, after the
// screen's own handling of the run. The dashboard's one notification, `removalRunFinished`, makes the
// maintenance model read the Trash again, so every Trash card shows what the run left there. Call it once,
// on the main thread, before any run begins.
void connectRemovalRunEnds(RemovalRunRegistry& runs, DashboardViewModel& dashboard,
                           SystemTasksViewModel& maintenance);

// The desktop widgets show the volume without waiting for the tray panel: the dashboard reads it now
// (the application starts) and again after every removal run, and each reading, with the estimate of
// what can be recovered when one is made by then, is written to the widgets' snapshot. Call it once, on the
// main thread, after `connectRemovalRunEnds`.
void connectWidgetSnapshot(DashboardViewModel& dashboard, WidgetSnapshotStore& widgets);

// What an automatic cleanup leaves behind, outside the scheduler: the landing learns whether a schedule
// is on (now and on every change) and of each run that moved items without the desktop showing its
// notice; the widgets' facts count every run that freed space as the last cleanup. Call it once, on the
// main thread.
void connectAutomaticCleanup(CleanScheduler& scheduler, DashboardViewModel& dashboard,
                             WidgetSnapshotStore& widgets);

// How the folder grants reach the system; the defaults are this desktop's panel and folder checks and
// the process's sandbox decision. Tests script the panel and choose the home folder.
struct AppAccessServices {
    FolderPicker* picker = nullptr;
    FolderAccessScope* scope = nullptr;
    bool sandboxed = isSandboxed();
    std::function<std::string()> realHome;
};

class AppContext {
public:
    // `history` is created first of all at start-up (`openHistoryContainerOrExit`), so that a history
    // that cannot be created ends the process before anything else exists. The folder grants restore
    // their bookmarks here, then the broker is built over them.
    AppContext(PreferenceStore& defaults, std::shared_ptr<HistoryContainer> history,
               AppAccessServices access = {});
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    PreferenceStore& defaults;
    LocalizationManager localization;
    std::shared_ptr<HistoryContainer> history;
    // The free space and recoverable estimate of the Clean landing, measured on the root volume.
    DashboardViewModel dashboard{DiskMetricsService{"/"}};

private:
    QtFolderPicker folderPicker_;
    ReadableFolderScope folderScope_;
    FolderGrantServices grantServices_;

public:
    // The panel that asks the user for a folder (or a file): the desktop's, or the one a test scripts.
    FolderPicker& folderPicker() { return grantServices_.picker; }

    SandboxHomeAccess homeAccess;
    SandboxApplicationsAccess applicationsAccess;
    GrantedRootStore grantedRoots;
    CapabilityBroker capabilities;

private:
    DBusNotificationAuthorization notificationAuthorization_;
    DesktopSettingsOpener settingsOpener_;

public:
    // Opens the desktop's settings where a screen sends the user (the task cards, the permissions).
    SettingsOpener& settingsOpener() { return settingsOpener_; }
    // What a permission's set-up button runs (onboarding and the permissions pane).
    PermissionRequester permissionRequester{notificationAuthorization_, settingsOpener_};

    RemovalRunRegistry removalRuns;
    // The widget documents in the app-group suite, their one writer, and the feedback sounds.
    SuiteWidgetReloader widgetReloader{groupPreferences()};
    WidgetSnapshotStore widgets{groupPreferences(), widgetReloader};
    CanberraSoundPlayer sounds;
    // What every screen's model shares with the application, built once here.
    ScreenServices screenServices{defaults, widgets, sounds, removalRuns};
    // Shows an item selected in the desktop's file manager.
    FileManagerRevealer revealer;
    // The one client of the privileged helper, shared by every control that runs an administrative task.
    std::shared_ptr<const PrivilegedServiceClient> privilegedClient =
        std::make_shared<const PrivilegedServiceClient>();
    AdminServices adminServices() { return AdminServices{privilegedClient, sounds, defaults}; }
    // The one maintenance model the Clean screen, the tray panel and the root view share; its
    // `quickCleanRequested` flag is how the "quickclean" link reaches the Clean screen.
    SystemTasksViewModel maintenance{screenServices};
    PackageManagerUpdater packageManagerUpdater;

private:
    // Owns the updater's delayed checks, so that none fires once this context is gone.
    QObject updaterTimers_;

public:
    UpdaterController updater;

    // The desktop notifications the application shows (the automatic cleanup's notice); it keeps them,
    // so the self-uninstall can take them away.
    std::shared_ptr<NotificationPoster> notificationPoster = std::make_shared<DBusNotificationPoster>();
    // The automatic cleanup: the runner the scheduler starts, kept here too for the settings window.
    // After `removalRuns`, so a quit can wait for a run and the registry outlives the scheduler.
    std::shared_ptr<AutoCleanRunner> autoCleanRunner;
    LoginManagerWakeNotifier wakeNotifier;
    CleanScheduler scheduler;
};

}  // namespace novra
