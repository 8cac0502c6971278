#include "app/core/history/session_deletion_log.h"

#include <utility>

namespace novra {

SessionDeletionLog::SessionDeletionLog(std::shared_ptr<ActivityStore> store, Uuid sessionID)
    : store_(std::move(store)), sessionID_(sessionID) {}

bool SessionDeletionLog::recordStart() { return store_->recordSessionStart(sessionID_); }

bool SessionDeletionLog::recordPendingPermanent(const std::string& path) {
    return store_->recordPendingPermanent(path, RemovalMode::permanent, std::nullopt, sessionID_);
}

bool SessionDeletionLog::recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) {
    return store_->recordOutcome(candidate, outcome, sessionID_);
}

}  // namespace novra
