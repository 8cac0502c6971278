/*
 * Tests the table of administrative tasks and the view model that runs them, using a fixture with
 * a fake registrar and a recorder of sounds, and a fake helper on a socket. Most model tests start
 * an operation, process Qt events until its pending state ends, and then compare the toast, the
 * sounds and the calls that were made. The outcome arrives through the event loop, so the pending
 * state can be checked between the call and the wait without a race.
 */
#include "app/features/maintenance/admin/model/admin_tasks_view_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/admin_test_support.h"
#include "tests/support/fake_privileged_helper.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using Availability = AdminTasksViewModel::Availability;

// Dereferences the lookup directly because the default list has a task for purgeMemory. The
// reference points into that shared list, so it stays valid across tests.
const AdminTask& purgeTask() {
    return *adminTaskRunning(defaultAdminTasks(), PrivilegedOperation::purgeMemory);
}

// Builds the whole log expected of the fake helper: `count` equal entries carrying the raw
// operation value. A count of 0 gives an empty log, the expectation for a run that stopped before
// contacting the helper.
std::vector<PrivilegedRequest> purgeRequests(int count) {
    return std::vector<PrivilegedRequest>(count,
                                          {PrivilegedRequest::Method::performMaintenance, "memory.purge"});
}

TEST(AdminTaskTest, TheDefaultListOffersTheFourOperationsInOrder) {
    struct Row {
        const char* id;
        const char* rawOperation;
        const char* title;
        const char* systemImage;
    };
    const Row rows[] = {
        {"memory.purge", "memory.purge", "Free Inactive Memory", "memorychip"},
        {"dns.flush", "dns.flush", "Flush DNS Cache", "network"},
        // The task's own id differs from what is sent to the helper.
        {"network.stack", "network.refresh", "Refresh Network Routes", "antenna.radiowaves.left.and.right"},
        {"spotlight.reindex", "spotlight.reindex", "Rebuild Search Index", "magnifyingglass"},
    };
    const auto& tasks = defaultAdminTasks();
    // Must end the test on a mismatch: the loop indexes `rows` by the size of `tasks` and would
    // read past its end if the list were longer.
    ASSERT_EQ(tasks.size(), std::size(rows));
    for (std::size_t index = 0; index < tasks.size(); ++index) {
        EXPECT_EQ(tasks[index].id, rows[index].id);
        EXPECT_EQ(rawValue(tasks[index].operation), rows[index].rawOperation);
        EXPECT_EQ(tasks[index].title, rows[index].title);
        EXPECT_EQ(tasks[index].systemImage, rows[index].systemImage);
        EXPECT_FALSE(tasks[index].detail.empty());
    }
    // Compares addresses, not contents: a second call must return the same vector, not an equal
    // one built again, or pointers into the first would not belong to it.
    EXPECT_EQ(&defaultAdminTasks(), &tasks);

    // Built in English here, so every title and detail must be a text the English table shows.
    std::ifstream stream(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources/en.lproj/Admin.json");
    // With exceptions off, a file that cannot be parsed gives a discarded value that equals none
    // of the texts, so each one is reported as not shown and the test does not end in an
    // exception.
    const auto table = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
    // Iterating a JSON object this way visits its values, not its keys, so a text counts only if
    // the table displays it, whatever key it is stored under.
    const auto shown = [&](const std::string& text) {
        return std::find(table.begin(), table.end(), text) != table.end();
    };
    for (const AdminTask& task : tasks) {
        EXPECT_TRUE(shown(task.title)) << task.title;
        EXPECT_TRUE(shown(task.detail)) << task.detail;
    }
    // Index 2 is the routes task. Comparing addresses shows that the lookup returns the element of
    // the list it was given, not a copy.
    EXPECT_EQ(adminTaskRunning(tasks, PrivilegedOperation::refreshNetworkStack), &tasks[2]);
    EXPECT_EQ(adminTaskRunning({}, PrivilegedOperation::purgeMemory), nullptr);
}

// Takes `installHelper` through two successful registrations and a refused one. In the refused
// case `afterwards` is enabled, yet the model must stay at notInstalled; a model that stored the
// status despite the error would be caught here.
TEST(AdminTasksViewModelTest, InstallingReportsWhatComesNext) {
    struct Case {
        const char* name;
        std::optional<RegistrationFailure> failure;
        HelperServiceStatus afterwards;
        Availability availability;
        const char* toast;
        std::vector<SystemSound> sounds;
    };
    const Case cases[] = {
        {"needs approval",
         std::nullopt,
         HelperServiceStatus::requiresApproval,
         Availability::requiresApproval,
         "Have an administrator allow your account to use the helper, then come back.",
         {}},
        {"ready",
         std::nullopt,
         HelperServiceStatus::enabled,
         Availability::ready,
         "Administrative helper installed.",
         {}},
        // A failed registration keeps the availability as it was.
        {"dismissed",
         RegistrationFailure{"pkexec", 126, "The request was dismissed."},
         HelperServiceStatus::enabled,
         Availability::notInstalled,
         "Couldn't connect to the helper: pkexec 126: The request was dismissed.",
         {SystemSound::failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AdminFixture fixture;
        fixture.registrar->failure = c.failure;
        fixture.registrar->afterwards = c.afterwards;
        AdminTasksViewModel model(fixture.services());
        // Differs from the availability both successful cases end with, so a missing update would
        // show. It is set before the signal is connected, which keeps this change out of the
        // count.
        model.setAvailability(Availability::notInstalled);
        int changes = 0;
        QObject::connect(&model, &AdminTasksViewModel::changed, [&] { ++changes; });

        model.installHelper();
        // No event has been processed since the call, so the outcome cannot have been applied yet,
        // however fast the registration was.
        EXPECT_TRUE(model.isInstalling());
        model.installHelper();  // a second press while the first is pending
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.isInstalling(); }));

        // Two presses give one registration. The second returns at the guard before emitting,
        // which is also why `changes` ends at 2 and not 3.
        EXPECT_EQ(fixture.registrar->calls, 1);
        EXPECT_EQ(model.availability(), c.availability);
        EXPECT_EQ(model.toast(), QString::fromUtf8(c.toast));
        EXPECT_EQ(fixture.sounds.played, c.sounds);
        EXPECT_EQ(changes, 2);  // installing, then its outcome
    }
}

