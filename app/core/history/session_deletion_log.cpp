/*
 * Ties the entries of one run to its session and carries a Trash item's original path from its
 * pending entry to its final one. The path is remembered in between, because the deletion may take
 * its source away.
 */
#include "app/core/history/session_deletion_log.h"

#include <utility>

#include "platform/trash/trash_info.h"

namespace novra {

SessionDeletionLog::SessionDeletionLog(std::shared_ptr<ActivityStore> store, Uuid sessionID)
    : store_(std::move(store)), sessionID_(sessionID) {}

bool SessionDeletionLog::recordStart() { return store_->recordSessionStart(sessionID_); }

bool SessionDeletionLog::recordPendingPermanent(const std::string& path) {
    std::optional<std::string> original = readTrashItemOriginalPath(path);
    // Without the erase, a path started again with no original would pass an earlier item's
    // original to its outcome.
    if (original)
        originalPaths_.insert_or_assign(path, *original);
    else
        originalPaths_.erase(path);
    return store_->recordPendingPermanent(path, RemovalMode::permanent, std::nullopt, sessionID_,
                                          std::move(original));
}

bool SessionDeletionLog::recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) {
    const auto found = originalPaths_.find(candidate.path);
    std::optional<std::string> original;
    // Outcomes of other modes leave the map alone. A match is moved out and erased, so it serves
    // one outcome only.
    if (found != originalPaths_.end() && candidate.removalMode == RemovalMode::permanent) {
        original = std::move(found->second);
        originalPaths_.erase(found);
    }
    return store_->recordOutcome(candidate, outcome, sessionID_, std::move(original));
}

}  // namespace novra
