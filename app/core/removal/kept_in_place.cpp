/*
 * Turns a kept path at or below an item into a refusal: keeping "/a/b" refuses "/a", not "/a/c".
 */
#include "app/core/removal/kept_in_place.h"

#include "app/core/language/localized.h"

namespace novra {

std::optional<OperationOutcome> keptInPlaceRefusal(const Candidate& item, const PathSet& kept) {
    if (!kept.holdsAtOrBelow(item.path)) return std::nullopt;
    return OperationOutcome::refusedProtected(localized(kHoldsKeptItemsText));
}

}  // namespace novra
