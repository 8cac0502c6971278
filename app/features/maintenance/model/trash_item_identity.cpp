#include "app/features/maintenance/model/trash_item_identity.h"

#include <chrono>
#include <system_error>

#include "platform/trash/trash_folder.h"

namespace novra {

std::optional<ItemIdentity> readItemIdentity(const std::string& path) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info) return std::nullopt;
    return ItemIdentity{info->identity, info->kind};
}

IdentifiedTrashReading readTrashWithIdentities(const std::string& home, std::stop_token stop) {
    // A stopped reading still lists every item and flags a folder it measured in part as approximate, so
    // the reading itself says how complete it is.
    IdentifiedTrashReading result{
        TrashScanner::trashCandidates(
            home, homeTrashFolder(), [] { return std::chrono::steady_clock::now(); }, stop)
            .value,
        {}};
    for (const Candidate& item : result.reading.items) {
        if (auto identity = readItemIdentity(item.path)) result.identities.emplace(item.id, *identity);
    }
    return result;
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
