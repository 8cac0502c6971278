/*
 * Drives the model through its public calls and watches its state, totals and signals. Most tests
 * put FakeSources behind it: the test thread sends scan events through channels it holds, opens or
 * shuts a gate for disk readings, and sets the clock and the exceptions by hand. Results come back
 * through the Qt event loop, so a test has to process events until the expected state appears. The
 * last two tests use a real disk service and a real scanner over temporary folders.
 */
#include "app/access/dashboard/dashboard_view_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

#include "app/core/catalog/clean_catalog.h"
#include "app/core/language/language_bundle.h"
#include "app/core/language/localized.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using State = DashboardViewModel::EstimateState;
using Event = CleanScanner::Event;
using test::processEventsUntil;

constexpr std::int64_t kGB = 1'000'000'000;

// The model's workers deliver to the main thread through Qt's event loop, which needs an
// application object. It is made at the first need and shared by the later tests. The arguments
// are static as well, because QCoreApplication keeps referring to them as long as it lives.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "novra_access_models_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// With its defaults, and given a positive size, this is a candidate the estimate counts: low risk,
// bound for the Trash, unprotected. A test changes one property to see that it alone shuts the
// candidate out.
Candidate candidate(std::optional<std::int64_t> size, RiskLevel risk = RiskLevel::low,
                    std::optional<std::string> protectionReason = std::nullopt,
                    RemovalMode mode = RemovalMode::trash) {
    return Candidate{.id = Uuid::random(),
                     .path = "/home/u/.cache/item",
                     .sizeInBytes = size,
                     .category = CleanCategoryID{"user.caches"},
                     .reason = "Cache",
                     .risk = risk,
                     .isRebuildable = true,
                     .requiresAdmin = false,
                     .removalMode = mode,
                     .protectionReason = std::move(protectionReason),
                     .identity = std::nullopt};
}

CleanRule rule(std::string id, std::string path, RiskLevel risk) {
    CleanRule rule;
    rule.id = std::move(id);
    rule.title = "Caches";
    rule.group = "system";
    rule.paths = {std::move(path)};
    rule.risk = risk;
    rule.reason = "Rebuilt on demand";
    return rule;
}

// Stands in for the volume, the catalog and the scanner. Every scan gets a channel whose sending end
// the test holds, so it decides when each event arrives and when the stream ends.
struct FakeSources {
    // Guards what the pool's workers touch: the gate, the read counter, the reading, the scans and
    // their rules. The catalog, clock and exception fields are used on the main thread and go
    // without it.
    std::mutex mutex;
    std::condition_variable changed;
    bool diskGateOpen = true;
    int diskReads = 0;
    DiskSnapshot reading{.totalBytes = 500 * kGB, .freeBytes = 120 * kGB};
    int catalogLoads = 0;
    std::exception_ptr catalogError;
    std::vector<CleanRule> rules{rule("user.caches", "$XDG_CACHE_HOME", RiskLevel::low)};
    std::vector<Channel<Event>::Sender> scans;
    std::vector<std::vector<CleanRule>> scannedRules;
    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> exceptions;

    // Each source holds the fake by shared pointer, so a worker that is still busy when a test
    // ends does not lose it.
    static DashboardSources of(const std::shared_ptr<FakeSources>& fake) {
        DashboardSources sources;
        sources.readDisk = [fake] {
            std::unique_lock lock(fake->mutex);
            // Counted before the wait at the gate, so a test can see that a reading has begun
            // while it is held there. The wait lets go of the mutex, so the counter can be read
            // meanwhile.
            ++fake->diskReads;
            fake->changed.wait(lock, [&] { return fake->diskGateOpen; });
            return fake->reading;
        };
        sources.loadRules = [fake] {
            ++fake->catalogLoads;
            if (fake->catalogError) std::rethrow_exception(fake->catalogError);
            return fake->rules;
        };
        // The stop token is ignored on purpose of the setup: a test learns that the scan was given
        // up from the sender's own stop token, once the model has dropped the receiving end.
        sources.scan = [fake](std::vector<CleanRule> rules, std::stop_token) {
            auto [sender, receiver] = Channel<Event>::create();
            std::lock_guard lock(fake->mutex);
            fake->scans.push_back(sender);
            fake->scannedRules.push_back(std::move(rules));
            // There is no scanner to keep alive, so the owner is null.
            return RecoverableScan{nullptr, std::move(receiver)};
        };
        sources.now = [fake] { return fake->now; };
        sources.exceptions = [fake] { return fake->exceptions; };
        return sources;
    }

