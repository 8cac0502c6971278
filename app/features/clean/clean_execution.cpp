/*
 * Removes the items of a confirmed plan on a detached thread and brings the outcome back to the
 * view model on the main thread. `executeMove` checks the preconditions and resets the screen's
 * fields, `startRun` starts the thread, `runCleanRemoval` does the work and `runEnded` publishes
 * its report. Progress and the report cross threads as queued calls that carry the run's number,
 * so an older run cannot overwrite the fields of a newer one. Cancelling requests a stop and shows
 * the result page at once, while the thread still finishes the item in hand.
 */
#include "app/features/clean/clean_execution.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/access/feedback/feedback_sounds.h"
#include "app/access/feedback/requests_review_after_success.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localized.h"
#include "app/core/removal/kept_in_place.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "app/features/clean/clean_built_in_rules.h"
#include "app/features/clean/clean_view_model.h"
#include "app/features/maintenance/system_tasks_view_model.h"
#include "app/shell/design/localized_text.h"
#include "app/shell/support/removal_runs.h"
#include "platform/log/logger.h"
#include "platform/trash/mount_table.h"

namespace novra {

namespace {

constexpr const char* kNoHistory = "History unavailable; nothing was removed, for safety.";
constexpr const char* kHistoryStopped =
    "The history could not be written, so Novra stopped; the remaining items were left in place.";
constexpr const char* kCleanupComplete = "Cleanup complete";
constexpr const char* kTrashItemReason = "Item in the Trash — will be deleted permanently";

Date now() { return std::chrono::system_clock::now(); }

// Reuses the mover of the configured provider when that is the system one. Any other provider, or
// none, since a cast of null gives null, leads to a new mover for the configured home Trash, this
// process's mounts and its user id.
TrashMover moverOf(const SafeActionCoordinator::Configuration& configuration) {
    if (const auto* system = dynamic_cast<const SystemTrashProvider*>(configuration.trash.get()))
        return system->mover();
    return TrashMover(configuration.homeTrash, kSelfMountInfoPath, ::getuid());
}

// Describes a file that was just moved as a new item for permanent deletion. It gets its own id,
// which later keys its identity, and the size is carried over from before the move, not measured
// again.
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

// Posts `work` to the main thread; it runs only while `model` exists.
template <class Work>
void postToModel(QPointer<CleanViewModel> model, Work work) {
    // The call is queued on the application object, so the run's thread never touches the model.
    // The pointer is tested only when the call runs on the main thread; if the model is gone by
    // then, the work is dropped.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model = std::move(model), work = std::move(work)]() mutable {
            if (model) work(*model);
        },
        Qt::QueuedConnection);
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
    // With no leftovers the search is skipped and the plan keeps its id. Protected items are then
    // still in it; `runCleanRemoval` passes over them itself.
    if (leftovers.empty()) return plan;

