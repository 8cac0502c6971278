// How large the items of an uninstall are.

#include "app/finders/uninstall/uninstall_measure.h"

#include <fcntl.h>

#include <system_error>

#include "platform/fs/directory_enumerator.h"
#include "platform/fs/entry_info.h"
#include "platform/trash/mount_table.h"

namespace novra {

std::optional<std::int64_t> UninstallMeasure::measuredSize(const std::string& path, const Clock& clock,
                                                           std::stop_token stop) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info) {
        return std::nullopt;
    }
    if (info->isDirectory()) {
        return directorySize(path, kMeasureLimit, clock, stop);
    }
    return static_cast<std::int64_t>(info->allocatedSize);
}

std::int64_t UninstallMeasure::directorySize(const std::string& folder,
                                             std::chrono::steady_clock::duration limit, const Clock& clock,
                                             std::stop_token stop) {
    // With a limit of 2 s and a clock that moves 600 ms per read, this first read gives 600 ms and
    // a deadline of 2600 ms. The entries then read 1200, 1800, 2400 and 3000, so the fourth one
    // ends the walk uncounted.
    const std::chrono::steady_clock::time_point deadline = clock() + limit;
    std::error_code error;
    const std::optional<fs::EntryInfo> root = fs::entryInfo(folder, error);
    const std::optional<std::uint64_t> rootMount = mountIdAt(AT_FDCWD, folder.c_str());
    if (!root) return 0;
    std::int64_t total = 0;
    fs::DirectoryEnumerator walk(folder);
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        // Checked before the entry is added, so a stop requested beforehand gives 0. An entry that
        // comes exactly at the deadline still counts.
        if (stop.stop_requested() || clock() > deadline) {
            break;
        }
        // A bind mount from the same disk carries the same device number, so the device check
        // alone would let it through; the mount id tells it apart. Skipping leaves out what lies
        // below this folder, and the walk goes on after it.
        if (entry->info.isDirectory()) {
            // Another disk or a bind mount below the folder is not what the folder holds.
            if (entry->info.identity.device != root->identity.device ||
                mountIdAt(AT_FDCWD, entry->path.c_str()) != rootMount)
                walk.skipDescendants();
        } else if (entry->info.isRegularFile()) {
            total += static_cast<std::int64_t>(entry->info.allocatedSize);
        }
    }
    return total;
}

}  // namespace novra