    std::size_t scanCount() {
        std::lock_guard lock(mutex);
        return scans.size();
    }
    int diskReadCount() {
        std::lock_guard lock(mutex);
        return diskReads;
    }
    // The sending end of the `index`th scan, once the model has started it.
    Channel<Event>::Sender scan(std::size_t index) {
        // The scan starts on a pool thread, some time after the model reports `estimating`. If it
        // does not start in time, the expectation fails and `at` throws instead of reading past
        // the end.
        EXPECT_TRUE(processEventsUntil([&] { return scanCount() > index; }));
        std::lock_guard lock(mutex);
        return scans.at(index);
    }
    void setDiskGate(bool open) {
        {
            // The lock ends before the notification, so a woken reading can take the mutex at
            // once.
            std::lock_guard lock(mutex);
            diskGateOpen = open;
        }
        changed.notify_all();
    }
};

class DashboardViewModelTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }

    // Records the value `recoverableBytes` has at each of its change signals into `totals_`.
    void recordTotals(DashboardViewModel& model) {
        // The model is also the connection's context, so the connection ends with it.
        QObject::connect(&model, &DashboardViewModel::recoverableBytesChanged, &model,
                         [this, &model] { totals_.push_back(model.recoverableBytes()); });
    }

    std::shared_ptr<FakeSources> fake_ = std::make_shared<FakeSources>();
    std::vector<std::int64_t> totals_;
};

// The landing's figures are background work on the shared pool: what the user asked for goes first.
TEST_F(DashboardViewModelTest, ItsReadingWaitsBehindUserInitiatedWorkOnThePool) {
    // One worker makes the order of the jobs visible, since they cannot overlap.
    DetachedWorkPool pool(1);
    std::promise<void> release;
    // Occupies the only worker until `release` is set, so both jobs below are queued before either
    // can run. A shared future is used because a plain one cannot be copied along with the lambda.
    pool.submit(TaskPriority::userInitiated, [gate = release.get_future().share()] { gate.wait(); });
    DashboardSources sources = FakeSources::of(fake_);
    sources.pool = &pool;
    DashboardViewModel model(sources);

    model.refreshSnapshot();
    // The -1 tells a job that did not run from one that ran and saw no readings.
    std::atomic<int> readsBeforeTheUsersWork{-1};
    // Queued after the reading but at a higher priority. It must run first and see 0 reads; in
    // plain queue order it would see 1.
    pool.submit(TaskPriority::userInitiated, [&] { readsBeforeTheUsersWork = fake_->diskReadCount(); });
    release.set_value();

    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoadingSnapshot(); }));
    EXPECT_EQ(readsBeforeTheUsersWork.load(), 0);
    EXPECT_EQ(model.snapshot(), fake_->reading);
}

TEST_F(DashboardViewModelTest, StartsEmptyAndStartsNothing) {
    DashboardViewModel model(FakeSources::of(fake_));
    EXPECT_EQ(model.snapshot(), std::nullopt);
    EXPECT_FALSE(model.isLoadingSnapshot());
    EXPECT_EQ(model.estimateState(), State::idle);
    EXPECT_EQ(model.recoverableBytes(), 0);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    // Gives anything the constructor might have posted a chance to show itself before the counters
    // are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(fake_->diskReadCount(), 0);
    EXPECT_EQ(fake_->catalogLoads, 0);
}

