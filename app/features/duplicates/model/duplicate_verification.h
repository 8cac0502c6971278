#pragma once
// Proving, just before a move, that the files of a duplicate group still hold the content the scan found.
// Reads files; never removes. Runs on the move's thread and honours its stop token before every read.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicate_group.h"
#include "platform/time/date.h"

namespace novra {

// The size and the content modification date (to the nanosecond) of a file itself, not of a link's target.
struct DuplicateFileFingerprint {
    std::int64_t size = 0;
    Date modifiedAt{};

    friend bool operator==(const DuplicateFileFingerprint&, const DuplicateFileFingerprint&) = default;
};

// None when the path cannot be read or is a symbolic link.
std::optional<DuplicateFileFingerprint> duplicateFileFingerprint(const std::string& path);

// True when `path` is a regular file (not a link) of the group's size whose whole content still has the
// group's digest. A size mismatch is refused before any byte is read; a stop gives false.
bool fileMatchesGroup(const std::string& path, const DuplicateGroup& group, std::stop_token stop);

// The copies that may still move, in order, each proved one at a time: none when the keeper no longer holds
// the group's content (nothing of the group may move then) or when a stop is requested; the keeper itself
// is never among them.
std::vector<DuplicateFile> verifiedCopies(const DuplicateFile& keeper,
                                          const std::vector<DuplicateFile>& copies,
                                          const DuplicateGroup& group, std::stop_token stop);

}  // namespace novra
