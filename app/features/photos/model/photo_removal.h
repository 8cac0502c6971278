#pragma once
// The deletion of photos the user confirmed: each picture file goes to the Trash through the one remover of
// the run, one at a time, and each outcome is recorded in the run's history session before the next photo.
// The photo library decides which identifiers still name one of its pictures; the remover checks each file
// again (the protected exceptions, the file still being the one the analysis read) and the history keeps
// the file's path and real size. A group's photos go only while a photo kept from it is still the one the
// analysis read. Runs on the removal thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/core/history/session_deletion_log.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/photos/photo_group.h"
#include "platform/fs/entry_info.h"
#include "platform/photos/photo_library.h"
#include "platform/preferences/preference_store.h"

namespace novra {

// Moves one picture file away: nothing when it went, else why it stayed.
using PhotoFileMover = std::function<std::optional<std::string>(const std::string& path)>;
// Makes the library that deletes through `mover`.
using PhotoLibraryMaker = std::function<std::unique_ptr<PhotoLibrary>(PhotoFileMover mover)>;

// A photo to delete, or one that stays, with the identity its file had when the analysis read it (nothing
// when the analysis did not know it). The identifier is the picture file's path.
struct PhotoFile {
    std::string id;
    std::optional<fs::EntryIdentity> analysed;

    friend bool operator==(const PhotoFile&, const PhotoFile&) = default;
};

// The photos of one group to delete and the members of that group that stay. A duplicates or similar
// group's photos may go only while one that stays is still there as the analysis read it; the blurry group
// has no keeper and needs none.
struct PhotoRemovalBatch {
    std::vector<PhotoFile> photos;
    std::vector<PhotoFile> staying;
    bool needsKeeper = true;

    friend bool operator==(const PhotoRemovalBatch&, const PhotoRemovalBatch&) = default;
};

// The batches of a deletion of `photos` (each once, as photosToDelete gives them) from `groups`: one per
// group holding some of them, in group order.
std::vector<PhotoRemovalBatch> photoRemovalBatches(const std::vector<PhotoSample>& photos,
                                                   const std::vector<PhotoGroup>& groups);

struct PhotoRemovalReport {
    // The photos really moved to the Trash, in request order.
    std::vector<std::string> trashedIDs;
    // One per picture file handed to the remover, in order.
    std::vector<OperationResult> results;
    // The photos that stayed and why, as the library reports them (the library's refusals included), and
    // those left with their group because its kept photo changed.
    std::vector<std::pair<std::string, std::string>> failures;
    // The photos left in place because no photo kept from their group was still there as analysed.
    std::int64_t keeperChanged = 0;
    // The real sizes of the files moved to the Trash.
    std::int64_t freedBytes = 0;
    // A history entry could not be saved: the run stopped after that photo.
    bool historyFailed = false;
};

// The text of a photo left in place because its group's kept photo is gone or changed since the analysis.
inline constexpr const char* kPhotoKeeperChangedText =
    "The photo kept from its group was removed or changed after the analysis.";

// Deletes the photos of `batches` through a library `makeLibrary` makes with a mover that hands each file, as
// a candidate of the category "photos" in the user-selection context, to one RemovalRun of this moment
// (the path policy read from `preferences`) writing through `log`. Each candidate carries the identity the
// analysis read, so a picture put in its place or rewritten since stays. Before a batch's photos go, one
// of its staying photos must still be the file the analysis read; otherwise the batch stays whole, each of
// its photos a failure with kPhotoKeeperChangedText. Identifiers the library no longer knows are neither
// touched nor recorded. After a stop or a history entry that could not be saved no further file is touched.
PhotoRemovalReport removePhotosThroughRemover(const std::vector<PhotoRemovalBatch>& batches,
                                              const PhotoLibraryMaker& makeLibrary,
                                              std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                              const PreferenceStore& preferences);

}  // namespace novra