// Only what may go without a review counts: low risk, bound for the Trash, unprotected, with a size.
TEST_F(DashboardViewModelTest, EstimateCountsLowRiskSizedUnprotectedCandidatesAsTheyArrive) {
    DashboardViewModel model(FakeSources::of(fake_));
    recordTotals(model);
    model.refreshIfNeeded();
    // Both are set before refreshIfNeeded returns, so no events need processing here.
    EXPECT_TRUE(model.isLoadingSnapshot());
    EXPECT_EQ(model.estimateState(), State::estimating);

    const auto scan = fake_->scan(0);
    // Of these eight events, the first and the last count: 100 + 20 = 120. The others differ by
    // risk, protection, missing size, removal mode or by not being a candidate at all.
    scan.send(Event::candidate(candidate(100)));
    scan.send(Event::candidate(candidate(1000, RiskLevel::moderate)));
    scan.send(Event::candidate(candidate(1000, RiskLevel::high)));
    scan.send(Event::candidate(candidate(1000, RiskLevel::low, "Protegido")));
    scan.send(Event::candidate(candidate(std::nullopt)));
    scan.send(Event::inaccessibleRoot("/home/u/.cache/locked"));
    scan.send(Event::candidate(candidate(50, RiskLevel::low, std::nullopt, RemovalMode::permanent)));
    scan.send(Event::candidate(candidate(20)));
    // The 20 is sent last, so a total of 120 means the events before it were judged too. Had the
    // permanent one counted, the total would have gone from 100 to 150 and then 170, missing 120.
    ASSERT_TRUE(processEventsUntil([&] { return model.recoverableBytes() == 120; }));
    EXPECT_EQ(model.estimateState(), State::estimating);

    scan.close();
    ASSERT_TRUE(processEventsUntil([&] { return model.estimateState() == State::done; }));
    // The reset to 0 at the start leaves no entry, because the total was 0 already and an equal
    // value sends no signal.
    EXPECT_EQ(totals_, (std::vector<std::int64_t>{100, 120}));
    EXPECT_EQ(model.recoverableBytes(), 120);
    EXPECT_EQ(fake_->scannedRules, std::vector<std::vector<CleanRule>>{fake_->rules});
    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoadingSnapshot(); }));
    EXPECT_EQ(model.snapshot(), fake_->reading);
}

TEST_F(DashboardViewModelTest, LeavingTheLandingKeepsThePartialTotalAndShowingItAgainStartsOver) {
    DashboardViewModel model(FakeSources::of(fake_));
    model.refreshIfNeeded();
    const auto first = fake_->scan(0);
    first.send(Event::candidate(candidate(3 * kGB)));
    // The total must be above 0 before the landing is left; otherwise the state would become
    // `idle` instead of `cancelled`.
    ASSERT_TRUE(processEventsUntil([&] { return model.recoverableBytes() == 3 * kGB; }));

    model.cancelEstimate();
    EXPECT_EQ(model.estimateState(), State::cancelled);
    EXPECT_EQ(model.recoverableBytes(), 3 * kGB);
    // Ending the estimate ends the stream, which stops the scan.
    EXPECT_TRUE(processEventsUntil([&] { return first.stopToken().stop_requested(); }));
    // Sent after the cancellation, so it must neither add to the 3 GB nor let the closed stream
    // turn the state into `done`.
    first.send(Event::candidate(candidate(kGB)));
    first.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.estimateState(), State::cancelled);
    EXPECT_EQ(model.recoverableBytes(), 3 * kGB);

    model.refreshIfNeeded();
    EXPECT_EQ(model.estimateState(), State::estimating);
    // The partial total is cleared at once, before the second scan delivers anything, so the
    // result is 1 GB and not 4.
    EXPECT_EQ(model.recoverableBytes(), 0);
    const auto second = fake_->scan(1);
    second.send(Event::candidate(candidate(kGB)));
    second.close();
    ASSERT_TRUE(processEventsUntil([&] { return model.estimateState() == State::done; }));
    EXPECT_EQ(model.recoverableBytes(), kGB);
}

TEST_F(DashboardViewModelTest, LeavingBeforeAnythingWasCountedReturnsToIdle) {
    DashboardViewModel model(FakeSources::of(fake_));
    model.refreshIfNeeded();
    const auto scan = fake_->scan(0);
    // High risk, so it adds nothing whether or not it arrives before the cancellation. The total
    // is 0 either way.
    scan.send(Event::candidate(candidate(500, RiskLevel::high)));
    model.cancelEstimate();
    EXPECT_EQ(model.estimateState(), State::idle);
    EXPECT_EQ(model.recoverableBytes(), 0);
}

