#pragma once
// Finds forgotten installers below a folder (deb, rpm, flatpakref, flatpakrepo, snap, run and iso files at
// any depth) and zip archives lying directly in the Downloads folder. Reads names and entry information only;
// never opens or changes a file.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/engines/scan_control.h"
#include "platform/fs/entry_info.h"

namespace novra {

struct InstallerFile {
    std::string url;                          // path of the installer as found
    std::optional<std::int64_t> sizeInBytes;  // allocated size
    std::string source;                       // last component of the folder that was searched

    friend bool operator==(const InstallerFile&, const InstallerFile&) = default;
};

class InstallerFinder {
public:
    // `maxDepth` for a search without depth limit.
    static constexpr std::int64_t kNoDepthLimit = std::numeric_limits<std::int64_t>::max();

    // The installers below `root`, largest first (an unknown size counts as 0), equal sizes by path. zip
    // archives count only when their folder is `downloadsFolder` (links resolved). `maxDepth` is how many
    // levels below `root` are searched (1: the root's own files). Hidden items, package contents, symbolic
    // links and the media libraries of `homePath` are never looked at. A missing or unreadable root gives
    // an empty list; on a stop request every walk stops at its next entry and the stopped result holds
    // what was found so far. Blocks the calling thread, which takes part in the parallel walks of the
    // root's subfolders. Progress: stage collecting, totalItems = the root's subfolders, items = those
    // walked, bytes = the sizes of the installers found.
    static ScanResult<std::vector<InstallerFile>> find(const std::string& root,
                                                       const std::optional<std::string>& downloadsFolder,
                                                       std::int64_t maxDepth, const std::string& homePath,
                                                       ScanControl control = {});

    // The test applied to each item: an installer extension, or "zip" directly in `downloadsPath` (already
    // standardised with links resolved), on a regular file that is not a symbolic link. Reads the entry.
    static std::optional<InstallerFile> installerFile(const std::string& item, const std::string& source,
                                                      const std::optional<std::string>& downloadsPath);

    // The same test on an entry already examined.
    static std::optional<InstallerFile> installerFile(const std::string& item, const fs::EntryInfo& info,
                                                      const std::string& source,
                                                      const std::optional<std::string>& downloadsPath);
};

}  // namespace novra

template <>
struct std::hash<novra::InstallerFile> {
    std::size_t operator()(const novra::InstallerFile& file) const noexcept;
};
