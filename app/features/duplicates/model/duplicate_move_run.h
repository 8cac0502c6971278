#pragma once
// The removal work of the duplicate-file screen, done off the main thread: for each planned group the
// keeper and then each copy are proved to still hold the scanned content, and only the proved copies go to
// the Trash, one at a time through one removal run, each recorded in the run's history session before the
// next. A group whose keeper changed while it was being proved, or whose path no longer reaches the keeper
// proved, moves nothing; a copy that is the keeper's own file never moves, and each copy goes only while it
// is still the file the scan read.

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/history/session_deletion_log.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/engines/duplicates/duplicate_group.h"

namespace novra {

class PreferenceStore;

// One group of the plan: the copy that stays and the copies to move, as the review showed them.
struct DuplicateMoveEntry {
    DuplicateGroup group;
    DuplicateFile keeper;
    std::vector<DuplicateFile> copies;
};

struct DuplicateMoveReport {
    // The outcomes of the copies handed to the remover, in order.
    std::vector<OperationResult> results;
    // Copies left in place because they, or their group's keeper, no longer held the scanned content.
    std::int64_t changedSinceScan = 0;
    // A history entry could not be saved: the run stopped before the next copy.
    bool historyFailed = false;
    // The run was stopped before its end.
    bool stopped = false;
    // The run could not start (it threw): nothing was handled.
    bool failedToStart = false;
};

// Moves the proved copies of `plan`'s groups with the coordinator of this moment (the path policy read from
// `preferences`, the real home folder and its Trash), each candidate with `reason`, through `log`. Blocks;
// call it on the run's own thread. Checks `stop` between groups, before every read and before each copy.
// `progress`, when given, hears how far the run is out of the plan's copies: a copy counts as handled once
// the remover handled it or it was left in place as changed.
DuplicateMoveReport runDuplicateMove(const std::vector<DuplicateMoveEntry>& plan,
                                     std::shared_ptr<DeletionLogging> log, const std::string& reason,
                                     const PreferenceStore& preferences, std::stop_token stop,
                                     const RunProgressCallback& progress = {});

}  // namespace novra
