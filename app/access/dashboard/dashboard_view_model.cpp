/*
 * Fills the landing's disk figures and its estimate of recoverable space with work done on a pool,
 * and announces each changed value by a signal. Showing the landing starts a reading and, when
 * needed, a scan; the workers hand their results back to the main thread, where all fields are
 * changed. Each estimate has its own number, and `runningEstimate_` holds the one whose results
 * still count, so what a stopped scan has already posted is dropped on arrival. Stopping a scan
 * leaves the visible state alone: the caller has to set it.
 */
#include "app/access/dashboard/dashboard_view_model.h"

#include <QPointer>
#include <limits>
#include <utility>

#include "app/core/catalog/clean_catalog.h"
#include "app/core/language/localized.h"
#include "app/core/removal/removal_run.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/engines/clean/clean_scanner_for_current_run.h"
#include "app/ui/tasks/post_to_main_thread.h"
#include "app/ui/tasks/run_cancellable_detached.h"

namespace novra {

namespace {

constexpr std::string_view kCatalogUnavailable = "Unable to load the cleanup catalog.";

// What a cleanup would preselect and has a known size counts toward the estimate.
std::optional<std::int64_t> countedBytes(const CleanScanner::Event& event) {
    // The kind is checked first, because only a candidate event has a candidate to read.
    if (!event.isCandidate()) return std::nullopt;
    const Candidate& candidate = event.candidate();
    if (!isSafeWithoutReview(candidate) || !candidate.sizeInBytes) return std::nullopt;
    // With sizes of zero or less left out, the running total can only grow from 0, which the
    // overflow check in addRecoverable relies on.
    if (*candidate.sizeInBytes <= 0) return std::nullopt;
    return candidate.sizeInBytes;
}

}  // namespace

DashboardSources DashboardSources::live(DiskMetricsService metrics) {
    DashboardSources sources;
    sources.readDisk = [metrics = std::move(metrics)] { return metrics.snapshot(); };
    sources.loadRules = [] { return CleanCatalog::load().rules; };
    sources.scan = [](std::vector<CleanRule> rules, std::stop_token stop) {
        std::shared_ptr<CleanScanner> scanner = cleanScannerForCurrentRun();
        // The events are taken before the scanner is moved into the result, which then keeps it
        // alive for as long as they are read.
        auto events = scanner->events(std::move(rules), std::move(stop));
        return RecoverableScan{std::move(scanner), std::move(events)};
    };
    sources.now = [] { return std::chrono::steady_clock::now(); };
    sources.exceptions = [] { return UserWhitelistStore::protectedPaths(standardPreferences()); };
    return sources;
}

DashboardViewModel::DashboardViewModel(DiskMetricsService metrics, QObject* parent)
    : DashboardViewModel(DashboardSources::live(std::move(metrics)), parent) {}

DashboardViewModel::DashboardViewModel(DashboardSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
    // Settled once here, so the later calls can dereference the pool without a check.
    if (!sources_.pool) sources_.pool = &DetachedWorkPool::shared();
}

// Without the stop request, the worker would go on reading the scan for a model that is gone.
DashboardViewModel::~DashboardViewModel() { stopEstimateTask(); }

void DashboardViewModel::refreshIfNeeded() {
    shown_ = true;
    // The volume is read on every showing: a cleanup, a download or another program may have changed it.
    if (!isLoadingSnapshot_) refreshSnapshot();
    // Asked before anything is restarted, because estimateRecoverable replaces the exceptions this
    // compares with.
    const bool otherExceptions = exceptionsChanged();
    if (otherExceptions) stopEstimateTask();
    const bool restart = otherExceptions || estimateState_ == EstimateState::idle ||
                         estimateState_ == EstimateState::cancelled ||
                         (estimateState_ == EstimateState::done && isEstimateStale());
    if (restart) {
        // estimateRecoverable returns at once while the state is `estimating`. The scan has just
        // been stopped, so without this step nothing would take its place.
        if (estimateState_ == EstimateState::estimating) setEstimateState(EstimateState::idle);
        estimateRecoverable();
    }
}

void DashboardViewModel::followExceptions() {
    if (!exceptionsChanged()) return;
    stopEstimateTask();
    if (estimateState_ == EstimateState::estimating) setEstimateState(EstimateState::idle);
    estimateRecoverable();
}

// An idle estimate has counted nothing and a failed one is not repeated, so neither asks for the
// exceptions. The lists are compared in order: the same paths in another order count as a change.
bool DashboardViewModel::exceptionsChanged() const {
    return sources_.exceptions && estimateState_ != EstimateState::failed &&
           estimateState_ != EstimateState::idle && sources_.exceptions() != estimatedExceptions_;
}

void DashboardViewModel::refreshSnapshot() {
    if (isLoadingSnapshot_) return;
    // Set before the work is handed over, so a second request made before the worker starts is
    // turned away.
    setLoadingSnapshot(true);
    runCancellableDetached(
        TaskPriority::utility, {}, this,
        [readDisk = sources_.readDisk](std::stop_token) {
            DiskSnapshot reading;
            try {
                reading = readDisk();
            } catch (...) {
                // A reading that cannot be taken is a reading without figures.
            }
            return reading;
        },
        [this](DiskSnapshot reading) {
            // The reading goes in before the flag falls, so whoever reacts to the end of loading
            // finds the new figures.
            setSnapshot(reading);
            setLoadingSnapshot(false);
        },
        *sources_.pool);
}

void DashboardViewModel::estimateRecoverable() {
    if (estimateState_ == EstimateState::estimating) return;
    setErrorMessage(std::nullopt);
    setRecoverableBytes(0);
    estimateFinishedAt_.reset();

    std::vector<CleanRule> rules;
    std::optional<std::string> failure;
    try {
        // Runs on the caller's thread, so a broken catalog has made the estimate `failed` by the
        // time this method returns.
        rules = sources_.loadRules();
    } catch (const CleanCatalog::LoadError& error) {
        failure = error.errorDescription();
    } catch (...) {
        failure = localized(kCatalogUnavailable);
    }
    if (failure) {
        if (failure->empty()) failure = localized(kCatalogUnavailable);
        setErrorMessage(std::move(failure));
        setEstimateState(EstimateState::failed);
        return;
    }

    stopEstimateTask();
    // Noted before the scan starts, so an exception added while it runs shows up as a difference
    // at the next check.
    if (sources_.exceptions) estimatedExceptions_ = sources_.exceptions();
    const std::uint64_t estimate = nextEstimate_++;
    runningEstimate_ = estimate;
    // A stop source that has been asked to stop stays that way, so each estimate needs a new one.
    estimateStop_ = std::stop_source();
    setEstimateState(EstimateState::estimating);

    runCancellableDetached(
        TaskPriority::utility, estimateStop_.get_token(), this,
        [scan = sources_.scan, rules = std::move(rules), model = QPointer<DashboardViewModel>(this),
         estimate](std::stop_token stop) mutable {
            try {
                RecoverableScan running = scan(std::move(rules), stop);
                while (auto event = running.events.receive(stop)) {
                    if (const auto bytes = countedBytes(*event)) {
                        // Each size is posted by itself instead of being summed here, so the total
                        // on screen grows during the scan. The worker holds the model by QPointer,
                        // which turns null when the model is deleted.
                        postToMainThread(model, [estimate, bytes = *bytes](DashboardViewModel& self) {
                            self.addRecoverable(estimate, bytes);
                        });
                    }
                }
            } catch (...) {
                // A scan that breaks off ends its stream like one that finished: the total stands as counted.
            }
            return stop.stop_requested();
        },
        [this, estimate](bool stopped) {
            // The worker's answer can be out of date: a stop may come after it returned false.
            // finishEstimate therefore compares the number again.
            if (!stopped) finishEstimate(estimate);
        },
        *sources_.pool);
}

void DashboardViewModel::cancelEstimate() {
    // Makes a removal run that ends later clear the figures without starting a new scan.
    shown_ = false;
    stopEstimateTask();
    if (estimateState_ == EstimateState::estimating)
        setEstimateState(recoverableBytes_ > 0 ? EstimateState::cancelled : EstimateState::idle);
}

void DashboardViewModel::removalRunEnded() {
    stopEstimateTask();
    estimateFinishedAt_.reset();
    setErrorMessage(std::nullopt);
    setRecoverableBytes(0);
    // `idle` is one of the states that make refreshIfNeeded start an estimate, so the reset has to
    // come before that call.
    setEstimateState(EstimateState::idle);
    // Figures on screen are made again for the disk as the run left it.
    if (shown_) refreshIfNeeded();
    // Comes last, so listeners find the old figures gone and, on a visible landing, the new
    // estimate under way or failed.
    emit removalRunFinished();
}

void DashboardViewModel::setAutomaticCleanupOn(bool on) {
    if (automaticCleanupOn_ == on) return;
    automaticCleanupOn_ = on;
    emit automaticCleanupOnChanged();
}

void DashboardViewModel::automaticRunMovedItems(const AutomaticRunReport& run, bool noticePosted) {
    if (noticePosted || run.itemCount <= 0) return;
    setUnseenAutomaticRun(run);
}

void DashboardViewModel::dismissAutomaticRun() { setUnseenAutomaticRun(std::nullopt); }

void DashboardViewModel::showAutomaticRunInActivity() {
    // Cleared first, so the notice is already gone when the history is asked for.
    setUnseenAutomaticRun(std::nullopt);
    emit activityRequested();
}

void DashboardViewModel::stopEstimateTask() {
    if (!runningEstimate_) return;
    estimateStop_.request_stop();
    runningEstimate_.reset();
}

bool DashboardViewModel::isEstimateStale() const {
    // An estimate without a finish time is not stale, and one aged exactly ten minutes still
    // counts as fresh.
    return estimateFinishedAt_ && sources_.now() - *estimateFinishedAt_ > kEstimateLifetime;
}

void DashboardViewModel::addRecoverable(std::uint64_t estimate, std::int64_t bytes) {
    if (runningEstimate_ != estimate) return;
    // The sum stops at the largest value instead of overflowing. With a total 5 below the maximum
    // and 10 more bytes, `room` is 5, so the total becomes the maximum.
    const std::int64_t room = std::numeric_limits<std::int64_t>::max() - recoverableBytes_;
    setRecoverableBytes(bytes > room ? std::numeric_limits<std::int64_t>::max() : recoverableBytes_ + bytes);
}

void DashboardViewModel::finishEstimate(std::uint64_t estimate) {
    if (runningEstimate_ != estimate) return;
    runningEstimate_.reset();
    // The time is stored before the state changes, so a listener that refreshes on `done` does not
    // see an estimate without an age.
    estimateFinishedAt_ = sources_.now();
    setEstimateState(EstimateState::done);
}

void DashboardViewModel::setSnapshot(std::optional<DiskSnapshot> value) {
    // A first reading without any figures still differs from no reading at all, so it is stored
    // and announced.
    if (snapshot_ == value) return;
    snapshot_ = std::move(value);
    emit snapshotChanged();
}

void DashboardViewModel::setLoadingSnapshot(bool value) {
    if (isLoadingSnapshot_ == value) return;
    isLoadingSnapshot_ = value;
    emit isLoadingSnapshotChanged();
}

void DashboardViewModel::setEstimateState(EstimateState value) {
    if (estimateState_ == value) return;
    estimateState_ = value;
    emit estimateStateChanged();
}

void DashboardViewModel::setRecoverableBytes(std::int64_t value) {
    if (recoverableBytes_ == value) return;
    recoverableBytes_ = value;
    emit recoverableBytesChanged();
}

void DashboardViewModel::setErrorMessage(std::optional<std::string> value) {
    if (errorMessage_ == value) return;
    errorMessage_ = std::move(value);
    emit errorMessageChanged();
}

void DashboardViewModel::setUnseenAutomaticRun(std::optional<AutomaticRunReport> value) {
    if (unseenAutomaticRun_ == value) return;
    unseenAutomaticRun_ = value;
    emit unseenAutomaticRunChanged();
}

}  // namespace novra
