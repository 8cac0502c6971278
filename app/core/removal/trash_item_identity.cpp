#include "app/core/removal/trash_item_identity.h"

#include <system_error>

#include "platform/fs/entry_info.h"

namespace novra {

std::optional<ItemIdentity> readItemIdentity(const std::string& path) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info) return std::nullopt;
    return ItemIdentity{info->identity, info->kind};
}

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
