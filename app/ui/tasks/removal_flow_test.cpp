/*
 * Drives RemovalFlow with a recording sound player, in-memory preferences and a real history store
 * in a temporary directory. Runs work on a removal thread while the test processes events until
 * the value is delivered, and only then reads what the work wrote. The tests follow a run from its
 * refusal or start, through its history session and progress, to the sound and text of its end.
 * Variables captured by reference must outlive the run, which is why the tests wait for delivery
 * before they return.
 */
#include "app/ui/tasks/removal_flow.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <optional>
#include <thread>

#include "app/access/feedback/feedback_sounds.h"
#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/history/history_container.h"
#include "app/ui/tasks/trash_candidate.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/core_application.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::processEventsUntil;

// The candidate is the same for every result, because the tests using this vary only the outcome.
OperationResult resultOf(OperationOutcome outcome) {
    return OperationResult{.candidate = trashCandidateFor(ReviewedEntry{.path = "/home/u/item"}),
                           .outcome = std::move(outcome),
                           .finishedAt = {}};
}

// What a run saw of its history session.
struct SeenLog {
    // The defaults are the failing answers, so a value the work did not fill in cannot pass the
    // checks. The store pointer is only compared by address.
    ActivityStore* store = nullptr;
    std::optional<Uuid> session;
    bool startSaved = false;
    bool offMain = false;
};

class RemovalFlowTest : public ::testing::Test {
protected:
    // The tests process queued events and read qApp's thread, so an application object has to
    // exist first.
    void SetUp() override { test::ensureCoreApplication(); }

    std::shared_ptr<ActivityStore> openStore() {
        return std::make_shared<ActivityStore>(std::make_shared<HistoryContainer>(dir / "history.sqlite"));
    }

    test::TempDir dir;
    // The expected texts are written out in English, so the language is pinned for the length of
    // each test.
    test::ScopedEnvironment languageVariable{"LANGUAGE", "en"};
    MemoryPreferenceStore preferences;
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    // Declared last because members are built in order, and the flow's services are made from the
    // objects above it.
    RemovalFlow flow{ScreenServices{preferences, widgets, sounds, runs}};
};

TEST_F(RemovalFlowTest, WithoutAHistoryStoreNothingMayStartAndBassoPlays) {
    // A null store settles the answer before the registry is asked whether a run may begin.
    EXPECT_EQ(flow.refusalWithoutHistory(nullptr),
              std::optional<QString>("History unavailable; nothing was removed, for safety."));
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::failed});

    // Cleared so that the empty list below speaks for the permitted start alone.
    sounds.played.clear();
    EXPECT_EQ(flow.refusalWithoutHistory(openStore()), std::nullopt);
    EXPECT_TRUE(sounds.played.empty());
}

// While another removal runs, or once Novra is quitting, nothing may start and the screen is told why:
// before its run, or, for a run refused at its start, once when the run's failed value comes back.
TEST_F(RemovalFlowTest, WhileAnotherRemovalRunsOrNovraQuitsNothingStartsAndTheScreenIsToldWhy) {
    const QString another(
        "Another removal is still running. Nothing was removed; try again once it has finished.");
    // Holding this run keeps the registry occupied without any thread at work; resetting it
    // further down frees the place again.
    std::optional<RemovalRunRegistry::Run> other = runs.begin(std::stop_source());
    EXPECT_EQ(flow.refusalWithoutHistory(openStore()), std::optional<QString>(another));
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::failed});

    QObject model;
    std::optional<int> delivered;
    bool worked = false;
    // The fallback of -1 differs both from the work's 1 and from a default int of 0, so its
    // arrival shows which path delivered it.
    flow.start<int>(
        &model, openStore(),
        [&](std::shared_ptr<SessionDeletionLog>, std::stop_token) {
            worked = true;
            return 1;
        },
        [&](int value) { delivered = value; }, -1);
    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(*delivered, -1);
    EXPECT_FALSE(worked);
    // The refused start left a count of 1. This call uses it up, so the next one falls back to the
    // general text although the other removal still holds its place.
    EXPECT_EQ(flow.notStarted(), another);
    EXPECT_EQ(flow.notStarted(), QString("The removal could not start; nothing was moved."));

    other.reset();
    EXPECT_EQ(flow.refusalWithoutHistory(openStore()), std::nullopt);
    // With no run left to wait for, this puts the registry into its quitting state, where a start
    // is refused with the same text as for a running removal.
    runs.finishAllThen([] {});
    EXPECT_EQ(flow.refusalWithoutHistory(openStore()), std::optional<QString>(another));
}

