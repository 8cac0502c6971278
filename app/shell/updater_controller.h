#pragma once
// The one owner of update checks: the automatic-check setting, the background check 8 s after launch
// and the check the user asks for ("Check for Updates…"). Updates of this build come from the system's
// package manager, so a check reports that instead of reading an update feed.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/preferences/preference_store.h"

namespace novra {

class UpdaterController {
public:
    static constexpr const char* kAutomaticChecksKey = "com.novra.automaticallyChecksForUpdates";
    static constexpr std::chrono::milliseconds kBackgroundCheckDelay{8000};
    static constexpr const char* kUITestModeArgument = "UITestMode";

    // What a check does; the application's shows and logs, tests record.
    class Updater {
    public:
        virtual ~Updater() = default;
        // Quiet: nothing is shown.
        virtual void checkInBackground() = 0;
        // Tells the user where updates come from.
        virtual void checkAtUserRequest() = 0;
    };

    // Runs `action` once after `delay` on the main thread.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> action)>;

    UpdaterController(PreferenceStore& defaults, Updater& updater, Scheduler scheduler);

    // On when the setting is absent or not a flag.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    // A check can always start: it asks nothing of the network.
    bool canCheckForUpdates() const { return true; }

    // At launch: schedules the background check, which runs when the delay is over if automatic checks
    // are on then. Nothing is scheduled when an argument is exactly "UITestMode".
    void start(const std::vector<std::string>& launchArguments);
    // "Check for Updates…": at once, whatever the setting.
    void checkForUpdates();

private:
    PreferenceStore& defaults_;
    Updater& updater_;
    Scheduler scheduler_;
};

}  // namespace novra
