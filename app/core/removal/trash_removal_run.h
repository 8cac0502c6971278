#pragma once
// Deleting confirmed Trash items for good, off the main thread: only what the user confirmed, and only
// while each item is still the file it was then. One run writes one history session and stops before
// its next item as soon as an entry of the history could not be saved.

#include <memory>
#include <stop_token>
#include <vector>

#include "app/core/history/session_deletion_log.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/removal/removal_run.h"
#include "app/core/removal/trash_item_identity.h"

namespace novra {

// What one emptying did, in removal order.
struct TrashRunResults {
    std::vector<OperationResult> trashResults;
    // An entry of the history could not be saved: the run stopped after that item.
    bool historyFailed = false;
    // The run broke off before its items: nothing is reported (what was done stays, with its history).
    bool abandoned = false;
};

// Deletes for good through `run`, in order, each confirmed item that is still the entry it was when
// confirmed (same path, device, inode, kind and origin; for a file, the same content stamp). An item
// replaced or rewritten since is refused with the coordinator's "changed after the scan" reason and
// recorded; one that is gone, or has a protection reason, is left alone and not recorded. Answers the
// results of the items it handled.
std::vector<OperationResult> emptyConfirmedTrash(RemovalRun& run,
                                                 const std::vector<ConfirmedTrashItem>& confirmed);

// The same as a run of its own: the coordinator of this moment (read from the preferences, the home
// folder and its Trash, so call it off the main thread) writing one session through `log`.
TrashRunResults emptyConfirmedTrash(std::shared_ptr<DeletionLogging> log,
                                    const std::vector<ConfirmedTrashItem>& confirmed, std::stop_token stop);

}  // namespace novra
