#include "app/features/clean/model/clean_execution.h"

#include <QPointer>
#include <atomic>
#include <chrono>
#include <optional>
#include <unordered_set>
#include <utility>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localized.h"
#include "app/core/removal/removal_run.h"
#include "app/features/clean/model/clean_built_in_rules.h"
#include "app/features/clean/model/clean_view_model.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/features/maintenance/model/trash_removal_run.h"
#include "app/ui/tasks/post_to_main_thread.h"
#include "app/ui/text/localized_text.h"
#include "platform/log/logger.h"
#include "platform/trash/mount_table.h"
#include "platform/trash/trash_folder.h"

namespace novra {

namespace {

constexpr const char* kCleanupComplete = "Cleanup complete";
constexpr const char* kTrashItemReason = "Item in the Trash — will be deleted permanently";

Date now() { return std::chrono::system_clock::now(); }

Candidate trashItemCandidate(const Candidate& moved, std::string pathInTrash, const ItemIdentity& identity) {
    return Candidate{.id = Uuid::random(),
                     .path = std::move(pathInTrash),
                     .sizeInBytes = moved.sizeInBytes,
                     .category = CleanCategoryID::trashEmpty(),
                     .reason = localized(kTrashItemReason),
                     .risk = RiskLevel::high,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::permanent,
                     .protectionReason = std::nullopt,
                     .identity = fs::EntryIdentity{identity.file, identity.kind}};
}

// Counts handled items on the run's thread and keeps at most one progress update queued for the main
// thread, which reads the count when it runs: a long run sends a few updates, not one per item.
struct ProgressRelay {
    std::atomic<std::int64_t> handled{0};
    std::atomic<bool> queued{false};
};

}  // namespace

// The run itself --------------------------------------------------------------------------------------------

CleanupPlan recheckedPlan(const CleanupPlan& plan, const LeftoverRecheck& recheck) {
    std::vector<Candidate> leftovers;
    for (const Candidate& candidate : plan.candidates) {
        if (isLeftoverCategory(candidate.category)) leftovers.push_back(candidate);
    }
    if (leftovers.empty()) return plan;

    std::unordered_set<Uuid> stillLeftovers;
    for (const Candidate& candidate : recheck(leftovers)) stillLeftovers.insert(candidate.id);
    CleanupPlan fresh{Uuid::random(), now(), {}, plan.keptPaths};
    for (const Candidate& candidate : plan.candidates) {
        // A leftover whose application came back stays on disk, without a result or a record.
        const bool cameBack =
            isLeftoverCategory(candidate.category) && !stillLeftovers.contains(candidate.id);
        if (cameBack || candidate.protectionReason) {
            fresh.keptPaths.push_back(candidate.path);
            continue;
        }
        fresh.candidates.push_back(candidate);
    }
    return fresh;
}

CleanRunReport runCleanRemoval(const CleanupPlan& input, bool quickClean,
                               std::shared_ptr<DeletionLogging> log, const LeftoverRecheck& recheck,
                               const PreferenceStore& preferences, std::stop_token stop,
                               const CleanRunCallbacks& callbacks,
                               const std::vector<ConfirmedTrashItem>& confirmedTrash) {
    CleanRunReport report;
    const CleanupPlan plan = recheckedPlan(input, recheck);
    if (stop.stop_requested()) {
        report.stoppedBeforeRemoval = true;
        report.cancelled = true;
        return report;
    }
    if (plan.candidates.size() != input.candidates.size() && callbacks.totalChanged)
        callbacks.totalChanged(static_cast<std::int64_t>(plan.candidates.size()));

    SafeActionCoordinator::Configuration configuration =
        SafeActionCoordinator::forCurrentRun(std::move(log), preferences)->configuration();
    const std::shared_ptr<KeepingTrashProvider> mover = keepMovedItems(configuration);
    RemovalRun run(std::move(configuration), stop, PathSet(plan.keptPaths));
    const TrashFolder& homeTrash = run.configuration().homeTrash;

    std::vector<Candidate> regular;
    std::vector<Candidate> installers;
    for (const Candidate& candidate : plan.candidates) {
        if (candidate.protectionReason) continue;
        (candidate.category == CleanCategoryID::installers() ? installers : regular).push_back(candidate);
    }

    // In the quick clean, what the run moved into this home's Trash, by the path and identity the move
    // gave it; another volume's Trash stays as it is.
    std::vector<ConfirmedTrashItem> moved;
    auto handled = [&](const OperationResult& result) {
        const std::optional<std::string> movedTo = mover->takeLastMoved();
        if (quickClean && result.outcome.kind == OperationOutcome::Kind::trashed && movedTo &&
            isDirectlyInTrash(*movedTo, homeTrash)) {
            if (const std::optional<ItemIdentity> identity = readItemIdentity(*movedTo))
                moved.push_back({trashItemCandidate(result.candidate, *movedTo, *identity), *identity});
        }
        if (callbacks.itemHandled) callbacks.itemHandled();
    };
    report.results = run.handle(regular, RemovalContext::cleanup, {}, handled);
    std::vector<OperationResult> installed =
        run.handle(installers, RemovalContext::userSelection, {}, handled);
    report.results.insert(report.results.end(), std::make_move_iterator(installed.begin()),
                          std::make_move_iterator(installed.end()));

    // The quick clean then deletes for good, in the same session, the Trash items the user confirmed and
    // what it moved itself; nothing after a stop or a history entry that could not be saved.
    if (quickClean && run.mayGoOn()) {
        std::vector<ConfirmedTrashItem> toDelete = confirmedTrash;
        toDelete.insert(toDelete.end(), moved.begin(), moved.end());
        report.trashResults = emptyConfirmedTrash(run, toDelete);
        report.trashEmptied = true;
    }
    report.historyFailed = run.historyFailed();
    report.cancelled = stop.stop_requested();
    return report;
}

// The view model's side ------------------------------------------------------------------------------------

void CleanViewModel::executeMove(SystemTasksViewModel* trashTask) {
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
    setExecutedCount(0);
    setExecutionTotal(static_cast<std::int64_t>(plan->candidates.size()));
    startRun(std::move(*plan), isQuickCleanFlow_, trashTask ? trashTask : &maintenance_);
}

void CleanViewModel::cancelExecution() {
    if (executeTask_) executeTask_->request_stop();
    executeTask_.reset();
    if (phase_ == Phase::executing) assignIfChanged(*this, runStopped_, true);
    if (phase_ != Phase::done) setPhase(Phase::done);
}

void CleanViewModel::setExecutedCount(std::int64_t count) { assignIfChanged(*this, executedCount_, count); }

void CleanViewModel::setExecutionTotal(std::int64_t total) { assignIfChanged(*this, executionTotal_, total); }

void CleanViewModel::startRun(CleanupPlan plan, bool quickClean, SystemTasksViewModel* trashTask) {
    std::stop_source stop;
    executeTask_ = stop;
    const std::uint64_t run = ++runID_;
    auto progress = std::make_shared<ProgressRelay>();
    QPointer<CleanViewModel> model(this);
    QPointer<SystemTasksViewModel> maintenance(trashTask);

    CleanRunCallbacks callbacks;
    callbacks.totalChanged = [model, run](std::int64_t total) {
        postToMainThread(model, [run, total](CleanViewModel& self) {
            if (self.runID_ == run) self.setExecutionTotal(total);
        });
    };
    callbacks.itemHandled = [model, run, progress] {
        progress->handled.fetch_add(1);
        if (progress->queued.exchange(true)) return;
        postToMainThread(model, [run, progress](CleanViewModel& self) {
            progress->queued.store(false);
            if (self.runID_ == run) self.setExecutedCount(progress->handled.load());
        });
    };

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
        [this, run, quickClean, maintenance](CleanRunReport report) {
            runEnded(run, quickClean, std::move(report), maintenance.data());
        },
        std::move(failed), stop);
}

void CleanViewModel::runEnded(std::uint64_t run, bool quickClean, CleanRunReport report,
                              SystemTasksViewModel* trashTask) {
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
