/*
 * Splits the chosen photos into one batch per group, then deletes the batches in order through a
 * photo library whose mover calls back into a single RemovalRun. For each batch the loop checks
 * that a kept photo is unchanged, fills a map from path to analysed identity and calls the
 * library. The mover reads that map and adds sizes and outcomes to the same report the loop
 * completes, so the map must be filled before the library is called.
 */
#include "app/features/photos/model/photo_removal.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <system_error>

#include "app/core/language/localized.h"
#include "app/core/removal/removal_run.h"
#include "app/ui/tasks/trash_candidate.h"
#include "app/ui/text/refusal_reason_text.h"
#include "platform/fs/entry_info.h"

namespace novra {

namespace {

constexpr const char* kPhotoReason = "Photo you chose to delete";
constexpr const char* kStoppedBeforePhoto = "The deletion stopped before this photo.";

// The size is read again at deletion time instead of being taken from the analysis. If the entry
// cannot be read, the candidate still goes to the remover, only without a size.
Candidate photoCandidate(const std::string& path, const std::optional<fs::EntryIdentity>& analysed) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    return trashCandidateFor(ReviewedEntry{
        .path = path,
        .sizeInBytes =
            info ? std::optional<std::int64_t>(static_cast<std::int64_t>(info->logicalSize)) : std::nullopt,
        // The file the analysis read: a picture put in its place or rewritten since is not the one chosen.
        .identity = analysed,
        .category = CleanCategoryID::photos(),
        .reason = localized(kPhotoReason),
        .risk = RiskLevel::moderate,
        .isRebuildable = false});
}

// Whether the photo is still there as the analysis read it.
bool stillAsAnalysed(const PhotoFile& photo) {
    // Without a recorded identity there is nothing to compare with, so such a photo cannot count
    // as the one kept.
    if (!photo.analysed) return false;
    const std::optional<fs::EntryIdentity> now = fs::entryIdentity(photo.id);
    return now && *now == *photo.analysed;
}

PhotoFile photoFile(const PhotoSample& sample) { return PhotoFile{sample.id, sample.identity}; }

std::string whyItStayed(const OperationOutcome& outcome) {
    if (outcome.hasText()) return refusalReasonText(outcome.text).toStdString();
    return localized("The photo was no longer there.");
}

}  // namespace

std::vector<PhotoRemovalBatch> photoRemovalBatches(const std::vector<PhotoSample>& photos,
                                                   const std::vector<PhotoGroup>& groups) {
    PhotoIDSet going;
    for (const PhotoSample& photo : photos) going.insert(photo.id);
    // Shared by all groups, so a photo listed twice is deleted with its first group only. With
    // groups {a, b} and {a, c} and both a and c going, the first batch deletes a and the second
    // deletes c; there a is not among the staying photos either, so it cannot serve as the keeper
    // of c.
    PhotoIDSet batched;
    std::vector<PhotoRemovalBatch> batches;
    for (const PhotoGroup& group : groups) {
        PhotoRemovalBatch batch;
        batch.needsKeeper = group.kind != PhotoGroupKind::blurry;
        for (const PhotoSample& member : group.members) {
            if (!going.contains(member.id))
                batch.staying.push_back(photoFile(member));
            else if (batched.insert(member.id).second)
                batch.photos.push_back(photoFile(member));
        }
        if (!batch.photos.empty()) batches.push_back(std::move(batch));
    }
    return batches;
}

PhotoRemovalReport removePhotosThroughRemover(const std::vector<PhotoRemovalBatch>& batches,
                                              const PhotoLibraryMaker& makeLibrary,
                                              std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                              const PreferenceStore& preferences) {
    PhotoRemovalReport report;
    RemovalRun run = RemovalRun::forCurrentRun(std::move(log), stop, {}, preferences);
    // The analysed identity of each photo of the batch being deleted, by path.
    std::map<std::string, std::optional<fs::EntryIdentity>> analysed;
    PhotoFileMover mover = [&](const std::string& path) -> std::optional<std::string> {
        // The loop over batches does not break off after a stop, so this check is what refuses
        // every later file handed to the mover.
        if (!run.mayGoOn()) return localized(run.historyFailed() ? kHistoryStoppedText : kStoppedBeforePhoto);
        const auto known = analysed.find(path);
        std::vector<OperationResult> handled =
            run.handle({photoCandidate(path, known == analysed.end() ? std::nullopt : known->second)},
                       RemovalContext::userSelection);
        // No result means the run ended before deciding on this file. The history state is read
        // again because it may have changed during the call.
        if (handled.empty())
            return localized(run.historyFailed() ? kHistoryStoppedText : kStoppedBeforePhoto);
        OperationResult& result = handled.front();
        std::optional<std::string> stayed;
        if (result.outcome.kind == OperationOutcome::Kind::trashed)
            report.freedBytes += result.candidate.sizeInBytes.value_or(0);
        else
            stayed = whyItStayed(result.outcome);
        // Moved only after the outcome and size have been read from it. Refused files are recorded
        // here too, so the results can outnumber the trashed photos.
        report.results.push_back(std::move(result));
        return stayed;
    };
    // Declared after the run and the map, so it is destroyed before the objects its mover refers
    // to.
    const std::unique_ptr<PhotoLibrary> library = makeLibrary(std::move(mover));
    for (const PhotoRemovalBatch& batch : batches) {
        // The last copy of a group never goes: one photo kept from it must still be the one analysed.
        if (batch.needsKeeper && std::none_of(batch.staying.begin(), batch.staying.end(), stillAsAnalysed)) {
            for (const PhotoFile& photo : batch.photos)
                report.failures.emplace_back(photo.id, localized(kPhotoKeeperChangedText));
            report.keeperChanged += static_cast<std::int64_t>(batch.photos.size());
            continue;
        }
        analysed.clear();
        std::vector<std::string> ids;
        ids.reserve(batch.photos.size());
        for (const PhotoFile& photo : batch.photos) {
            analysed[photo.id] = photo.analysed;
            ids.push_back(photo.id);
        }
        PhotoDeletionResult deletion = library->deletePhotoAssets(ids);
        report.trashedIDs.insert(report.trashedIDs.end(),
                                 std::make_move_iterator(deletion.deletedIDs.begin()),
                                 std::make_move_iterator(deletion.deletedIDs.end()));
        report.failures.insert(report.failures.end(), std::make_move_iterator(deletion.failures.begin()),
                               std::make_move_iterator(deletion.failures.end()));
    }
    // Read after the last batch, because a failure on the final photo is followed by no mover call
    // that would notice it.
    report.historyFailed = run.historyFailed();
    return report;
}

}  // namespace novra
