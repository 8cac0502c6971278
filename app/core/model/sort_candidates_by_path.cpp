/*
 * Sorts candidates in place by path, using one comparator for the whole sort and a stable
 * algorithm so that ties keep their order.
 */
#include "app/core/model/sort_candidates_by_path.h"

#include <algorithm>

#include "app/core/text/localized_compare.h"

namespace novra {

void sortCandidatesByPath(std::vector<Candidate>& candidates) {
    LocalizedComparator comparator(LocalizedComparator::Kind::standard);
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& lhs, const Candidate& rhs) {
        return comparator.less(lhs.path, rhs.path);
    });
}

}  // namespace novra
