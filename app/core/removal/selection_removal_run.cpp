/*
 * Narrows a selection to the items that may go to the Trash and passes them to a single
 * RemovalRun, counting progress on the way. An item advances the count either in the filter, when
 * it is turned down, or in the result callback, never in both.
 */
#include "app/core/removal/selection_removal_run.h"

#include "app/core/removal/removal_run.h"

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
                                         const std::function<bool(const Candidate&)>& stillWanted,
                                         const RunProgressCallback& progress) {
    SelectionRunResults run;
    const std::vector<Candidate> plan = trashablePlan(selected);
    // With nothing to move, no run is created and progress is not called, not even with 0.
    if (plan.empty()) return run;
    RemovalRun removal = RemovalRun::forCurrentRun(std::move(log), std::move(stop));
    const auto total = static_cast<std::int64_t>(plan.size());
    std::int64_t handled = 0;
    const auto advance = [&] {
        ++handled;
        if (progress) progress(handled, total);
    };
    if (progress) progress(0, total);
    // An item turned down counts as handled too, so a run that goes to its end ends at its total.
    const RemovalRun::Filter wanted = [&](const Candidate& candidate) {
        if (!stillWanted || stillWanted(candidate)) return true;
        advance();
        return false;
    };
    // With three planned items and one turned down, progress hears 0, 1, 2 and 3 of 3, while
    // results holds two entries.
    run.results = removal.handle(plan, RemovalContext::userSelection, wanted,
                                 [&](const OperationResult&) { advance(); });
    run.historyFailed = removal.historyFailed();
    return run;
}

}  // namespace novra
