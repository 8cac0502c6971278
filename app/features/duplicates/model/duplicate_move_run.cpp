/*
 * Moves the reviewed copies to the Trash, group by group, and reports the results. For each group
 * it takes the keeper's fingerprint, proves the group again, takes the fingerprint a second time,
 * and only then hands the proved copies to the one `RemovalRun` shared by the whole plan. Copies
 * that fail a check are counted as changed since the scan and stay where they are. Progress counts
 * copies, whether moved or skipped.
 */
#include "app/features/duplicates/model/duplicate_move_run.h"

#include <optional>
#include <utility>

#include "app/core/removal/removal_run.h"
#include "app/features/duplicates/model/duplicate_verification.h"
#include "app/ui/tasks/trash_candidate.h"
#include "platform/fs/entry_info.h"

namespace novra {

namespace {

Candidate duplicateCopyCandidate(const DuplicateFile& copy, const std::string& reason) {
    return trashCandidateFor(
        ReviewedEntry{.path = copy.url,
                      .sizeInBytes = copy.sizeInBytes,
                      // The file as the scan read it (else as just proved): another entry put in its place,
                      // or the file modified since, is left alone.
                      .identity = copy.identity ? copy.identity : fs::entryIdentity(copy.url),
                      .category = CleanCategoryID::duplicates(),
                      .reason = reason,
                      .risk = RiskLevel::moderate,
                      .isRebuildable = false});
}

}  // namespace

DuplicateMoveReport runDuplicateMove(const std::vector<DuplicateMoveEntry>& plan,
                                     std::shared_ptr<DeletionLogging> log, const std::string& reason,
                                     const PreferenceStore& preferences, std::stop_token stop,
                                     const RunProgressCallback& progress) {
    DuplicateMoveReport report;
    std::int64_t total = 0;
    for (const DuplicateMoveEntry& entry : plan) total += static_cast<std::int64_t>(entry.copies.size());
    std::int64_t handled = 0;
    // Every copy passes through here once, as skipped or as handled. With 5 copies planned and 1
    // found changed, progress goes from 0 to 1 of 5 and then on by one for each result.
    const auto advance = [&](std::int64_t copies) {
        handled += copies;
        if (progress && copies > 0) progress(handled, total);
    };
    if (progress) progress(0, total);
    RemovalRun run = RemovalRun::forCurrentRun(std::move(log), stop, {}, preferences);
    for (const DuplicateMoveEntry& entry : plan) {
        if (!run.mayGoOn()) break;
        const std::int64_t planned = static_cast<std::int64_t>(entry.copies.size());
        // Taken before the proof so that a change during it shows up afterwards. Without a
        // readable keeper, none of the group's copies may go.
        const std::optional<DuplicateFileFingerprint> before = duplicateFileFingerprint(entry.keeper.url);
        if (!before) {
            report.changedSinceScan += planned;
            advance(planned);
            continue;
        }
        const DuplicateGroupProof proof = proveGroup(entry.keeper, entry.copies, entry.group, stop);
        // A stopped proof may be incomplete, so its outcome is neither used nor counted as
        // changed.
        if (stop.stop_requested()) break;
        const std::vector<DuplicateFile>& verified = proof.copies;
        report.changedSinceScan += planned - static_cast<std::int64_t>(verified.size());
        // Copies that failed the proof are done with now; the others advance as their results
        // arrive.
        advance(planned - static_cast<std::int64_t>(verified.size()));
        if (verified.empty()) continue;
        // The keeper must not have changed while its copies were proved, and its path must still reach
        // the file proved.
        const std::optional<DuplicateFileFingerprint> after = duplicateFileFingerprint(entry.keeper.url);
        // An empty `after` already differs from `before`, which has a value here, so `after->file`
        // is read only when it exists.
        if (after != before || !proof.keeper || after->file != *proof.keeper) {
            report.changedSinceScan += static_cast<std::int64_t>(verified.size());
            advance(static_cast<std::int64_t>(verified.size()));
            continue;
        }
        std::vector<Candidate> candidates;
        candidates.reserve(verified.size());
        for (const DuplicateFile& copy : verified) candidates.push_back(duplicateCopyCandidate(copy, reason));
        // Moves this group before the next is proved, which keeps the time between proof and move
        // short.
        std::vector<OperationResult> results = run.handle(candidates, RemovalContext::userSelection, {},
                                                          [&](const OperationResult&) { advance(1); });
        report.results.insert(report.results.end(), std::make_move_iterator(results.begin()),
                              std::make_move_iterator(results.end()));
    }
    report.historyFailed = run.historyFailed();
    // Reflects the stop request itself, not how the loop ended: a stop during the last group
    // counts too.
    report.stopped = stop.stop_requested();
    return report;
}

}  // namespace novra
