/*
 * Builds the settings window's context from the application's shared objects. Many members are
 * handed over from AppContext as they are; the scheduler, the updater and two stored flags are
 * wrapped in lambdas, so the settings work through callbacks. Those lambdas hold references to the
 * scheduler, updater and preferences rather than copies, so each call acts on the live object.
 */
#include "app/shell/app_settings_context.h"

#include "app/shell/app_context.h"
#include "app/shell/app_lifecycle.h"

namespace novra {

namespace {

// A stored flag that is on when absent or of another kind.
SettingSwitch storedSwitch(PreferenceStore& defaults, const char* key) {
    // An absent key reads as on without being written, so reading the switch leaves the store as
    // it was. `key` is captured as a pointer, so its characters must outlive the switch.
    return {.isOn = [&defaults, key] { return defaults.boolValue(key).value_or(true); },
            .set = [&defaults, key](bool on) { defaults.set(key, on); }};
}

AutomaticCleanupControls automaticCleanupOf(AppContext& context) {
    CleanScheduler& scheduler = context.scheduler;
    return {
        // What is stored, whenever the tab reads it: the preferences are the schedule's truth.
        .frequency =
            [&scheduler] {
                // Comes before the read below, which would otherwise return the frequency the
                // scheduler held before looking at the store.
                scheduler.followStoredSchedule();
                return scheduler.schedule().frequency;
            },
        .setFrequency = [&scheduler](CleanFrequency frequency,
                                     Date now) { scheduler.setFrequency(frequency, now); },
        .nextRunDate = [&scheduler](Date now) { return scheduler.nextRunDate(now); },
        .isRunning = [&scheduler] { return scheduler.runner().isRunning(); },
        .lastRun = [runner = context.autoCleanRunner]() -> std::optional<LastAutoCleanRun> {
            if (!runner) return std::nullopt;
            const auto outcome = runner->lastOutcome();
            // A missing runner and a runner with no outcome yet both reach the settings as no last
            // run.
            if (!outcome) return std::nullopt;
            return LastAutoCleanRun{outcome->date, outcome->itemCount, outcome->bytesFreed};
        },
        .watch =
            [&scheduler](QObject* receiver, std::function<void()> refresh) {
                // `receiver` is the connection's context object, so Qt drops both connections when
                // it is destroyed. This first connect copies `refresh` and the second moves it; in
                // the other order the copy would come from a moved-from function.
                QObject::connect(&scheduler, &CleanScheduler::scheduleChanged, receiver, refresh);
                QObject::connect(&scheduler, &CleanScheduler::runMovedItems, receiver, std::move(refresh));
            },
        .stopForGood = [&scheduler] { scheduler.stopForGood(); },
    };
}

UpdateControls updatesOf(UpdaterController& updater) {
    return {
        .checksAutomatically = [&updater] { return updater.automaticallyChecksForUpdates(); },
        .setChecksAutomatically = [&updater](bool on) { updater.setAutomaticallyChecksForUpdates(on); },
        .canCheck = [&updater] { return updater.canCheckForUpdates(); },
        .checkNow = [&updater] { updater.checkForUpdates(); },
    };
}

}  // namespace

SettingsContext appSettingsContext(AppContext& context) {
    return {
        .defaults = context.defaults,
        .localization = context.localization,
        .history = context.history,
        .folderPicker = context.folderPicker(),
        .homeAccess = context.homeAccess,
        .applicationsAccess = context.applicationsAccess,
        .grantedRoots = context.grantedRoots,
        .capabilities = context.capabilities,
        .permissionRequester = context.permissionRequester,
        .settingsOpener = context.settingsOpener(),
        .removalRuns = context.removalRuns,
        .sounds = context.sounds,
        .widgets = context.widgets,
        .revealer = context.revealer,
        .notificationPoster = context.notificationPoster,
        .automaticCleanup = automaticCleanupOf(context),
        .notifiesAfterBackgroundCleanup = storedSwitch(context.defaults, AutoCleanRunner::kNotifyKey),
        .keepsRunning = storedSwitch(context.defaults, AppLifecycle::kKeepRunningKey),
        .updates = updatesOf(context.updater),
    };
}

}  // namespace novra