TEST(AdminTasksViewModelTest, OneRunAtATimeThenTheTitleCompletedWithGlass) {
    test::AdminFixture fixture;
    test::FakePrivilegedHelper helper(fixture.socketPath(),
                                      MaintenanceResult{true, "Pressão de memória liberada."});
    // Without a listening socket the runs would fail for lack of a helper, and the expectations
    // below would seem to blame the model.
    ASSERT_TRUE(helper.bound());
    // The model still holds the initial "unavailable": the client decides readiness by itself.
    AdminTasksViewModel model(fixture.services());

    model.run(purgeTask());
    EXPECT_EQ(model.runningID(), "memory.purge");
    // The second call names the same task and the third a different one, so the guard is shown to
    // cover any run and not just a repeated id. Both are dropped before the start sound, so
    // `started` is expected once below.
    model.run(purgeTask());
    model.run(defaultAdminTasks()[1]);
    EXPECT_EQ(model.runningID(), "memory.purge");

    ASSERT_TRUE(test::processEventsUntil([&] { return !model.runningID(); }));
    // The fake helper's reply carries a sentence of its own, which must not appear here.
    EXPECT_EQ(model.toast(), QStringLiteral("Free Inactive Memory — completed."));
    EXPECT_EQ(fixture.sounds.played, (std::vector{SystemSound::started, SystemSound::succeeded}));
    EXPECT_EQ(helper.requests(), purgeRequests(1));

    // The next run may start once the answer is in.
    model.run(purgeTask());
    // The log is cumulative: one request from the first run and one from this run make two, and
    // the calls refused earlier add nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.runningID(); }));
    EXPECT_EQ(helper.requests(), purgeRequests(2));
}

// A message from the helper is shown as it came, and a failure without one falls back to a fixed
// text. The request counts separate the last two cases: a silent helper has received the request,
// while one that is not ready is not contacted, even though a successful reply is prepared.
TEST(AdminTasksViewModelTest, AFailedRunShowsWhyWithBasso) {
    struct Case {
        const char* name;
        bool ready;
        std::optional<MaintenanceResult> reply;  // none: the helper stays silent
        const char* toast;
        int requests;
    };
    const Case cases[] = {
        {"tool failed", true, MaintenanceResult{false, "a ferramenta terminou com código 1"},
         "a ferramenta terminou com código 1", 1},
        {"failed without a message", true, MaintenanceResult{false, std::nullopt}, "the operation failed", 1},
        {"silent helper", true, std::nullopt,
         "Couldn't connect to the helper: The helper did not answer in time.", 1},
        {"not ready", false, MaintenanceResult{true, std::nullopt},
         "The administrative helper is not installed.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AdminFixture fixture;
        fixture.status->value = c.ready ? HelperServiceStatus::enabled : HelperServiceStatus::notRegistered;
        test::FakePrivilegedHelper helper(fixture.socketPath(), c.reply);
        ASSERT_TRUE(helper.bound());
        // The silent case lasts until this deadline, so a short one keeps the test quick; in the
        // other contacted cases the fake helper has to answer within it.
        AdminTasksViewModel model(fixture.services(/*deadline=*/200ms));

        model.run(purgeTask());
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.runningID(); }));
        EXPECT_EQ(model.toast(), QString::fromUtf8(c.toast));
        // The start sound is expected even when the helper is not ready, because `run` plays it
        // before the client call that finds this out.
        EXPECT_EQ(fixture.sounds.played, (std::vector{SystemSound::started, SystemSound::failed}));
        EXPECT_EQ(helper.requests(), purgeRequests(c.requests));
    }
}

// The preference silences both the start and the success sound, but the toast must still arrive.
TEST(AdminTasksViewModelTest, SoundsOffPlaysNothing) {
    test::AdminFixture fixture;
    fixture.preferences.set(kSoundEnabledKey, false);
    test::FakePrivilegedHelper helper(fixture.socketPath(), MaintenanceResult{true, std::nullopt});
    AdminTasksViewModel model(fixture.services());
    model.run(purgeTask());
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.runningID(); }));
    EXPECT_EQ(model.toast(), QStringLiteral("Free Inactive Memory — completed."));
    EXPECT_TRUE(fixture.sounds.played.empty());
}

TEST(AdminTasksViewModelTest, StoringTheSameAvailabilityAgainIsNoChange) {
    test::AdminFixture fixture;
    AdminTasksViewModel model(fixture.services());
    int changes = 0;
    QObject::connect(&model, &AdminTasksViewModel::changed, [&] { ++changes; });
    // This is the model's initial value, so the equality check returns before emitting.
    model.setAvailability(Availability::unavailable);
    EXPECT_EQ(changes, 0);
    model.setAvailability(Availability::ready);
    model.setAvailability(Availability::ready);
    // Of the three stores only the change from unavailable to ready counts; the second ready
    // equals the stored value.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.availability(), Availability::ready);
}

}  // namespace
}  // namespace novra