TEST_F(DashboardViewModelTest, ACatalogThatCannotBeLoadedFailsOnceAndIsNotRetried) {
    struct Case {
        std::exception_ptr error;
        std::string message;
    };
    // A load error supplies its own description; any other exception gets the general text.
    const auto malformed = CleanCatalog::LoadError::malformed("unexpected end of input");
    const Case cases[] = {
        {std::make_exception_ptr(malformed), malformed.errorDescription()},
        {std::make_exception_ptr(std::runtime_error("disk error")),
         localized("Unable to load the cleanup catalog.")},
    };
    for (const Case& c : cases) {
        // A new fake for each case, so the load counter starts at 0 and has to be 1 after two
        // showings.
        auto fake = std::make_shared<FakeSources>();
        fake->catalogError = c.error;
        DashboardViewModel model(FakeSources::of(fake));
        model.refreshIfNeeded();
        // The catalog is loaded on the calling thread, so the failure shows without processing
        // events.
        EXPECT_EQ(model.estimateState(), State::failed);
        EXPECT_EQ(model.errorMessage(), c.message);
        EXPECT_EQ(model.recoverableBytes(), 0);

        // `failed` is not among the states that restart an estimate, so the second showing does
        // not load the catalog again.
        model.refreshIfNeeded();
        EXPECT_EQ(fake->catalogLoads, 1);
        EXPECT_EQ(fake->scanCount(), 0u);
        EXPECT_EQ(model.estimateState(), State::failed);
    }
}

TEST_F(DashboardViewModelTest, TheCatalogFailureTextIsShipped) {
    const char* source = std::getenv("NOVRA_SOURCE_DIR");
    ASSERT_TRUE(source && *source);
    // Read straight from the source tree, so a key missing there is not hidden by whichever
    // language the process uses.
    const auto english = LanguageBundle::load(std::string(source) + "/resources/en.lproj");
    EXPECT_EQ(english->text("Unable to load the cleanup catalog."), "Unable to load the cleanup catalog.");
}

TEST_F(DashboardViewModelTest, ShowingTheLandingTwiceDuringAReadingStartsOneReading) {
    // The shut gate holds the first reading, so the calls below all arrive while it is under way.
    fake_->setDiskGate(false);
    DashboardViewModel model(FakeSources::of(fake_));
    model.refreshIfNeeded();
    model.refreshIfNeeded();
    model.refreshSnapshot();
    // Waits until the worker is inside the reading, so the checks that follow describe a reading
    // in progress and not one still queued.
    ASSERT_TRUE(processEventsUntil([&] { return fake_->diskReadCount() == 1; }));
    EXPECT_TRUE(model.isLoadingSnapshot());
    EXPECT_EQ(model.snapshot(), std::nullopt);

    fake_->setDiskGate(true);
    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoadingSnapshot(); }));
    EXPECT_EQ(model.snapshot(), fake_->reading);
    // Had one of the extra calls queued a reading, it could have run once the gate opened and
    // raised the count to 2.
    EXPECT_EQ(fake_->diskReadCount(), 1);
}

TEST_F(DashboardViewModelTest, EveryShowingReadsTheDiskAgainButKeepsAFreshEstimate) {
    DashboardViewModel model(FakeSources::of(fake_));
    model.refreshIfNeeded();
    // A stream closed without events still finishes the estimate, with a total of 0.
    fake_->scan(0).close();
    // The scan and the reading end independently. Both have to be over, because a showing during a
    // reading would skip the new one that is counted below.
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.estimateState() == State::done && !model.isLoadingSnapshot(); }));

    {
        std::lock_guard lock(fake_->mutex);
        fake_->reading.freeBytes = 180 * kGB;  // space freed meanwhile
    }
    // The estimate finished at the fake clock's start, so its age is now 599 seconds, just under
    // the limit of 600.
    fake_->now += DashboardViewModel::kEstimateLifetime - std::chrono::seconds(1);
    model.refreshIfNeeded();
    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoadingSnapshot(); }));
    EXPECT_EQ(model.snapshot()->freeBytes, 180 * kGB);
    EXPECT_EQ(fake_->diskReadCount(), 2);
    EXPECT_EQ(model.estimateState(), State::done);
    // A second scan would have raised this count; the finished estimate was kept.
    EXPECT_EQ(fake_->scanCount(), 1u);

    // Older than its lifetime: made again.
    fake_->now += std::chrono::seconds(2);
    // The age is now 601 seconds, so this showing starts a scan.
    model.refreshIfNeeded();
    EXPECT_EQ(model.estimateState(), State::estimating);
    fake_->scan(1).close();
    ASSERT_TRUE(processEventsUntil([&] { return model.estimateState() == State::done; }));
}