// Goes through three ways of making a sound: a refusal, a run that did not start and a run that
// ended. The texts are still returned; only the player stays unused.
TEST_F(RemovalFlowTest, TheSoundSwitchSilencesEverySoundOfTheFlow) {
    preferences.set(kSoundEnabledKey, false);
    ASSERT_TRUE(flow.refusalWithoutHistory(nullptr).has_value());
    flow.notStarted();
    flow.ended({resultOf(OperationOutcome::failed("busy"))}, true);
    EXPECT_TRUE(sounds.played.empty());
}

// Each run writes into a session of its own over the screen's store, off the main thread, registered with
// the removal runs, and its value comes back to the model on the main thread.
TEST_F(RemovalFlowTest, EachRunHasANewSessionOverTheStoreAndReportsOnTheMainThread) {
    const std::shared_ptr<ActivityStore> store = openStore();
    QObject model;
    // Keeps the first run inside its work until the test has seen the registry busy. Both flags
    // are atomic because the test thread and the removal thread share them.
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    std::vector<SeenLog> seen;
    bool doneOnMain = true;

    auto startOne = [&] {
        flow.start<SeenLog>(
            &model, store,
            [&](std::shared_ptr<SessionDeletionLog> log, std::stop_token) {
                running = true;
                while (!release) std::this_thread::yield();
                // The log's details are copied out here, while the run still holds the log; the
                // main thread sees only this value.
                return SeenLog{.store = &log->store(),
                               .session = log->sessionID(),
                               .startSaved = log->recordStart(),
                               .offMain = QThread::currentThread() != qApp->thread()};
            },
            [&](SeenLog value) {
                // Accumulated with "and", so one delivery on the wrong thread leaves the flag
                // false whatever the later one does.
                doneOnMain = doneOnMain && QThread::currentThread() == qApp->thread();
                seen.push_back(value);
            });
    };

    startOne();
    ASSERT_TRUE(processEventsUntil([&] { return running.load(); }));
    EXPECT_TRUE(runs.isBusy());
    // It stays true from here on, so the second run passes the loop without waiting.
    release = true;
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 1; }));
    startOne();
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 2; }));

    EXPECT_TRUE(doneOnMain);
    for (const SeenLog& run : seen) {
        EXPECT_EQ(run.store, store.get());
        EXPECT_TRUE(run.startSaved);
        EXPECT_TRUE(run.offMain);
    }
    // Both optionals must hold a session before they are dereferenced below.
    ASSERT_TRUE(seen[0].session && seen[1].session);
    EXPECT_NE(*seen[0].session, *seen[1].session);
    EXPECT_TRUE(processEventsUntil([&] { return !runs.isBusy(); }));
}

// The exception must not escape the removal thread: the caller gets -1, the same way it would get
// a value. The lambda names its int return type because a body that only throws would deduce void.
TEST_F(RemovalFlowTest, ARunThatThrowsHandsBackTheFailedValue) {
    QObject model;
    std::optional<int> delivered;
    flow.start<int>(
        &model, openStore(),
        [](std::shared_ptr<SessionDeletionLog>, std::stop_token) -> int { throw std::runtime_error("no"); },
        [&](int value) { delivered = value; }, -1);
    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(*delivered, -1);
}

