/*
 * Turns the results of a run into a summary by sorting each result into one tally by its outcome.
 * The summary is made from the run's own results first; the results of emptying the Trash are then
 * added on top.
 */
#include "app/features/clean/model/clean_run_summary.h"

namespace novra {

namespace {

void addTallies(CleanRunSummary& summary, const std::vector<OperationResult>& results) {
    for (const OperationResult& result : results) {
        // Each outcome kind needs a case below, since the pointer is used right after the switch.
        CleanRunTally* tally = nullptr;
        switch (result.outcome.kind) {
            case OperationOutcome::Kind::trashed:
                tally = &summary.moved;
                break;
            case OperationOutcome::Kind::removedPermanently:
                tally = &summary.deleted;
                break;
            case OperationOutcome::Kind::skippedMissing:
                tally = &summary.skipped;
                break;
            case OperationOutcome::Kind::refusedProtected:
                tally = &summary.refused;
                break;
            case OperationOutcome::Kind::failed:
                tally = &summary.failed;
                break;
        }
        ++tally->count;
        if (result.candidate.sizeInBytes) {
            tally->bytes += *result.candidate.sizeInBytes;
        } else {
            // Lets a reader tell a complete byte sum from a lower bound.
            tally->anySizeUnknown = true;
        }
    }
}

}  // namespace

CleanRunSummary CleanRunSummary::of(const std::vector<OperationResult>& results, bool stopped,
                                    bool trashEmptied) {
    CleanRunSummary summary;
    summary.processed = static_cast<std::int64_t>(results.size());
    summary.stopped = stopped;
    summary.trashEmptied = trashEmptied;
    addTallies(summary, results);
    return summary;
}

void CleanRunSummary::addEmptiedTrash(const std::vector<OperationResult>& trashResults,
                                      std::int64_t alreadyInTrash) {
    // With 10 results from the run and 14 from the Trash, 4 of them there before, this gives 14
    // processed, not 24.
    processed += alreadyInTrash;
    addTallies(*this, trashResults);
}

}  // namespace novra
