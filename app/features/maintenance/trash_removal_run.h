#pragma once
// The removal work of the maintenance model, run off the main thread: deleting confirmed Trash items for
// good, and the quick clean's two steps (junk to the Trash, then the confirmed Trash items and what this
// run itself moved deleted for good). One run writes one history session through one coordinator and
// stops before its next item as soon as an entry of the history could not be saved.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/history/session_deletion_log.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "app/features/maintenance/trash_item_identity.h"

namespace novra {

// What one run did, in removal order.
struct TrashRunResults {
    std::vector<OperationResult> junkResults;
    std::vector<OperationResult> trashResults;
    // An entry of the history could not be saved: the run stopped after that item.
    bool historyFailed = false;
    // Stopped between its two steps: nothing is reported (what was done stays, with its history).
    bool abandoned = false;
};

class TrashRemovalRun {
public:
    // The run of one history session: the coordinator of this moment (read from the preferences, the
    // home folder and its Trash, so build it off the main thread) writing through `log`.
    explicit TrashRemovalRun(std::shared_ptr<DeletionLogging> log);
    // The same over a given coordinator configuration; its Trash mover is replaced by one that keeps
    // where each item went, and its log by `log`.
    TrashRemovalRun(std::shared_ptr<DeletionLogging> log, SafeActionCoordinator::Configuration configuration);
    ~TrashRemovalRun();
    TrashRemovalRun(const TrashRemovalRun&) = delete;
    TrashRemovalRun& operator=(const TrashRemovalRun&) = delete;

    // Deletes for good, in order, each confirmed item that is still the file it was when confirmed (same
    // path, device, inode and kind); an item that is gone or was replaced is left alone and not recorded.
    // Candidates with a protection reason are left out. Stops on `stop` and after a history failure.
    TrashRunResults emptyConfirmed(const std::vector<ConfirmedTrashItem>& confirmed, std::stop_token stop);

    // The quick clean: moves `junk` (those without a protection reason) to the Trash, then reads the
    // Trash of `home` afresh and deletes for good the items of `confirmedTrash` still unchanged and the
    // items the junk step moved into that Trash, by the path the mover gave them. Anything else in the
    // Trash, such as an item trashed after the confirmation opened, stays.
    TrashRunResults quickClean(const std::vector<Candidate>& junk,
                               const std::vector<ConfirmedTrashItem>& confirmedTrash, const std::string& home,
                               std::stop_token stop);

private:
    class WatchedLog;

    // Removes and records one item; false when the history failed and the run must stop.
    bool handle(const Candidate& candidate, RemovalContext context, std::vector<OperationResult>& results);

    std::shared_ptr<KeepingTrashProvider> mover_;
    std::shared_ptr<WatchedLog> log_;
    std::unique_ptr<SafeActionCoordinator> coordinator_;
};

// Low risk, meant for the Trash and not protected: what the quick clean takes from a catalog scan.
bool isQuickCleanJunk(const Candidate& candidate);

// The catalog scan of the quick clean: every rule of the cleanup catalog (none when it cannot be loaded)
// over the real home folder with the safety policy of this moment; candidates in scan order.
std::vector<Candidate> scanCleanCatalog(std::stop_token stop);

}  // namespace novra
