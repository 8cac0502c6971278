/*
 * Checks the permissions model with a resolver that the test can hold and release, so states
 * during a check can be observed without races. `FakeChecks` is shared between the test and the
 * service callbacks, and results return through the event loop, which the tests turn until a
 * condition holds. Where something must not happen, `settle` gives it time to show up first.
 */
#include "app/settings/model/permission_center_view_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/support/qt_wait.h"

namespace novra {
namespace {

// Lets the event loop run a little, so a call that should not come has every chance to.
void settle() {
    // Takes the full 200 milliseconds each time, as there is no event whose arrival could end the
    // wait early.
    QDeadlineTimer deadline(200);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Gives the whole catalogue one status, in catalogue order, so a test can compare the model's
// complete list.
std::vector<ResolvedPermission> resolvedAll(PermissionStatus status) {
    std::vector<ResolvedPermission> result;
    for (const PermissionItem& item : PermissionItem::makeAll()) result.push_back({item, status});
    return result;
}

// A resolver that counts its calls, records whether each probed the guarded folders, and can be held
// until the test lets it finish.
struct FakeChecks {
    // Guards `held` and `probes`, which the pool thread and the test both use. The test changes
    // `answer` only between checks.
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::vector<bool> probes;
    PermissionStatus answer = PermissionStatus::granted;
    std::atomic<int> requests = 0;
    std::atomic<int> freshInspectors = 0;
    std::vector<PermissionID> opened;

    int calls() {
        std::lock_guard lock(mutex);
        return static_cast<int>(probes.size());
    }
    void release() {
        std::lock_guard lock(mutex);
        held = false;
        released.notify_all();
    }
};

PermissionCenterViewModel::Services fakeServices(const std::shared_ptr<FakeChecks>& checks) {
    return {
        .inspector = PermissionInspector{},
        .resolve =
            [checks](const PermissionInspector&, bool probe) {
                std::unique_lock lock(checks->mutex);
                // Recorded before the wait, so `calls() == 1` tells the test that the check has
                // started and, if `held` is set, that it is stuck here.
                checks->probes.push_back(probe);
                checks->released.wait(lock, [&] { return !checks->held; });
                return resolvedAll(checks->answer);
            },
        .makeInspector =
            [checks] {
                ++checks->freshInspectors;
                return PermissionInspector{};
            },
        .request = [checks](PermissionID, const PermissionInspector&) { ++checks->requests; },
        .openSettings = [checks](PermissionID id,
                                 const PermissionInspector&) { checks->opened.push_back(id); },
    };
}

TEST(PermissionCenterViewModelTest, TheFirstCheckLeavesTheGuardedFoldersAloneAndStoresItsResult) {
    auto checks = std::make_shared<FakeChecks>();
    PermissionCenterViewModel model(fakeServices(checks));
    QSignalSpy checkedOnce(&model, &PermissionCenterViewModel::hasCheckedOnceChanged);

    model.refresh(false);
    EXPECT_TRUE(model.isChecking());
    // `hasCheckedOnce` is set last in the completion, so the list and the checking flag are final
    // once it holds.
    ASSERT_TRUE(test::processEventsUntil([&] { return model.hasCheckedOnce(); }));

    EXPECT_FALSE(model.isChecking());
    EXPECT_EQ(model.permissions(), resolvedAll(PermissionStatus::granted));
    EXPECT_EQ(checks->probes, std::vector<bool>{false});
    EXPECT_EQ(checkedOnce.count(), 1);
}

// The check is held inside the resolver while two more refreshes arrive, so both certainly meet a
// running check.
TEST(PermissionCenterViewModelTest, ARefreshDuringACheckIsDroppedNotQueued) {
    auto checks = std::make_shared<FakeChecks>();
    checks->held = true;
    PermissionCenterViewModel model(fakeServices(checks));

    model.refresh(false);
    ASSERT_TRUE(test::processEventsUntil([&] { return checks->calls() == 1; }));
    model.refresh(true);
    model.refresh(true);
    checks->release();
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.isChecking(); }));
    settle();  // a queued second check would start now

    EXPECT_EQ(checks->calls(), 1);
    EXPECT_FALSE(model.isChecking());
}

TEST(PermissionCenterViewModelTest, AnEqualResultChangesOnlyTheCheckingFlag) {
    auto checks = std::make_shared<FakeChecks>();
    PermissionCenterViewModel model(fakeServices(checks));
    model.refresh(false);
    ASSERT_TRUE(test::processEventsUntil([&] { return model.hasCheckedOnce(); }));

    // The spies are attached after the first check has filled the list, so they count only the
    // later ones.
    QSignalSpy permissions(&model, &PermissionCenterViewModel::permissionsChanged);
    QSignalSpy checking(&model, &PermissionCenterViewModel::isCheckingChanged);
    model.refresh(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.isChecking(); }));
    EXPECT_EQ(permissions.count(), 0);
    // One change to true and one back to false.
    EXPECT_EQ(checking.count(), 2);

    checks->answer = PermissionStatus::denied;
    model.refresh(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.isChecking(); }));
    // The count was 0 after the equal result, so this one signal comes from the change to
    // `denied`.
    EXPECT_EQ(permissions.count(), 1);
    EXPECT_EQ(model.permissions().front().status, PermissionStatus::denied);
}

TEST(PermissionCenterViewModelTest, ARequestUsesAFreshInspectorAndEndsInACheckOfEveryFolder) {
    auto checks = std::make_shared<FakeChecks>();
    PermissionCenterViewModel model(fakeServices(checks));

    model.request(PermissionID::downloads);
    ASSERT_TRUE(test::processEventsUntil([&] { return model.hasCheckedOnce(); }));
    EXPECT_EQ(checks->requests, 1);
    // Only the request itself makes a fresh inspector; the check that follows uses the one fixed
    // at creation.
    EXPECT_EQ(checks->freshInspectors, 1);
    EXPECT_EQ(checks->probes, std::vector<bool>{true});
}

TEST(PermissionCenterViewModelTest, SettingsOpenOnlyForAnAddressOfURLForm) {
    auto checks = std::make_shared<FakeChecks>();
    PermissionCenterViewModel model(fakeServices(checks));
    // Index 2 of the catalogue is Downloads, the id expected below.
    ResolvedPermission permission{PermissionItem::makeAll().at(2), PermissionStatus::denied};

    model.openSettings(permission);
    permission.item.settingsURLString = "";
    model.openSettings(permission);
    permission.item.settingsURLString = "not a url";
    model.openSettings(permission);

    // Three calls, one opening: the empty and the malformed address are refused before the service
    // is reached.
    EXPECT_EQ(checks->opened, std::vector<PermissionID>{PermissionID::downloads});
}

TEST(PermissionCenterViewModelTest, ACheckThatOutlivesItsModelIsDropped) {
    auto checks = std::make_shared<FakeChecks>();
    checks->held = true;
    auto model = std::make_unique<PermissionCenterViewModel>(fakeServices(checks));
    model->refresh(false);
    ASSERT_TRUE(test::processEventsUntil([&] { return checks->calls() == 1; }));
    // The model must go before the release, so that the check finishes with nobody left to take
    // its result. The resolver's own share of `checks` keeps the mutex and condition variable
    // alive until then.
    model.reset();
    checks->release();
    // Gives a completion that was wrongly delivered to the destroyed model the chance to run and
    // fail the test.
    settle();
    EXPECT_EQ(checks->calls(), 1);
}

}  // namespace
}  // namespace novra
