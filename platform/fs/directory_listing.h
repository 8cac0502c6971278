#pragma once
// Reading one folder: its entries with what the file system says about each, links never followed.
// The descriptor-level functions are the building blocks of DirectoryEnumerator and other fast walkers.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/fs/entry_info.h"

namespace novra::fs {

struct DirectoryEntry {
    std::string name;
    EntryInfo info;
};

// Opens the folder `name` inside `dirFd` (AT_FDCWD for a plain path) read-only, only when it is a folder and
// not through a final symbolic link, closed on exec. Returns the descriptor, or -1 with `error` set.
int openDirectoryAt(int dirFd, const char* name, std::error_code& error);

// Calls `onEntry` for each entry of the open folder `dirFd` in directory order, without "." and "..", and
// without names starting with "." when `skipHidden`. An entry gone before it could be examined is left out;
// one that cannot be examined otherwise goes to `onEntryError` (when given) and is left out. Returns false
// with `error` set when the folder itself cannot be read; entries delivered before that stay delivered.
// `dirFd` stays open and owned by the caller.
bool readDirectoryAt(int dirFd, bool skipHidden,
                     const std::function<void(std::string_view name, const EntryInfo& info)>& onEntry,
                     const std::function<void(std::string_view name, std::error_code error)>& onEntryError,
                     std::error_code& error);

// The entries of the folder at `path`, sorted by name (byte order). The folder itself is not reached
// through a final symbolic link, trailing slashes or not: a link gives ENOTDIR or ELOOP. Fails (nothing
// returned, `error` set) when the folder cannot be opened or read or when an entry cannot be examined (a
// folder without search permission); on success `error` is cleared.
std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& path, std::error_code& error);

// The names of the entries of `path` that do not start with ".", in listDirectory's order; nothing when
// the folder cannot be listed.
std::optional<std::vector<std::string>> listVisibleNames(const std::string& path);

}  // namespace novra::fs
