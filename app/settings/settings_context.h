#pragma once
// What the settings window and the self-uninstall use of the running application: the shared objects
// they read and change, and callbacks for what the application shell keeps to itself (the automatic
// cleanup's scheduler, the updater, what quitting means). The shell builds it over its shared objects,
// which outlive every settings view; a view keeps a copy.

#include <functional>
#include <memory>
#include <optional>

#include "app/settings/model/clean_frequency.h"
#include "app/settings/model/schedule_status_text.h"
#include "platform/time/date.h"

class QObject;

namespace novra {

class CapabilityBroker;
class FolderPicker;
class GrantedRootStore;
class HistoryContainer;
class ItemRevealer;
class LocalizationManager;
class NotificationPoster;
class PermissionRequester;
class PreferenceStore;
class RemovalRunRegistry;
class SandboxApplicationsAccess;
class SandboxHomeAccess;
class SettingsOpener;
class SoundPlayer;
class WidgetSnapshotStore;

// The automatic cleanup as the General tab shows and changes it, and as the self-uninstall ends it.
struct AutomaticCleanupControls {
    std::function<CleanFrequency()> frequency;
    // Stores the frequency chosen at `now`.
    std::function<void(CleanFrequency, Date now)> setFrequency;
    // None while off.
    std::function<std::optional<Date>(Date now)> nextRunDate;
    // A run is under way.
    std::function<bool()> isRunning;
    // What the last unattended run of this process freed; none before one reached its removals.
    std::function<std::optional<LastAutoCleanRun>()> lastRun;
    // Calls `refresh` on the main thread whenever the schedule changes or a run moved items, for as long
    // as `receiver` lives.
    std::function<void(QObject* receiver, std::function<void()> refresh)> watch;
    // No run starts again in this process; one under way stops before its next item.
    std::function<void()> stopForGood;
};

// The update checks the General tab offers.
struct UpdateControls {
    std::function<bool()> checksAutomatically;
    std::function<void(bool)> setChecksAutomatically;
    std::function<bool()> canCheck;
    std::function<void()> checkNow;
};

// A stored on/off setting of the General tab that another part of the application reads.
struct SettingSwitch {
    std::function<bool()> isOn;
    std::function<void(bool)> set;
};

struct SettingsContext {
    PreferenceStore& defaults;
    LocalizationManager& localization;
    std::shared_ptr<HistoryContainer> history;
    // The panel that asks the user for a folder or a file.
    FolderPicker& folderPicker;
    SandboxHomeAccess& homeAccess;
    SandboxApplicationsAccess& applicationsAccess;
    GrantedRootStore& grantedRoots;
    CapabilityBroker& capabilities;
    PermissionRequester& permissionRequester;
    SettingsOpener& settingsOpener;
    RemovalRunRegistry& removalRuns;
    SoundPlayer& sounds;
    WidgetSnapshotStore& widgets;
    ItemRevealer& revealer;
    // The desktop notifications the application showed, which the self-uninstall takes away.
    std::shared_ptr<NotificationPoster> notificationPoster;
    AutomaticCleanupControls automaticCleanup;
    // "Notify when background cleanup finishes".
    SettingSwitch notifiesAfterBackgroundCleanup;
    // "Keep running in the menu bar when the app is closed".
    SettingSwitch keepsRunning;
    UpdateControls updates;
};

}  // namespace novra
