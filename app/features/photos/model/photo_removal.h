#pragma once
// The deletion of photos the user confirmed: each picture file goes to the Trash through the one remover of
// the run, one at a time, and each outcome is recorded in the run's history session before the next photo.
// The photo library decides which identifiers still name one of its pictures; the remover checks each file
// again (the protected exceptions, the file still being the one looked at) and the history keeps the
// file's path and real size. Runs on the removal thread.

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
#include "platform/photos/photo_library.h"
#include "platform/preferences/preference_store.h"

namespace novra {

// Moves one picture file away: nothing when it went, else why it stayed.
using PhotoFileMover = std::function<std::optional<std::string>(const std::string& path)>;
// Makes the library that deletes through `mover`.
using PhotoLibraryMaker = std::function<std::unique_ptr<PhotoLibrary>(PhotoFileMover mover)>;

struct PhotoRemovalReport {
    // The photos really moved to the Trash, in request order.
    std::vector<std::string> trashedIDs;
    // One per picture file handed to the remover, in order.
    std::vector<OperationResult> results;
    // The photos that stayed and why, as the library reports them (the library's refusals included).
    std::vector<std::pair<std::string, std::string>> failures;
    // The real sizes of the files moved to the Trash.
    std::int64_t freedBytes = 0;
    // A history entry could not be saved: the run stopped after that photo.
    bool historyFailed = false;
};

// Deletes the photos `ids` name through a library `makeLibrary` makes with a mover that hands each file, as
// a candidate of the category "photos" in the user-selection context, to one RemovalRun of this moment
// (the path policy read from `preferences`) writing through `log`. Identifiers the library no longer knows
// are neither touched nor recorded. After a stop or a history entry that could not be saved no further
// file is touched.
PhotoRemovalReport removePhotosThroughRemover(const std::vector<std::string>& ids,
                                              const PhotoLibraryMaker& makeLibrary,
                                              std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                              const PreferenceStore& preferences);

}  // namespace novra
