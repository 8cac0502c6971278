#include "app/finders/trash/identified_trash_reading.h"

#include <chrono>

#include "platform/trash/trash_folder.h"

namespace novra {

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

}  // namespace novra