// An exception added after the estimate (in the settings) protects part of what it counted: the next
// showing makes it again, also when the old one is still running; the same exceptions keep it.
TEST_F(DashboardViewModelTest, AnEstimateFollowsTheUsersExceptions) {
    DashboardViewModel model(FakeSources::of(fake_));
    model.refreshIfNeeded();
    fake_->scan(0).send(Event::candidate(candidate(40 * kGB)));
    fake_->scan(0).close();
    ASSERT_TRUE(processEventsUntil([&] { return model.estimateState() == State::done; }));
    EXPECT_EQ(model.recoverableBytes(), 40 * kGB);

    fake_->exceptions = {"/home/u/.cache/item"};
    // The clock has not moved since the estimate finished, so the changed exceptions are the one
    // reason to start over.
    model.refreshIfNeeded();
    EXPECT_EQ(model.estimateState(), State::estimating);
    EXPECT_EQ(model.recoverableBytes(), 0) << "the old total is not shown as the new one";
    // Waits until this scan is recorded, so it keeps index 1 and the one started next gets index
    // 2.
    fake_->scan(1);  // started

    fake_->exceptions = {"/home/u/.cache/item", "/home/u/.cache/other"};
    model.refreshIfNeeded();
    fake_->scan(2);  // a running estimate under old exceptions starts over
    fake_->scan(1).send(Event::candidate(candidate(40 * kGB)));  // the abandoned scan counts for nothing
    fake_->scan(2).send(Event::candidate(candidate(2 * kGB)));
    fake_->scan(2).close();
    ASSERT_TRUE(processEventsUntil([&] { return model.estimateState() == State::done; }));
    // The total is 2 GB, not 42: the 40 GB came from a scan whose number is no longer the running
    // one.
    EXPECT_EQ(model.recoverableBytes(), 2 * kGB);

    model.refreshIfNeeded();
    EXPECT_EQ(model.estimateState(), State::done);
    // The exceptions are unchanged since the third scan began, so the last showing adds no fourth.
    EXPECT_EQ(fake_->scanCount(), 3u);
}

TEST_F(DashboardViewModelTest, ARemovalRunReturnsTheEstimateToIdle) {
    DashboardViewModel model(FakeSources::of(fake_));
    int finished = 0;
    QObject::connect(&model, &DashboardViewModel::removalRunFinished, [&] { ++finished; });
    model.refreshIfNeeded();
    auto scan = fake_->scan(0);
    scan.send(Event::candidate(candidate(2 * kGB)));
    scan.close();
    ASSERT_TRUE(processEventsUntil([&] { return model.estimateState() == State::done; }));

    // The finished estimate stays `done`, but the model now counts the landing as hidden.
    // Otherwise the run's end would start a new scan and the state would not be `idle`.
    model.cancelEstimate();  // the landing is gone
    model.removalRunEnded();
    EXPECT_EQ(model.estimateState(), State::idle);
    EXPECT_EQ(model.recoverableBytes(), 0);

    // Also while an estimate runs: what it still delivers is dropped.
    model.estimateRecoverable();
    scan = fake_->scan(1);
    scan.send(Event::candidate(candidate(kGB)));
    // The first 1 GB has to arrive before the run ends, so that there is a running total for it to
    // clear.
    ASSERT_TRUE(processEventsUntil([&] { return model.recoverableBytes() == kGB; }));
    model.removalRunEnded();
    // Arrives after the run's end, so the total has to stay at 0.
    scan.send(Event::candidate(candidate(kGB)));
    scan.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.estimateState(), State::idle);
    EXPECT_EQ(model.recoverableBytes(), 0);
    // The worker leaves its loop and drops the receiving end, which the sender sees as a stop
    // request. This happens on the pool, so it has to be waited for.
    EXPECT_TRUE(processEventsUntil([&] { return scan.stopToken().stop_requested(); }));

    // A failed estimate too, so the catalog is tried again after the run.
    fake_->catalogError = std::make_exception_ptr(std::runtime_error("unreadable"));
    // Called directly, not through a showing, so the model still counts the landing as hidden and
    // the run's end leaves it `idle`.
    model.estimateRecoverable();
    ASSERT_EQ(model.estimateState(), State::failed);
    model.removalRunEnded();
    EXPECT_EQ(model.estimateState(), State::idle);
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    // Every run's end is announced once, also when the estimate was idle already.
    EXPECT_EQ(finished, 3);
    model.removalRunEnded();
    EXPECT_EQ(finished, 4);
}

