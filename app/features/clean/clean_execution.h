#pragma once
// The removal run of the Clean screen, done off the main thread: leftovers whose application came back
// are dropped, then the items go to the Trash one at a time through one coordinator, each with its
// history record before the next, the installers last and with the stricter check of a user's own
// selection. In the quick clean the run also notes, for each item it really moved into this home's
// Trash, where the item went and which file it is there, so that only that file is deleted for good.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "app/core/history/session_deletion_log.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/removal_plan.h"
#include "app/features/maintenance/trash_item_identity.h"

namespace novra {

class PreferenceStore;

struct CleanRunReport {
    // Stopped during the leftover check: nothing was removed or recorded, and nothing is published.
    bool stoppedBeforeRemoval = false;
    // Stopped after the check: `results` holds the items handled until then.
    bool cancelled = false;
    // A history record could not be written: the run stopped after that item.
    bool historyFailed = false;
    // The regular items' outcomes, then the installers', in removal order.
    std::vector<OperationResult> results;
    // Quick clean only: one permanent Trash candidate per item this run moved into this home's Trash, at
    // the path the move gave it, with that file's identity right after the move.
    std::vector<Candidate> movedToTrash;
    TrashIdentities movedIdentities;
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

// One whole run over `plan` writing through `log`, with the coordinator of this moment (the path policy
// read from `preferences`, the real home folder and its Trash). Blocks; call it on the run's own thread.
// Checks `stop` after the leftover check and before every item.
CleanRunReport runCleanRemoval(const CleanupPlan& plan, bool quickClean, std::shared_ptr<DeletionLogging> log,
                               const LeftoverRecheck& recheck, const PreferenceStore& preferences,
                               std::stop_token stop, const CleanRunCallbacks& callbacks = {});

}  // namespace novra
