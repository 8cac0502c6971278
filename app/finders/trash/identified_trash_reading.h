#pragma once
// A reading of the home Trash with the identity of each item, read right after the listing, so that
// deleting for good later touches only the files the user saw.

#include <stop_token>
#include <string>

#include "app/core/removal/trash_item_identity.h"
#include "app/finders/trash/trash_scanner.h"

namespace novra {

// A reading of the home Trash of `home` with the identity of each item, read right after the listing.
// An item that could not be examined has no identity and so can never be deleted.
struct IdentifiedTrashReading {
    TrashScanner::Reading reading;
    TrashIdentities identities;
};
IdentifiedTrashReading readTrashWithIdentities(const std::string& home, std::stop_token stop = {});

}  // namespace novra
