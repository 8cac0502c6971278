#pragma once
// A folder grant that survives relaunches: the folder's absolute path with the device and inode it had
// when the grant was made, stored as preference data.
//
// Resolving answers the stored path when a folder is still there; it is stale when that folder is not
// the one bookmarked (its device or inode changed) and unresolvable when the path is gone, is not a
// folder, or the data is not a bookmark.

#include <optional>
#include <string>

#include "platform/preferences/preference_store.h"

namespace novra {

struct ResolvedFolderBookmark {
    std::string path;
    bool stale = false;

    friend bool operator==(const ResolvedFolderBookmark&, const ResolvedFolderBookmark&) = default;
};

// The bookmark of the folder at `absolutePath` (a final symbolic link is followed); none when the path
// is not absolute or names no folder.
std::optional<PreferenceData> makeFolderBookmark(const std::string& absolutePath);

// Never throws; none when the bookmark does not resolve.
std::optional<ResolvedFolderBookmark> resolveFolderBookmark(const PreferenceData& data);

}  // namespace novra
