/*
 * Narrows a selection to what may go to the Trash and hands that plan to a removal run, then
 * returns the results together with whether the history failed.
 */
#include "app/features/maintenance/model/selection_removal_run.h"

#include "app/core/removal/removal_run.h"

namespace novra {

std::vector<Candidate> trashablePlan(const std::vector<Candidate>& selected) {
    std::vector<Candidate> plan;
    for (const Candidate& candidate : selected) {
        // A candidate left out here gets no result either, so callers cannot expect one result for
        // each selected item.
        if (!candidate.protectionReason && candidate.removalMode == RemovalMode::trash)
            plan.push_back(candidate);
    }
    return plan;
}

SelectionRunResults moveSelectionToTrash(const std::vector<Candidate>& selected,
                                         std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                         const std::function<bool(const Candidate&)>& stillWanted) {
    SelectionRunResults run;
    const std::vector<Candidate> plan = trashablePlan(selected);
    // With nothing to move no run is created, and the log and stop token stay unused.
    if (plan.empty()) return run;
    RemovalRun removal = RemovalRun::forCurrentRun(std::move(log), std::move(stop));
    run.results = removal.handle(plan, RemovalContext::userSelection, stillWanted);
    // Asked after handle, since it tells how that run went.
    run.historyFailed = removal.historyFailed();
    return run;
}

}  // namespace novra
