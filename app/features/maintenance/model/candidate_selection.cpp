/*
 * Works out what a list of candidates and a set of ticked identifiers mean together, keeping no
 * state of its own. The loops run over the list, not the set, so an identifier that is no longer
 * listed has no effect.
 */
#include "app/features/maintenance/model/candidate_selection.h"

#include <utility>

namespace novra {

std::vector<Candidate> selectedCandidates(const std::vector<Candidate>& listed,
                                          const std::set<Uuid>& selection) {
    std::vector<Candidate> selected;
    for (const Candidate& candidate : listed) {
        if (selection.contains(candidate.id)) selected.push_back(candidate);
    }
    return selected;
}

std::int64_t selectedBytes(const std::vector<Candidate>& listed, const std::set<Uuid>& selection) {
    std::int64_t total = 0;
    for (const Candidate& candidate : listed) {
        if (selection.contains(candidate.id)) total += candidate.sizeInBytes.value_or(0);
    }
    return total;
}

std::set<Uuid> selectableIDs(const std::vector<Candidate>& listed) {
    std::set<Uuid> ids;
    for (const Candidate& candidate : listed) {
        if (!candidate.protectionReason) ids.insert(candidate.id);
    }
    return ids;
}

std::set<Uuid> withSelected(std::set<Uuid> selection, const Uuid& id, bool selected) {
    if (selected) {
        selection.insert(id);
    } else {
        selection.erase(id);
    }
    return selection;
}

// Compares for equality, not for inclusion: {a} over selectable {a, c} gives {a, c}, and calling
// it again gives the empty set.
std::set<Uuid> toggledSelectAll(const std::set<Uuid>& selection, std::set<Uuid> selectable) {
    return selection == selectable ? std::set<Uuid>() : std::move(selectable);
}

}  // namespace novra
