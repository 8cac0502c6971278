/*
 * Carries out a cleanup plan from the leftover check to the final report. The plan is first
 * narrowed to what may still go, then split into regular items and installers, which pass one
 * after the other through a single RemovalRun. In a quick clean an observer notes where each item
 * landed in the Trash, and that list joins the confirmed items for permanent deletion. The log
 * wrapper, the observer and the run share this state, so the log and the Trash mover must be in
 * the configuration before the run is built from it.
 */
#include "app/core/removal/clean_removal_run.h"

#include <chrono>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/core/language/localized.h"
#include "app/core/removal/removal_run.h"
#include "app/core/removal/trash_removal_run.h"
#include "platform/trash/trash_folder.h"

namespace novra {

namespace {

constexpr const char* kTrashItemReason = "Item in the Trash — will be deleted permanently";

Date now() { return std::chrono::system_clock::now(); }

// Describes the moved item anew under its Trash path, with its own id and permanent removal; only
// the size is taken over from the candidate that was moved.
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
                     .identity = identity};
}

// The quick clean's history: an item the run moved into the Trash and then deletes from it for good is
// recorded under the path it had, so its two entries read as one item and its size is counted once.
class QuickCleanLog final : public DeletionLogging {
public:
    explicit QuickCleanLog(std::shared_ptr<DeletionLogging> log) : log_(std::move(log)) {}

    // Must be called before the item is deleted from the Trash, or that deletion is recorded under
    // the Trash path.
    void movedInto(const std::string& pathInTrash, const std::string& originalPath) {
        originalPaths_[pathInTrash] = originalPath;
    }

    bool recordStart() override { return log_->recordStart(); }
    bool recordPendingPermanent(const std::string& path) override {
        return log_->recordPendingPermanent(original(path));
    }
    bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) override {
        const auto found = originalPaths_.find(candidate.path);
        // Paths without an entry pass unchanged: the first move of an item, recorded before its
        // Trash path is known, and Trash items the run did not move itself.
        if (found == originalPaths_.end()) return log_->recordOutcome(candidate, outcome);
        // Only the copy gets the old path; the caller's candidate keeps the Trash path.
        Candidate recorded = candidate;
        recorded.path = found->second;
        return log_->recordOutcome(recorded, outcome);
    }

private:
    // May return its own argument, so the reference is good only as long as `path` lives.
    const std::string& original(const std::string& path) const {
        const auto found = originalPaths_.find(path);
        return found == originalPaths_.end() ? path : found->second;
    }

    std::shared_ptr<DeletionLogging> log_;
    // Used on the run's thread only.
    std::unordered_map<std::string, std::string> originalPaths_;
};

}  // namespace

bool isLeftoverCategory(const CleanCategoryID& category) {
    return category == CleanCategoryID::orphansAppData() || category == CleanCategoryID::orphansLaunchAgent();
}

// The run itself --------------------------------------------------------------------------------------------

CleanupPlan recheckedPlan(const CleanupPlan& plan, const LeftoverRecheck& recheck) {
    std::vector<Candidate> leftovers;
    for (const Candidate& candidate : plan.candidates) {
        if (isLeftoverCategory(candidate.category)) leftovers.push_back(candidate);
    }
    // The recheck is not called here, and protected candidates stay in the returned plan;
    // runCleanRemoval skips those itself.
    if (leftovers.empty()) return plan;

    std::unordered_set<Uuid> stillLeftovers;
    // Matched by id, so `recheck` has to hand back candidates with the ids it was given; one with
    // a new id counts as gone.
    for (const Candidate& candidate : recheck(leftovers)) stillLeftovers.insert(candidate.id);
    CleanupPlan fresh{Uuid::random(), now(), {}, plan.keptPaths};
    for (const Candidate& candidate : plan.candidates) {
        // A leftover whose application came back stays on disk, without a result or a record.
        const bool cameBack =
            isLeftoverCategory(candidate.category) && !stillLeftovers.contains(candidate.id);
        if (cameBack || candidate.protectionReason) {
            // As a kept path it also makes the run refuse a folder that contains it, which would
            // otherwise take it along.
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
    // Comparing sizes is enough, since recheckedPlan only drops candidates: five items with one
    // leftover dropped report 4.
    if (plan.candidates.size() != input.candidates.size() && callbacks.totalChanged)
        callbacks.totalChanged(static_cast<std::int64_t>(plan.candidates.size()));

    std::shared_ptr<QuickCleanLog> quickLog;
    if (quickClean) {
        // `log` and `quickLog` point to the same object: the run writes through the first, the
        // observer adds paths through the second.
        quickLog = std::make_shared<QuickCleanLog>(std::move(log));
        log = quickLog;
    }
    SafeActionCoordinator::Configuration configuration =
        SafeActionCoordinator::forCurrentRun(std::move(log), preferences)->configuration();
    // Swaps the Trash provider inside `configuration`, so it has to come before the configuration
    // is moved into the run.
    const std::shared_ptr<KeepingTrashProvider> mover = keepMovedItems(configuration);
    RemovalRun run(std::move(configuration), stop, PathSet(plan.keptPaths));
    // Taken from the run because the local configuration has been moved from.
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
        // Asked once for each handled item, before the next one is moved, so the path belongs to
        // this result.
        const std::optional<std::string> movedTo = mover->takeLastMoved();
        if (quickClean && result.outcome.kind == OperationOutcome::Kind::trashed && movedTo &&
            isDirectlyInTrash(*movedTo, homeTrash)) {
            // If the identity cannot be read, the item stays in the Trash, as nothing could later
            // show that the file there is still the same.
            if (const std::optional<ItemIdentity> identity = readItemIdentity(*movedTo)) {
                moved.push_back({trashItemCandidate(result.candidate, *movedTo, *identity), *identity});
                quickLog->movedInto(*movedTo, result.candidate.path);
            }
        }
        if (callbacks.itemHandled) callbacks.itemHandled();
    };
    report.results = run.handle(regular, RemovalContext::cleanup, {}, handled);
    // Shares the run with the regular items, so a stop or a failed record there leaves this list
    // empty as well.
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
        // Set even when there was nothing to delete; it tells that this stage was reached, not
        // that items went.
        report.trashEmptied = true;
    }
    // Read after the Trash stage, so that the run's state then is what gets reported.
    report.historyFailed = run.historyFailed();
    // A stop that arrives after the last item still counts as cancelled, though all items were
    // handled.
    report.cancelled = stop.stop_requested();
    return report;
}

}  // namespace novra