// A run started from the landing (the Trash emptied, preferences repaired) ends while the landing shows
// the figures: they are made again at once for the disk as the run left it.
TEST_F(DashboardViewModelTest, ARunEndingWhileTheLandingShowsEstimatesAgain) {
    DashboardViewModel model(FakeSources::of(fake_));
    model.refreshIfNeeded();
    auto scan = fake_->scan(0);
    scan.send(Event::candidate(candidate(2 * kGB)));
    scan.close();
    ASSERT_TRUE(processEventsUntil([&] { return model.estimateState() == State::done; }));
    // A reading still under way would make the run's end skip its own, and the count below would
    // stay at `reads`.
    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoadingSnapshot(); }));
    const int reads = fake_->diskReadCount();

    model.removalRunEnded();
    // No showing is needed in between: the landing has been visible since refreshIfNeeded, so the
    // run's end restarts the scan itself.
    EXPECT_EQ(model.estimateState(), State::estimating);
    EXPECT_EQ(model.recoverableBytes(), 0);
    auto again = fake_->scan(1);
    again.send(Event::candidate(candidate(kGB)));
    again.close();
    ASSERT_TRUE(processEventsUntil([&] { return model.estimateState() == State::done; }));
    EXPECT_EQ(model.recoverableBytes(), kGB);
    // The reading runs apart from the scan and may come later than its end, so it is waited for.
    EXPECT_TRUE(processEventsUntil([&] { return fake_->diskReadCount() == reads + 1; }));

    // Once the landing has left, a run's end only clears the figures.
    model.cancelEstimate();
    model.removalRunEnded();
    EXPECT_EQ(model.estimateState(), State::idle);
    QCoreApplication::processEvents();
    // Still the two scans from before the landing left.
    EXPECT_EQ(fake_->scanCount(), 2u);
}

