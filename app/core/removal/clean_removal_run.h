#pragma once
// The removal run of a cleanup (the Clean screen's, and the quick clean's), done off the main thread:
// leftovers whose application came back are dropped, then the items go to the Trash one at a time through one
// removal run, each with its history record before the next, the installers last and with the stricter check
// of a user's own selection. The quick clean then deletes for good, in the same history session, the Trash
// items the user confirmed and what it moved into this home's Trash itself, by the path and identity the move
// gave each, so that only those files go. The history records such an item's deletion under the path it had
// before the move: one item, moved to the Trash and then removed for good.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "app/core/history/session_deletion_log.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/removal_plan.h"
#include "app/core/removal/trash_item_identity.h"

namespace novra {

class PreferenceStore;

struct CleanRunReport {
    // Stopped during the leftover check: nothing was removed or recorded, and nothing is published.
    bool stoppedBeforeRemoval = false;
    // The run failed before its first item (it threw): nothing was removed or recorded.
    bool failedToStart = false;
    // Stopped after the check: `results` holds the items handled until then.
    bool cancelled = false;
    // A history record could not be written: the run stopped after that item.
    bool historyFailed = false;
    // The regular items' outcomes, then the installers', in removal order.
    std::vector<OperationResult> results;
    // Quick clean only: the run went on to empty the Trash (it was neither stopped nor short of history
    // before), and the outcomes of the Trash items it deleted for good, in order.
    bool trashEmptied = false;
    std::vector<OperationResult> trashResults;
};

struct CleanRunCallbacks {
    // The leftover check changed the number of items to `total`. Called on the run's thread.
    std::function<void(std::int64_t total)> totalChanged;
    // One more item was handled. Called on the run's thread.
    std::function<void()> itemHandled;
};

// Those of the given leftovers that a fresh search still finds.
using LeftoverRecheck = std::function<std::vector<Candidate>(const std::vector<Candidate>& leftovers)>;

// The plan unchanged when it holds no leftovers; otherwise a new plan (new identifier, now) of its items,
// in order, without the leftovers `recheck` no longer finds and without protected items.
CleanupPlan recheckedPlan(const CleanupPlan& plan, const LeftoverRecheck& recheck);

// True for the categories of the leftover finder, whose items are checked again before a removal.
bool isLeftoverCategory(const CleanCategoryID& category);

// One whole run over `plan` writing one history session through `log`, with the coordinator of this
// moment (the path policy read from `preferences`, the real home folder and its Trash). In the quick clean
// the Trash items of `confirmedTrash` and what the run moved into this home's Trash are then deleted for
// good, each only while it is still the file it was. Blocks; call it on the run's own thread. Checks
// `stop` after the leftover check and before every item.
CleanRunReport runCleanRemoval(const CleanupPlan& plan, bool quickClean, std::shared_ptr<DeletionLogging> log,
                               const LeftoverRecheck& recheck, const PreferenceStore& preferences,
                               std::stop_token stop, const CleanRunCallbacks& callbacks = {},
                               const std::vector<ConfirmedTrashItem>& confirmedTrash = {});

}  // namespace novra