// A screen's move hands its candidates, a history session over its store and its progress to the mover,
// and hears the results back; a mover that throws leaves it with nothing.
TEST_F(RemovalFlowTest, AMoveOfASelectionRunsTheMoverAndHandsBackItsResults) {
    const std::shared_ptr<ActivityStore> store = openStore();
    const std::vector<Candidate> candidates = {trashCandidateFor(ReviewedEntry{.path = "/home/u/a"}),
                                               trashCandidateFor(ReviewedEntry{.path = "/home/u/b"})};
    std::vector<std::string> moved;
    const ActivityStore* seenStore = nullptr;
    std::vector<std::int64_t> heard;
    // Stands in for the real mover: it touches no files, marks each item as trashed and reports
    // progress after each one, so two items give 1 and then 2.
    const SelectionMove mover = [&](const std::vector<Candidate>& items, std::shared_ptr<DeletionLogging> log,
                                    std::stop_token, const RunProgressCallback& progress) {
        // The log lives only as long as the run: what it writes to is read while it does.
        const auto* session = dynamic_cast<const SessionDeletionLog*>(log.get());
        // A log of another type leaves this null, which fails the comparison with the store at the
        // end.
        seenStore = session != nullptr ? &session->store() : nullptr;
        SelectionRunResults run;
        for (const Candidate& item : items) {
            moved.push_back(item.path);
            run.results.push_back(resultOf(OperationOutcome::trashed()));
            progress(static_cast<std::int64_t>(moved.size()), static_cast<std::int64_t>(items.size()));
        }
        // Set although both items succeeded, to show that the flag reaches the caller unchanged.
        run.historyFailed = true;
        return run;
    };
    QObject model;
    // The outer optional says whether the callback has come, the inner one whether the run
    // produced results. A mover that throws gives a filled outer and an empty inner value.
    std::optional<std::optional<SelectionRunResults>> delivered;
    flow.moveSelection(
        &model, store, candidates, mover,
        [&](std::int64_t handled, std::int64_t) { heard.push_back(handled); },
        [&](std::optional<SelectionRunResults> run) { delivered = std::move(run); });
    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    ASSERT_TRUE(delivered->has_value());
    EXPECT_EQ((*delivered)->results.size(), 2U);
    EXPECT_TRUE((*delivered)->historyFailed);
    EXPECT_EQ(moved, (std::vector<std::string>{"/home/u/a", "/home/u/b"}));
    EXPECT_EQ(heard, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(seenStore, store.get());

    // Without the reset, the first run's value would satisfy the second wait at once.
    delivered.reset();
    // The progress callback may be empty here because this mover throws before it would report
    // anything.
    flow.moveSelection(
        &model, store, candidates,
        [](const std::vector<Candidate>&, std::shared_ptr<DeletionLogging>, std::stop_token,
           const RunProgressCallback&) -> SelectionRunResults { throw std::runtime_error("no"); },
        {}, [&](std::optional<SelectionRunResults> run) { delivered = std::move(run); });
    ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
    EXPECT_FALSE(delivered->has_value());
}

// What tellNotStarted needs of a screen's model: its change and announcement signals.
struct ToldModel {
    // Ordinary functions are enough: `emit` expands to nothing, so the template merely calls them
    // and the model need not be a QObject.
    void changed() { ++changes; }
    void announcement(const QString& text) { announced.push_back(text); }
    int changes = 0;
    std::vector<QString> announced;
};

// The message starts empty and so differs from the reason, which gives exactly one change signal.
// The announcement is made separately and does not depend on that comparison.
TEST_F(RemovalFlowTest, ARunThatNeverStartedIsToldOnTheModelAsItsMessageAndAnnouncement) {
    ToldModel model;
    std::optional<QString> message;
    flow.tellNotStarted(model, message);
    const QString reason("The removal could not start; nothing was moved.");
    EXPECT_EQ(message, std::optional<QString>(reason));
    EXPECT_EQ(model.changes, 1);
    EXPECT_EQ(model.announced, std::vector<QString>{reason});
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::failed});
}

// No start was refused here, so the count is 0 and the general text is given. The two calls play
// one failure sound each.
TEST_F(RemovalFlowTest, ARunThatNeverStartedOrThatTheHistoryStoppedSaysSoWithBasso) {
    EXPECT_EQ(flow.notStarted(), QString("The removal could not start; nothing was moved."));
    EXPECT_EQ(flow.stoppedByHistory(), QString("The history could not be written, so Novra stopped; the "
                                               "remaining items were left in place."));
    EXPECT_EQ(sounds.played, (std::vector<SystemSound>{SystemSound::failed, SystemSound::failed}));
}

TEST_F(RemovalFlowTest, TheEndPlaysTheOutcomesSoundAndNamesAStopByTheHistory) {
    struct Case {
        std::vector<OperationResult> results;
        bool historyFailed;
        SystemSound sound;
    };
    // The third row's only item failed, while the second mixes a success with a refusal and gets a
    // sound of its own. In the last row the item succeeded but the history failed: the sound
    // reports the item, the text reports the history.
    const std::vector<Case> cases = {
        {{resultOf(OperationOutcome::trashed())}, false, SystemSound::succeeded},
        {{resultOf(OperationOutcome::trashed()), resultOf(OperationOutcome::refusedProtected("kept"))},
         false,
         SystemSound::partlyRefused},
        {{resultOf(OperationOutcome::failed("busy"))}, false, SystemSound::failed},
        {{resultOf(OperationOutcome::trashed())}, true, SystemSound::succeeded},
    };
    for (const Case& c : cases) {
        // The player is shared by all the cases, and comparing the whole list shows that one end
        // plays exactly one sound.
        sounds.played.clear();
        const std::optional<QString> message = flow.ended(c.results, c.historyFailed);
        EXPECT_EQ(sounds.played, std::vector<SystemSound>{c.sound});
        if (c.historyFailed)
            EXPECT_EQ(message,
                      std::optional<QString>("The history could not be written, so Novra stopped; the "
                                             "remaining items were left in place."));
        else
            EXPECT_EQ(message, std::nullopt);
    }
}

}  // namespace
}  // namespace novra
