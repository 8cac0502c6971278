/*
 * Drives the controller with a recording updater and a scheduler that keeps the action instead of
 * timing it. Each test builds its own store, updater and scheduler, then calls the kept action
 * where the delay would end. The counters show which kind of check ran, so a delayed check cannot
 * pass for a user's check.
 */
#include "app/shell/updater_controller.h"

#include <gtest/gtest.h>

#include <optional>

namespace novra {
namespace {

class RecordingUpdater : public UpdaterController::Updater {
public:
    void checkInBackground() override { ++background; }
    void checkAtUserRequest() override { ++userRequested; }
    int background = 0;
    int userRequested = 0;
};

// Holds the scheduled check so the test decides when the delay is over.
struct ManualScheduler {
    // The returned function writes through a pointer to this object, so the ManualScheduler must
    // stay in place while the controller can still schedule.
    UpdaterController::Scheduler scheduler() {
        return [this](std::chrono::milliseconds d, std::function<void()> a) {
            delay = d;
            action = std::move(a);
        };
    }
    // Both fields stay empty until something is scheduled, which is how a case with the UITestMode
    // argument is told from the others.
    std::optional<std::chrono::milliseconds> delay;
    std::function<void()> action;
};

TEST(UpdaterControllerTest, TheBackgroundCheckFollowsTheLaunchArgumentsAndTheSetting) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<PreferenceValue> stored;
        bool scheduled;
        int backgroundChecks;
    };
    const std::vector<Case> cases{
        {{"novra"}, std::nullopt, true, 1},  // on when absent
        {{"novra"}, PreferenceValue(true), true, 1},
        {{"novra"}, PreferenceValue(false), true, 0},  // off: the delay passes without a check
        {{"novra"}, PreferenceValue("yes"), true, 1},  // not a flag: on
        {{"novra", "UITestMode"}, PreferenceValue(true), false, 0},
        {{"novra", "uitestmode"}, PreferenceValue(true), true, 1},  // only the exact argument counts
    };
    for (const auto& c : cases) {
        MemoryPreferenceStore defaults;
        // With nullopt the key is never written, so the case runs on the controller's own default.
        if (c.stored) defaults.set(UpdaterController::kAutomaticChecksKey, *c.stored);
        RecordingUpdater updater;
        ManualScheduler clock;
        UpdaterController controller(defaults, updater, clock.scheduler());
        controller.start(c.arguments);
        ASSERT_EQ(clock.action != nullptr, c.scheduled) << c.arguments.back();
        // Without a schedule there is neither a delay to read nor an action to call; calling an
        // empty std::function throws.
        if (!c.scheduled) continue;
        EXPECT_EQ(*clock.delay, std::chrono::milliseconds(8000));
        EXPECT_EQ(updater.background, 0);  // nothing before the delay is over
        clock.action();
        EXPECT_EQ(updater.background, c.backgroundChecks) << c.arguments.back();
        EXPECT_EQ(updater.userRequested, 0);
    }
}

TEST(UpdaterControllerTest, AUserCheckRunsAtOnceAndTheDelayedCheckStillFollows) {
    MemoryPreferenceStore defaults;
    RecordingUpdater updater;
    ManualScheduler clock;
    UpdaterController controller(defaults, updater, clock.scheduler());
    controller.start({"novra"});
    controller.checkForUpdates();
    EXPECT_EQ(updater.userRequested, 1);
    EXPECT_EQ(updater.background, 0);
    // The user's check must not use up or cancel the scheduled one.
    clock.action();
    EXPECT_EQ(updater.background, 1);
}

TEST(UpdaterControllerTest, TheSettingIsStoredAndAUserCheckWorksWithItOff) {
    MemoryPreferenceStore defaults;
    RecordingUpdater updater;
    ManualScheduler clock;
    UpdaterController controller(defaults, updater, clock.scheduler());
    controller.setAutomaticallyChecksForUpdates(false);
    // An empty optional does not equal false, so this also proves that the value was written under
    // the key.
    EXPECT_EQ(defaults.boolValue(UpdaterController::kAutomaticChecksKey), false);
    EXPECT_FALSE(controller.automaticallyChecksForUpdates());
    EXPECT_TRUE(controller.canCheckForUpdates());
    controller.checkForUpdates();
    EXPECT_EQ(updater.userRequested, 1);
}

}  // namespace
}  // namespace novra
