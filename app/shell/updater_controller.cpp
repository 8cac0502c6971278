/*
 * Joins the stored setting, the launch arguments and the updater. The delayed check reads the
 * setting when it fires, not when it is scheduled, so a change during the delay counts.
 */
#include "app/shell/updater_controller.h"

#include <algorithm>

namespace novra {

UpdaterController::UpdaterController(PreferenceStore& defaults, Updater& updater, Scheduler scheduler)
    : defaults_(defaults), updater_(updater), scheduler_(std::move(scheduler)) {}

bool UpdaterController::automaticallyChecksForUpdates() const {
    return defaults_.boolValue(kAutomaticChecksKey).value_or(true);
}

void UpdaterController::setAutomaticallyChecksForUpdates(bool on) { defaults_.set(kAutomaticChecksKey, on); }

void UpdaterController::start(const std::vector<std::string>& launchArguments) {
    if (std::find(launchArguments.begin(), launchArguments.end(), kUITestModeArgument) !=
        launchArguments.end())
        return;
    // The action holds a plain pointer to this controller, which must still exist when the delay
    // ends.
    scheduler_(kBackgroundCheckDelay, [this] {
        if (automaticallyChecksForUpdates()) updater_.checkInBackground();
    });
}

void UpdaterController::checkForUpdates() { updater_.checkAtUserRequest(); }

}  // namespace novra
