/*
 * Filters a selection down to the candidates that may go to the Trash and removes them one at a
 * time, collecting one recorded result per attempt. The run ends early on a stop request or a
 * failed record, so the results can be fewer than the plan.
 */
#include "app/features/maintenance/selection_removal_run.h"

#include "app/core/removal/safe_action_coordinator.h"

namespace novra {

std::vector<Candidate> trashablePlan(const std::vector<Candidate>& selected) {
    std::vector<Candidate> plan;
    for (const Candidate& candidate : selected) {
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
    // An empty plan returns before a coordinator is created.
    if (plan.empty()) return run;
    const std::unique_ptr<SafeActionCoordinator> coordinator = SafeActionCoordinator::forCurrentRun(std::move(log));
    for (const Candidate& candidate : plan) {
        if (stop.stop_requested()) break;
        if (stillWanted && !stillWanted(candidate)) continue;
        const OperationOutcome outcome = coordinator->remove(candidate, RemovalContext::userSelection);
        SafeActionCoordinator::RecordedResult recorded = coordinator->recordResult(candidate, outcome);
        run.results.push_back(std::move(recorded.result));
        // The removal was already attempted, so its result stays; no further item is touched once
        // recording fails.
        if (!recorded.recorded) {
            run.historyFailed = true;
            break;
        }
    }
    return run;
}

}  // namespace novra
