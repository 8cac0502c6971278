#pragma once
// The sentence a screen shows after it moved items to the Trash: how many went and what that freed, then
// how many the safety policy refused and how many could not be moved, when there are any. It stays on the
// screen until the next scan or move; assistive technologies hear it after "Cleanup complete".

#include <QString>
#include <cstdint>
#include <vector>

#include "app/core/model/operation_outcome.h"

namespace novra {

// What one move did, counted in the items the screen listed.
struct MoveOutcome {
    // Items now in the Trash, and their known sizes.
    std::int64_t moved = 0;
    std::int64_t freedBytes = 0;
    // Items the safety policy kept where they were.
    std::int64_t refused = 0;
    // Items that could not be moved.
    std::int64_t failed = 0;

    // Nothing was refused and nothing failed.
    bool complete() const { return refused == 0 && failed == 0; }
    friend bool operator==(const MoveOutcome&, const MoveOutcome&) = default;
};

// One item per result: the trashed ones with their known sizes, the refused and the failed ones; an item
// that was already gone counts nowhere.
MoveOutcome moveOutcomeOf(const std::vector<OperationResult>& results);

// "2 items moved to the Trash — 12 MB freed.", followed by "1 item refused by protection." and "1 item
// failed." when there are such items, in the interface language; each figure isolated for a sentence of
// either direction.
QString moveOutcomeText(const MoveOutcome& outcome);

// "Cleanup complete" and the sentence of `outcome`: what assistive technologies hear when a move ends.
QString moveEndAnnouncement(const MoveOutcome& outcome);

}  // namespace novra
