// The Clean screen's side of its removal run: starting it on a thread of its own, its progress and what
// its end shows, sounds and records.

#include <QPointer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/removal/clean_removal_run.h"
#include "app/core/removal/removal_run.h"
#include "app/features/clean/model/clean_view_model.h"
#include "app/ui/tasks/post_to_main_thread.h"
#include "app/ui/tasks/removal_thread.h"
#include "app/ui/tasks/trash_task.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr const char* kCleanupComplete = "Cleanup complete";

Date now() { return std::chrono::system_clock::now(); }

// What the run's thread has counted: items handled, and the total once the leftover check changed it.
struct RunCounts {
    std::atomic<std::int64_t> handled{0};
    std::atomic<std::int64_t> total{0};
};

}  // namespace

void CleanViewModel::executeMove(TrashTask* trashTask) {
    setShowConfirmation(false);
    setShowQuickCleanConfirmation(false);
    if (phase_ == Phase::executing) return;

    std::optional<CleanupPlan> plan = buildPlan();
    assignIfChanged(*this, pendingTrashScope_, std::optional<CleanTrashScope>());
    if (!plan) {
        // The quick clean may only have Trash items to empty.
        if (!isQuickCleanFlow_ || quickCleanTrashCandidates_.empty()) return;
        plan = CleanupPlan{Uuid::random(), now(), {}};
    }
    if (std::optional<QString> refusal = removal_.refusalWithoutHistory(activityStore_)) {
        setErrorMessage(std::move(refusal));
        assignIfChanged(*this, isQuickCleanFlow_, false);
        return;
    }

    setPhase(Phase::executing);
    assignIfChanged(*this, runStopped_, false);
    assignIfChanged(*this, trashEmptied_, false);
    setTrashResults({}, 0);
    setExecutedCount(0);
    setExecutionTotal(static_cast<std::int64_t>(plan->candidates.size()));
    startRun(std::move(*plan), isQuickCleanFlow_, trashTask ? trashTask : &maintenance_);
}

void CleanViewModel::takeRunProgress() {
    if (phase_ != Phase::executing) return;
    setExecutedCount(runProgress_.progress().done);
}

void CleanViewModel::cancelExecution() {
    if (executeTask_) executeTask_->request_stop();
    executeTask_.reset();
    if (phase_ == Phase::executing) assignIfChanged(*this, runStopped_, true);
    if (phase_ != Phase::done) setPhase(Phase::done);
}

void CleanViewModel::setExecutedCount(std::int64_t count) { assignIfChanged(*this, executedCount_, count); }

void CleanViewModel::setExecutionTotal(std::int64_t total) { assignIfChanged(*this, executionTotal_, total); }

void CleanViewModel::startRun(CleanupPlan plan, bool quickClean, TrashTask* trashTask) {
    std::stop_source stop;
    executeTask_ = stop;
    const std::uint64_t run = ++runID_;
    QPointer<CleanViewModel> model(this);
    QPointer<TrashTask> maintenance(trashTask);

    // The run's thread only counts; the main thread samples the count a few times a second (runProgress_),
    // so a run of a hundred thousand items costs the screen a few redraws a second, never one per item.
    const RunProgressCallback report = runProgress_.start();
    auto counts = std::make_shared<RunCounts>();
    CleanRunCallbacks callbacks;
    callbacks.totalChanged = [model, run, counts, report](std::int64_t total) {
        counts->total.store(total);
        postToMainThread(model, [run, total](CleanViewModel& self) {
            if (self.runID_ == run) self.setExecutionTotal(total);
        });
        report(counts->handled.load(), total);
    };
    callbacks.itemHandled = [counts, report] {
        report(counts->handled.fetch_add(1) + 1, counts->total.load());
    };

    std::unordered_set<std::string> confirmedTrash;
    if (quickClean) {
        for (const Candidate& item : quickCleanTrashCandidates_) confirmedTrash.insert(item.path);
    }
    CleanRunReport failed;
    failed.failedToStart = true;
    removal_.start<CleanRunReport>(
        this, activityStore_,
        [plan = std::move(plan), quickClean, recheck = sources_.recheckLeftovers,
         preferences = &services_.preferences, callbacks = std::move(callbacks),
         confirmedTrash = quickClean
                              ? pairWithIdentities(quickCleanTrashCandidates_, quickCleanTrashIdentities_)
                              : std::vector<ConfirmedTrashItem>()](std::shared_ptr<SessionDeletionLog> log,
                                                                   std::stop_token token) {
            return runCleanRemoval(plan, quickClean, log, recheck, *preferences, token, callbacks,
                                   confirmedTrash);
        },
        [this, run, quickClean, maintenance,
         confirmedTrash = std::move(confirmedTrash)](CleanRunReport report) {
            runEnded(run, quickClean, std::move(report), maintenance.data(), confirmedTrash);
        },
        std::move(failed), stop);
}

