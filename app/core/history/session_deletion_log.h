#pragma once
// The history of one removal run: every entry it writes carries the run's session identifier. The remover
// is handed a DeletionLogging and writes the pending entry of a permanent deletion through it.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/core/history/activity_store.h"

namespace novra {

class DeletionLogging {
public:
    virtual ~DeletionLogging() = default;
    // Records that the run is about to handle its first item, proving the history takes entries now.
    // False when that was not saved: the run must then touch nothing.
    virtual bool recordStart() = 0;
    // Records that the permanent deletion of `path` is about to start. False when that was not saved: the
    // deletion must then not happen.
    virtual bool recordPendingPermanent(const std::string& path) = 0;
    // Records the final outcome of one item. False when that was not saved: the run should stop.
    virtual bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) = 0;
};

class SessionDeletionLog final : public DeletionLogging {
public:
    // One log per run, with a fresh identifier (Uuid::random()).
    SessionDeletionLog(std::shared_ptr<ActivityStore> store, Uuid sessionID);

    // The session's start record (ActivityStore::recordSessionStart).
    bool recordStart() override;
    // Pending entry with mode "permanent", no size and this log's session. For an item in a Trash's files/
    // folder, the original path its .trashinfo names is read now, before the deletion takes the file, and
    // kept with this entry and the item's final one.
    bool recordPendingPermanent(const std::string& path) override;
    bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) override;

    ActivityStore& store() const { return *store_; }
    const Uuid& sessionID() const { return sessionID_; }

private:
    std::shared_ptr<ActivityStore> store_;
    Uuid sessionID_;
    // Original paths of the Trash items whose deletion started, by their path in the Trash.
    std::unordered_map<std::string, std::string> originalPaths_;
};

}  // namespace novra