    // Matching is by id, so `recheck` has to return candidates with the ids it was given; one
    // found again under a new id counts as no longer a leftover.
    std::unordered_set<Uuid> stillLeftovers;
    for (const Candidate& candidate : recheck(leftovers)) stillLeftovers.insert(candidate.id);
    CleanupPlan fresh{Uuid::random(), now(), {}, plan.keptPaths};
    for (const Candidate& candidate : plan.candidates) {
        // A leftover whose application came back stays on disk, without a result or a record.
        const bool cameBack = isLeftoverCategory(candidate.category) && !stillLeftovers.contains(candidate.id);
        // Dropped paths join the kept ones, so the items that remain are later checked against
        // them too. With 10 items, 4 of them leftovers, 3 found again and none protected, the new
        // plan has 9 items and one more kept path.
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
                               const CleanRunCallbacks& callbacks) {
    CleanRunReport report;
    const CleanupPlan plan = recheckedPlan(input, recheck);
    // A stop during the search returns before a coordinator exists, so there are no results and no
    // history records.
    if (stop.stop_requested()) {
        report.stoppedBeforeRemoval = true;
        report.cancelled = true;
        return report;
    }
    if (plan.candidates.size() != input.candidates.size() && callbacks.totalChanged)
        callbacks.totalChanged(static_cast<std::int64_t>(plan.candidates.size()));

    // This coordinator serves only to obtain the current configuration. Its provider is read by
    // `moverOf` before being replaced, so the order of these lines matters. The new provider is
    // also held here, because the loop asks it where each item went.
    SafeActionCoordinator::Configuration configuration =
        SafeActionCoordinator::forCurrentRun(nullptr, preferences)->configuration();
    auto mover = std::make_shared<KeepingTrashProvider>(moverOf(configuration));
    configuration.trash = mover;
    configuration.log = std::move(log);
    SafeActionCoordinator coordinator(std::move(configuration));
    const TrashFolder& homeTrash = coordinator.configuration().homeTrash;

    const PathSet kept(plan.keptPaths);
    // Installers are kept apart so that they run last and under their own removal context.
    // Protected items enter neither group and get no result.
    std::vector<Candidate> regular;
    std::vector<Candidate> installers;
    for (const Candidate& candidate : plan.candidates) {
        if (candidate.protectionReason) continue;
        (candidate.category == CleanCategoryID::installers() ? installers : regular).push_back(candidate);
    }

    // False when the run must not go on: stopped, or a record was not written.
    auto runGroup = [&](const std::vector<Candidate>& group, RemovalContext context) {
        // The stop is looked at between items only, so a removal that has begun is also recorded.
        // Taking the mover's last path at the start of each pass discards a leftover value, so an
        // earlier item's location is not mistaken for this one's.
        for (const Candidate& candidate : group) {
            if (stop.stop_requested()) return false;
            (void)mover->takeLastMoved();
            // A refused item never reaches the coordinator's `remove`, but its refusal is recorded
            // and counted like any other outcome.
            std::optional<OperationOutcome> refusal = keptInPlaceRefusal(candidate, kept);
            const OperationOutcome outcome = refusal ? std::move(*refusal) : coordinator.remove(candidate, context);
            SafeActionCoordinator::RecordedResult recorded = coordinator.recordResult(candidate, outcome);
            report.results.push_back(std::move(recorded.result));
            if (quickClean && outcome.kind == OperationOutcome::Kind::trashed) {
                // Only what went into this home's Trash is emptied; another volume's Trash stays as it is.
                const std::optional<std::string> moved = mover->takeLastMoved();
                // The identity is read straight after the move, while the path is known. If there
                // is no path, or no identity can be read, the item stays in the Trash and is not
                // put forward for permanent deletion.
                const std::optional<ItemIdentity> identity =
                    moved && isDirectlyInTrash(*moved, homeTrash) ? readItemIdentity(*moved) : std::nullopt;
                if (identity) {
                    Candidate item = trashItemCandidate(candidate, *moved, *identity);
                    // The id is read here before the next line moves the item away.
                    report.movedIdentities.emplace(item.id, *identity);
                    report.movedToTrash.push_back(std::move(item));
                }
            }
            if (callbacks.itemHandled) callbacks.itemHandled();
            // The item's result is already in the report and counted. Ending here means that at
            // most one outcome of the run lacks its history record.
            if (!recorded.recorded) {
                report.historyFailed = true;
                return false;
            }
        }
        return true;
    };
    // Installers start only if the regular group ran to its end. The second return value is not
    // needed, since the report already holds the reason for an early end.
    if (runGroup(regular, RemovalContext::cleanup)) runGroup(installers, RemovalContext::userSelection);
    // The token is read once more, so a stop that arrives after the last item also marks the run
    // as cancelled.
    report.cancelled = stop.stop_requested();
    return report;
}

// The view model's side ------------------------------------------------------------------------------------

void CleanViewModel::executeMove(SystemTasksViewModel* trashTask) {
    // Both confirmations close before the phase is checked, so confirming again during a run
    // closes the sheet and starts nothing.
    setShowConfirmation(false);
    setShowQuickCleanConfirmation(false);
    if (phase_ == Phase::executing) return;

    std::optional<CleanupPlan> plan = buildPlan();
    assign(pendingTrashScope_, std::optional<CleanTrashScope>());
    if (!plan) {
        // The quick clean may only have Trash items to empty.
        if (!isQuickCleanFlow_ || quickCleanTrashCandidates_.empty()) return;
        // An empty plan still goes through a normal run, because the Trash is emptied in
        // `runEnded`, after the thread reports.
        plan = CleanupPlan{Uuid::random(), now(), {}};
    }
    // Tested before the phase changes, so without a history the screen stays where it was and
    // shows the error.
    if (!activityStore_) {
        setErrorMessage(localizedText(kNoHistory));
        playSound(SystemSound::basso);
        assign(isQuickCleanFlow_, false);
        return;
    }

    setPhase(Phase::executing);
    assign(runStopped_, false);
    assign(trashEmptied_, false);
    setExecutedCount(0);
    setExecutionTotal(static_cast<std::int64_t>(plan->candidates.size()));
    startRun(std::move(*plan), isQuickCleanFlow_, trashTask ? trashTask : &services_.maintenance);
}

// Copies of a stop source share one state, so the request reaches the thread's copy. The page
// changes without waiting; `runEnded` fills in the results when the report arrives.
void CleanViewModel::cancelExecution() {
    if (executeTask_) executeTask_->request_stop();
    executeTask_.reset();
    if (phase_ == Phase::executing) assign(runStopped_, true);
    if (phase_ != Phase::done) setPhase(Phase::done);
}

void CleanViewModel::setExecutedCount(std::int64_t count) { assign(executedCount_, count); }

void CleanViewModel::setExecutionTotal(std::int64_t total) { assign(executionTotal_, total); }

void CleanViewModel::startRun(CleanupPlan plan, bool quickClean, SystemTasksViewModel* trashTask) {
    std::stop_source stop;
    executeTask_ = stop;
    // Each run takes the next number, and the queued calls compare theirs with `runID_` before
    // they write to the model.
    const std::uint64_t run = ++runID_;
    auto registration = std::make_shared<RemovalRuns::Run>(services_.removalRuns.begin(stop));
    auto log = std::make_shared<SessionDeletionLog>(activityStore_, Uuid::random());
    auto progress = std::make_shared<ProgressRelay>();
    QPointer<CleanViewModel> model(this);
    QPointer<SystemTasksViewModel> maintenance(trashTask);

    CleanRunCallbacks callbacks;
    callbacks.totalChanged = [model, run](std::int64_t total) {
        postToModel(model, [run, total](CleanViewModel& self) {
            if (self.runID_ == run) self.setExecutionTotal(total);
        });
    };
    callbacks.itemHandled = [model, run, progress] {
        progress->handled.fetch_add(1);
        // If an update is already waiting, it will read the newer count. Fifty items handled
        // before the main thread gets to it cause one update, which shows 50.
        if (progress->queued.exchange(true)) return;
        postToModel(model, [run, progress](CleanViewModel& self) {
            // The flag is cleared before the count is read. The other way round, item 40 could
            // arrive after 39 was read and before the flag was cleared; it would queue nothing and
            // the counter would stay at 39.
            progress->queued.store(false);
            if (self.runID_ == run) self.setExecutedCount(progress->handled.load());
        });
    };

    // The confirmed Trash items and their identities are copied now, so later changes to the model
    // do not alter what this run may delete. The preferences go in as a plain pointer, so the
    // store must outlive the thread.
    std::thread([plan = std::move(plan), quickClean, log = std::move(log),
                 recheck = sources_.recheckLeftovers, preferences = &services_.preferences, stop,
                 registration, callbacks = std::move(callbacks), model, maintenance,
                 confirmedTrash = quickCleanTrashCandidates_,
                 confirmedIdentities = quickCleanTrashIdentities_, run]() mutable {
        CleanRunReport report;
        // An exception that left the thread's function would end the whole process.
        try {
            report = runCleanRemoval(plan, quickClean, std::move(log), recheck, *preferences,
                                     stop.get_token(), callbacks);
        } catch (const std::exception& error) {
            // Removals report through outcomes; reaching here means the run could not even start.
            static const Logger logger("com.novra.app", "clean");
            logger.fault(std::string("Clean removal run failed: ") + error.what());
            report = CleanRunReport{};
            report.stoppedBeforeRemoval = true;
        }
        // Every item is handled and recorded: a quit need not wait for the report.
        registration->finish();
        postToModel(model,
                    [run, quickClean, maintenance, report = std::move(report),
                     confirmedTrash = std::move(confirmedTrash),
                     confirmedIdentities = std::move(confirmedIdentities)](CleanViewModel& self) mutable {
                        // The maintenance model is looked up only here, on the main thread. If it
                        // no longer exists the pointer is null and the Trash is not emptied.
                        self.runEnded(run, quickClean, std::move(report), maintenance.data(),
                                      std::move(confirmedTrash), std::move(confirmedIdentities));
                    });
    }).detach();
}

void CleanViewModel::runEnded(std::uint64_t run, bool quickClean, CleanRunReport report,
                              SystemTasksViewModel* trashTask, std::vector<Candidate> confirmedTrash,
                              TrashIdentities confirmedIdentities) {
    if (report.stoppedBeforeRemoval) return;
    // Told before the run numbers are compared, so the dashboard also hears of an older run that
    // has removed items.
    if (services_.dashboard) services_.dashboard->removalRunEnded();
    // A newer run owns the fields now.
    if (run != runID_) return;
    // A stopped run's result page is already showing; once the user has left it (a new scan), what the
    // run did is in the history and the Trash, and the screen is not taken back.
    if (report.cancelled && phase_ != Phase::done) return;

    setResults(std::move(report.results));
    assign(runStopped_, report.cancelled);
    if (report.historyFailed) setErrorMessage(localizedText(kHistoryStopped));

    if (quickClean) {
        // Nothing is deleted for good after the history failed to record a removal, nor after a stop.
        if (trashTask && !report.historyFailed && !report.cancelled) {
            // The items confirmed beforehand come first, then those this run moved: 5 confirmed
            // and 12 moved make 17.
            std::vector<Candidate> items = std::move(confirmedTrash);
            items.insert(items.end(), std::make_move_iterator(report.movedToTrash.begin()),
                         std::make_move_iterator(report.movedToTrash.end()));
            confirmedIdentities.merge(report.movedIdentities);
            // `emptyTrash` takes no arguments, so the list and its identities have to be set
            // before it is called.
            trashTask->setConfirmedTrashCandidates(std::move(items), std::move(confirmedIdentities));
            trashTask->emptyTrash();
            assign(trashEmptied_, true);
        }
        assign(isQuickCleanFlow_, false);
    }

    const std::int64_t freed = freedBytes();
    // A stopped run ends without a sound or an announcement.
    if (!report.cancelled) {
        playOutcomeSound(results_, services_.sounds, services_.preferences);
        emit announcement(localizedText(report.historyFailed ? kHistoryStopped : kCleanupComplete));
    }
    if (phase_ != Phase::done) setPhase(Phase::done);
    // A run that was not stopped is recorded even when it freed 0 bytes; a stopped one only from 1
    // byte up. The success below is stricter: it also needs a complete run and an intact history.
    if (!report.cancelled || freed >= 1)
        services_.widgets.recordLastCleanup(freed, WidgetFacts::Category::clean, now());
    if (freed >= 1 && !report.historyFailed && !report.cancelled)
        RequestsReviewAfterSuccess::recordSuccess(services_.preferences, now());
}

}  // namespace novra