void CleanViewModel::setTrashResults(std::vector<OperationResult> results, std::int64_t alreadyInTrash) {
    if (results.empty() && trashResults_.empty()) return;
    trashResults_ = std::move(results);
    trashResultsAlreadyInTrash_ = alreadyInTrash;
    emit changed();
}

void CleanViewModel::runEnded(std::uint64_t run, bool quickClean, CleanRunReport report, TrashTask* trashTask,
                              const std::unordered_set<std::string>& confirmedTrash) {
    // The last count of this run is shown before what the run did.
    if (run == runID_) runProgress_.finish();
    if (report.failedToStart) {
        // Nothing was touched: the review comes back as it was, with the reason.
        if (run != runID_ || phase_ != Phase::executing) return;
        assignIfChanged(*this, isQuickCleanFlow_, false);
        setPhase(Phase::review);
        const QString reason = removal_.notStarted();
        setErrorMessage(reason);
        emit announcement(reason);
        return;
    }
    if (report.stoppedBeforeRemoval) return;
    // A newer run owns the fields now.
    if (run != runID_) return;
    // A stopped run's result page is already showing; once the user has left it (a new scan), what the
    // run did is in the history and the Trash, and the screen is not taken back.
    if (report.cancelled && phase_ != Phase::done) return;

    setResults(std::move(report.results));
    assignIfChanged(*this, runStopped_, report.cancelled);
    if (report.historyFailed) setErrorMessage(RemovalFlow::historyStoppedText());

    if (quickClean) {
        if (report.trashEmptied) {
            // The Trash card and its notice tell what the emptying did, as for an emptying of their own.
            if (trashTask) trashTask->reportTrashEmptied(report.trashResults, report.historyFailed);
            // The result tells these deletions too: the Trash items the user had confirmed, and what this
            // run moved there first.
            const auto alreadyInTrash = std::count_if(
                report.trashResults.begin(), report.trashResults.end(), [&](const OperationResult& result) {
                    return confirmedTrash.contains(result.candidate.path);
                });
            setTrashResults(std::move(report.trashResults), alreadyInTrash);
            assignIfChanged(*this, trashEmptied_, true);
        }
        assignIfChanged(*this, isQuickCleanFlow_, false);
    }

    const std::int64_t freed = freedBytes();
    if (!report.cancelled) {
        const std::optional<QString> stopped = removal_.ended(results_, report.historyFailed);
        emit announcement(stopped.value_or(localizedText(kCleanupComplete)));
    }
    if (phase_ != Phase::done) setPhase(Phase::done);
    if (!report.cancelled || freed >= 1)
        services_.widgets.recordLastCleanup(freed, WidgetFacts::Category::clean, now());
    if (freed >= 1 && !report.historyFailed && !report.cancelled)
        RequestsReviewAfterSuccess::recordSuccess(services_.preferences, now());
}

}  // namespace novra
