#pragma once
// The selection of the maintenance sheets that list candidates with a checkbox each: which listed
// candidates are ticked, what they weigh, which may be ticked at all, and the set after a toggle.

#include <cstdint>
#include <set>
#include <vector>

#include "app/core/model/candidate.h"

namespace novra {

// What a sheet says under a list whose scan came back stopped before its end.
inline constexpr const char* kPartialListText =
    "The scan was stopped before its end, so this list shows only what it had found.";

// The candidates of `listed` whose identifier is in `selection`, in listed order.
std::vector<Candidate> selectedCandidates(const std::vector<Candidate>& listed,
                                          const std::set<Uuid>& selection);
// The known sizes of the selected candidates; one of unknown size adds nothing.
std::int64_t selectedBytes(const std::vector<Candidate>& listed, const std::set<Uuid>& selection);
// The identifiers that may be selected: candidates without a protection reason.
std::set<Uuid> selectableIDs(const std::vector<Candidate>& listed);
// `selection` with `id` added or taken out.
std::set<Uuid> withSelected(std::set<Uuid> selection, const Uuid& id, bool selected);
// Select All as a toggle: nothing when everything selectable is selected, else everything selectable.
std::set<Uuid> toggledSelectAll(const std::set<Uuid>& selection, std::set<Uuid> selectable);

}  // namespace novra
