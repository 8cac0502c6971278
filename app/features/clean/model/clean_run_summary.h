#pragma once
// What one removal run of the Clean screen did, as its result shows it: how many items and bytes went to
// the Trash, were deleted for good, were skipped because they were already gone, were refused or failed,
// and whether the user stopped the run or the run went on to empty the Trash.

#include <cstdint>
#include <vector>

#include "app/core/model/operation_outcome.h"

namespace novra {

struct CleanRunTally {
    std::int64_t count = 0;
    std::int64_t bytes = 0;  // the known sizes
    bool anySizeUnknown = false;

    friend bool operator==(const CleanRunTally&, const CleanRunTally&) = default;
};

struct CleanRunSummary {
    std::int64_t processed = 0;  // every result
    CleanRunTally moved;         // trashed
    CleanRunTally deleted;       // removedPermanently
    CleanRunTally skipped;       // skippedMissing: already gone
    CleanRunTally refused;       // refusedProtected
    CleanRunTally failed;
    bool stopped = false;       // the user stopped the run before its end
    bool trashEmptied = false;  // the quick clean went on to empty the Trash for good

    static CleanRunSummary of(const std::vector<OperationResult>& results, bool stopped, bool trashEmptied);
    // Adds what the quick clean's emptying of the Trash did: `trashResults` are its outcomes, of which
    // `alreadyInTrash` were items the user had put there; the rest are this run's own moved items, which
    // were counted once already.
    void addEmptiedTrash(const std::vector<OperationResult>& trashResults, std::int64_t alreadyInTrash);
    bool hasProblems() const { return refused.count > 0 || failed.count > 0; }

    friend bool operator==(const CleanRunSummary&, const CleanRunSummary&) = default;
};

}  // namespace novra
