#include "app/features/clean/model/clean_run_summary.h"

namespace novra {

CleanRunSummary CleanRunSummary::of(const std::vector<OperationResult>& results, bool stopped,
                                    bool trashEmptied) {
    CleanRunSummary summary;
    summary.processed = static_cast<std::int64_t>(results.size());
    summary.stopped = stopped;
    summary.trashEmptied = trashEmptied;
    for (const OperationResult& result : results) {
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
            tally->anySizeUnknown = true;
        }
    }
    return summary;
}

}  // namespace novra