// An automatic run that the desktop did not announce stays for the landing until the user has seen it
// there; one the desktop announced adds nothing. Each field signals only real changes.
TEST_F(DashboardViewModelTest, AnAutomaticRunNoNoticeToldOfWaitsUntilSeen) {
    DashboardViewModel model(FakeSources::of(fake_));
    // Signals are counted next to the values, so a repeated value that signals again is caught.
    int unseenChanges = 0, scheduleChanges = 0, activity = 0;
    QObject::connect(&model, &DashboardViewModel::unseenAutomaticRunChanged, [&] { ++unseenChanges; });
    QObject::connect(&model, &DashboardViewModel::automaticCleanupOnChanged, [&] { ++scheduleChanges; });
    QObject::connect(&model, &DashboardViewModel::activityRequested, [&] { ++activity; });
    const AutomaticRunReport run{
        .date = dateFromSecondsSince1970(1'750'000'000.0), .itemCount = 44, .bytesFreed = 80'000'000};

    model.automaticRunMovedItems(run, /*noticePosted=*/true);
    EXPECT_EQ(model.unseenAutomaticRun(), std::nullopt);
    model.automaticRunMovedItems(run, /*noticePosted=*/false);
    EXPECT_EQ(model.unseenAutomaticRun(), run);
    // The same report again equals the one held, so it sends no second signal.
    model.automaticRunMovedItems(run, /*noticePosted=*/false);
    EXPECT_EQ(unseenChanges, 1);

    model.dismissAutomaticRun();
    EXPECT_EQ(model.unseenAutomaticRun(), std::nullopt);
    // Closing the notice is not a request for the history; showing the run in the activity is.
    EXPECT_EQ(activity, 0);

    model.automaticRunMovedItems(run, /*noticePosted=*/false);
    model.showAutomaticRunInActivity();
    EXPECT_EQ(model.unseenAutomaticRun(), std::nullopt);
    EXPECT_EQ(activity, 1);
    // The four changes are the run arriving, being dismissed, arriving again and being shown in
    // the history. The announced run and the repeated one add none.
    EXPECT_EQ(unseenChanges, 4);

    EXPECT_FALSE(model.automaticCleanupOn());
    model.setAutomaticCleanupOn(true);
    // Setting the same value again has to stay silent, which keeps the count at 1.
    model.setAutomaticCleanupOn(true);
    EXPECT_TRUE(model.automaticCleanupOn());
    EXPECT_EQ(scheduleChanges, 1);
}

TEST_F(DashboardViewModelTest, ReadsTheVolumeOfItsDiskService) {
    test::TempDir folder;
    // This constructor takes the live sources. The test asks for a reading alone, so neither the
    // catalog nor the real home folder is touched.
    DashboardViewModel model(DiskMetricsService{folder.path()});
    model.refreshSnapshot();
    ASSERT_TRUE(processEventsUntil([&] { return model.snapshot().has_value(); }));
    // The reading is stored before the loading flag falls, both in one callback, so a wait for the
    // snapshot covers the flag as well.
    EXPECT_FALSE(model.isLoadingSnapshot());
    EXPECT_TRUE(model.snapshot()->totalBytes.has_value());
    // Compares the size and not the free space, which other programs can change between the two
    // readings.
    EXPECT_EQ(model.snapshot()->totalBytes, readVolumeSpace(folder.path()).totalBytes);

    DashboardViewModel missing(DiskMetricsService{folder / "missing"});
    missing.refreshSnapshot();
    ASSERT_TRUE(processEventsUntil([&] { return missing.snapshot().has_value(); }));
    // A folder that does not exist still yields a reading, but one without figures. That differs
    // from no reading, so the wait above can end.
    EXPECT_EQ(missing.snapshot(), DiskSnapshot{});
}

TEST_F(DashboardViewModelTest, EstimateWithTheRealScannerOverAFixtureFolder) {
    test::TempDir home;
    test::FixtureTree tree(home.path());
    tree.file("cache/a.bin", {.size = 8192});
    tree.file("cache/b.bin", {.size = 4096});
    // 8192 + 4096 = 12288 bytes.
    const std::int64_t expected = 8192 + 4096;

    DashboardSources sources = FakeSources::of(fake_);
    sources.loadRules = [] {
        // Both rules cover the same folder; the second has moderate risk, so its candidates must
        // not add to the total.
        return std::vector<CleanRule>{rule("user.caches", "~/cache", RiskLevel::low),
                                      rule("user.logs", "~/cache", RiskLevel::moderate)};
    };
    sources.scan = [home = home.path()](std::vector<CleanRule> rules, std::stop_token stop) {
        auto scanner = std::make_shared<CleanScanner>(PathPolicy{{}, home, {}}, AppProtectionPolicy{}, home,
                                                      [] { return std::chrono::system_clock::now(); });
        auto events = scanner->events(std::move(rules), std::move(stop));
        return RecoverableScan{std::move(scanner), std::move(events)};
    };
    DashboardViewModel model(std::move(sources));
    // Started directly, so the fake volume is not read and only the scan runs.
    model.estimateRecoverable();
    ASSERT_TRUE(processEventsUntil([&] { return model.estimateState() == State::done; }));
    // Allocated sizes: at least the bytes written, counted once (the moderate rule adds nothing).
    EXPECT_GE(model.recoverableBytes(), expected);
    // Counting both files twice would give at least 2 × 12288 = 24576 bytes, so the total has to
    // stay below that.
    EXPECT_LT(model.recoverableBytes(), 2 * expected);
}

}  // namespace
}  // namespace novra
