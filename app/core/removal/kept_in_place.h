#pragma once
// The check every cleanup run makes before it moves an item: an item that is, or holds, a path the run
// must leave in place (one the user did not select, or a protected one) is refused whole, so nothing
// inside it moves with it.

#include <optional>

#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/path_set.h"

namespace novra {

inline constexpr const char* kHoldsKeptItemsText =
    "It holds items that were not selected or are protected, so it was left in place.";

// A `refusedProtected` outcome with the translated reason when `kept` holds a path at or below the item;
// none when the item may go on to the remover.
std::optional<OperationOutcome> keptInPlaceRefusal(const Candidate& item, const PathSet& kept);

}  // namespace novra
