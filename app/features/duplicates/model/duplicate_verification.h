#pragma once
// Proving, just before a move, that the files of a duplicate group still hold the content the scan found.
// Reads files; never removes. Runs on the move's thread and honours its stop token before every read.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicate_group.h"
#include "platform/fs/entry_info.h"
#include "platform/time/date.h"

namespace novra {

// The size and the content modification date (to the nanosecond) of a file itself, not of a link's target,
// and the file it is (device and inode) as its path reaches it now.
struct DuplicateFileFingerprint {
    std::int64_t size = 0;
    Date modifiedAt{};
    fs::FileIdentity file{};

    friend bool operator==(const DuplicateFileFingerprint&, const DuplicateFileFingerprint&) = default;
};

// None when the path cannot be read or is a symbolic link.
std::optional<DuplicateFileFingerprint> duplicateFileFingerprint(const std::string& path);

// The device and inode of the file opened and read at `path` when it is a regular file (not a link) of the
// group's size whose whole content still has the group's digest; nothing otherwise. A size mismatch is
// refused before any byte is read; a stop gives nothing.
std::optional<fs::FileIdentity> provedGroupFile(const std::string& path, const DuplicateGroup& group,
                                                std::stop_token stop);
// Whether provedGroupFile proves the file.
bool fileMatchesGroup(const std::string& path, const DuplicateGroup& group, std::stop_token stop);

// What a group's proof found: the keeper's file as read (nothing when it no longer holds the group's
// content, or is not the file the scan read) and the copies that may still move.
struct DuplicateGroupProof {
    std::optional<fs::FileIdentity> keeper;
    std::vector<DuplicateFile> copies;
};

// Proves the keeper and then the copies, in order, one at a time. No copy may move when the keeper is not
// proved or a stop is requested; a copy that is the keeper's own file (reached through a link to its folder,
// say) never moves, nor the keeper's own entry.
DuplicateGroupProof proveGroup(const DuplicateFile& keeper, const std::vector<DuplicateFile>& copies,
                               const DuplicateGroup& group, std::stop_token stop);

// The copies of proveGroup.
std::vector<DuplicateFile> verifiedCopies(const DuplicateFile& keeper,
                                          const std::vector<DuplicateFile>& copies,
                                          const DuplicateGroup& group, std::stop_token stop);

}  // namespace novra
