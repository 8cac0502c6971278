/*
 * Reads the identity of a Trash entry from the file system, and joins identities read earlier to
 * their candidates by id, so that a later deletion can compare each item with what was confirmed.
 */
#include "app/core/removal/trash_item_identity.h"

#include "platform/fs/entry_info.h"

namespace novra {

std::optional<ItemIdentity> readItemIdentity(const std::string& path) { return fs::entryIdentity(path); }

std::vector<ConfirmedTrashItem> pairWithIdentities(const std::vector<Candidate>& candidates,
                                                   const TrashIdentities& identities) {
    std::vector<ConfirmedTrashItem> paired;
    for (const Candidate& candidate : candidates) {
        const auto found = identities.find(candidate.id);
        if (found != identities.end()) paired.push_back({candidate, found->second});
    }
    return paired;
}

}  // namespace novra
