#pragma once
// The removal work of the maintenance sheets that move what the user ticked to the Trash (broken
// preference files, Homebrew downloads and old versions), run off the main thread: one coordinator of
// this moment and one history session, items strictly one at a time, each recorded before the next.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "app/core/history/session_deletion_log.h"
#include "app/core/model/operation_outcome.h"

namespace novra {

struct SelectionRunResults {
    // One per item handed to the remover, in plan order.
    std::vector<OperationResult> results;
    // An entry of the history could not be saved: the run stopped after that item.
    bool historyFailed = false;
};

// Hears how far a run is, on the run's thread: the items handled so far (moved, refused, turned down or
// left in place) and the items of the run. Called once with 0 before the first item, then after each item.
using RunProgressCallback = std::function<void(std::int64_t handled, std::int64_t total)>;

// The candidates a run may act on: those without a protection reason that go to the Trash, in order.
std::vector<Candidate> trashablePlan(const std::vector<Candidate>& selected);

// Moves each candidate of trashablePlan(`selected`) to the Trash in the user-selection context and
// records its outcome through `log`. `stillWanted`, when given, is asked just before each move: an item
// it turns down is neither touched nor recorded. Stops before the next item on `stop` and after an entry
// that could not be saved. `progress`, when given, hears how far the run is (out of the plan's items). The
// coordinator is built here, so call it off the main thread.
SelectionRunResults moveSelectionToTrash(const std::vector<Candidate>& selected,
                                         std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                         const std::function<bool(const Candidate&)>& stillWanted = {},
                                         const RunProgressCallback& progress = {});

// A screen's move of its confirmed candidates: moveSelectionToTrash with the progress of the screen.
using SelectionMove = std::function<SelectionRunResults(
    const std::vector<Candidate>& candidates, std::shared_ptr<DeletionLogging> log, std::stop_token stop,
    const RunProgressCallback& progress)>;

}  // namespace novra
