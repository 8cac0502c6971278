/*
 * Lists the home Trash as candidates for permanent deletion, measures what emptying it would free,
 * and names other volumes whose trash holds something. One listing routine serves both the
 * candidates and the plain set of paths, so the two agree on what an item is. The reading carries
 * flags beside its items: whether the Trash could be read, whether a size is incomplete, and
 * whether an empty result can be believed. The summary only adds up a finished reading and touches
 * no file.
 */
#include "app/finders/trash/trash_scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "app/core/language/localized.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"
#include "platform/trash/mount_table.h"
#include "platform/trash/open_trash_folder.h"
#include "platform/trash/volume_trash.h"

namespace novra {
namespace {

// Relative to the home. canReadProtectedFiles passes over those that do not exist, so a home with
// neither counts as readable.
constexpr const char* kProbeFiles[] = {"Library/Application Support/com.apple.TCC/TCC.db",
                                       "Library/Safari/Bookmarks.plist"};

// One item directly in files/. What lies deeper is only measured, never listed.
struct TrashEntry {
    std::string path;
    std::optional<fs::EntryInfo> info;  // absent when the entry could not be examined
    bool otherMount = false;            // a folder with another file system (or a bind mount) on it
};

// A Trash that was never created reads as an empty one, while an unreadable one must not pass for
// empty.
enum class ListingState { listed, neverCreated, unreadable };

// Starts as unreadable, so a return before the state is set reports a failure.
struct TrashListing {
    ListingState state = ListingState::unreadable;
    std::vector<TrashEntry> entries;
};

// The entries of the Trash's files/ folder, hidden ones included, by name. A Trash reached through a
// symbolic link (the folder holding it, the Trash folder, files/ or info/) is not read: it is unreadable.
TrashListing listTrash(const TrashFolder& trash) {
    // The folder stays open through this object for the whole listing; entries are read through
    // its descriptor and not by path again.
    TrashListing listing;
    const OpenTrashFolder open(trash);
    if (open.state() == OpenTrashFolder::State::missing) listing.state = ListingState::neverCreated;
    if (open.state() != OpenTrashFolder::State::open) return listing;
    const std::string files = trash.filesPath();
    const std::uint64_t filesMount = open.filesMountId().value_or(0);
    std::error_code error;
    const bool read = fs::readDirectoryAt(
        open.filesFd(), false,
        [&](std::string_view name, const fs::EntryInfo& info) {
            const std::string entryName(name);
            // Mount ids are compared because a bind mount can share the device of the folder
            // around it. Only folders are asked.
            const bool otherMount =
                info.isDirectory() && mountIdAt(open.filesFd(), entryName.c_str()) != filesMount;
            listing.entries.push_back({fs::appendingPathComponent(files, name), info, otherMount});
        },
        [&](std::string_view name, std::error_code) {
            // Kept without info, so the item still appears and counts, with unknown size and no
            // identity.
            listing.entries.push_back({fs::appendingPathComponent(files, name), std::nullopt});
        },
        error);
    // A read can fail after some entries were delivered. They are dropped because itemPaths looks
    // at the entries alone, not at the state.
    if (!read) {
        listing.entries.clear();
        return listing;
    }
    // This order also settles equal sizes later, as the sort by size is stable.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const TrashEntry& lhs, const TrashEntry& rhs) { return lhs.path < rhs.path; });
    listing.state = ListingState::listed;
    return listing;
}

// Sets approximate when a folder was measured in part and never clears it, so one flag can be
// passed along for the whole listing.
Candidate trashItemCandidate(const TrashEntry& entry, const TrashScanner::Clock& clock,
                             const std::stop_token& stop, bool& approximate) {
    // Stays empty for an entry that could not be examined: unknown is kept apart from the 0 of a
    // mount point.
    std::optional<std::int64_t> size;
    if (entry.otherMount) {
        size = 0;  // emptying leaves a mount point in place: none of it is freed
    } else if (entry.info && entry.info->isDirectory()) {
        // The time limit starts afresh for each folder, so it bounds one item and not the whole
        // reading.
        const TrashScanner::Measurement measurement =
            TrashScanner::measureFolder(entry.path, TrashScanner::kMeasureLimit, clock, stop);
        size = measurement.bytes;
        approximate = approximate || measurement.cutShort;
    } else if (entry.info) {
        // Space taken on disk rather than length, since that is what deletion gives back.
        size = static_cast<std::int64_t>(entry.info->allocatedSize);
    }
    return Candidate{.id = Uuid::random(),
                     .path = entry.path,
                     .sizeInBytes = size,
                     .category = CleanCategoryID::trashEmpty(),
                     .reason = localized("Item in the Trash — will be deleted permanently"),
                     .risk = RiskLevel::high,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::permanent,
                     .protectionReason = std::nullopt,
                     .identity = entry.info ? std::optional(entry.info->entryIdentity()) : std::nullopt};
}

}  // namespace

// Lists first, then measures item by item, then sorts. Fails in no other way than through the
// flags of the reading.
ScanResult<TrashScanner::Reading> TrashScanner::trashCandidates(const std::string& home,
                                                                const TrashFolder& trash, const Clock& clock,
                                                                ScanControl control) {
    control.setStage(ScanStage::measuring);
    const TrashListing listing = listTrash(trash);
    Reading reading;
    // A Trash that was never created goes on from here as readable with no items.
    if (listing.state == ListingState::unreadable) return control.finish(std::move(reading));
    reading.isReadable = true;
    control.addTotalItems(static_cast<std::int64_t>(listing.entries.size()));
    // The stop is not tested here on purpose of the listing: each item is still added, and the
    // walk of a folder ends at its first entry once a stop is requested.
    for (const TrashEntry& entry : listing.entries) {
        reading.items.push_back(trashItemCandidate(entry, clock, control.stopToken(), reading.isApproximate));
        control.addBytes(reading.items.back().sizeInBytes.value_or(0));
        control.addItems(1);
    }
    // Largest first. An item of unknown size sorts as 0 and so ends up among the last.
    std::stable_sort(reading.items.begin(), reading.items.end(),
                     [](const Candidate& lhs, const Candidate& rhs) {
                         return lhs.sizeInBytes.value_or(0) > rhs.sizeInBytes.value_or(0);
                     });
    // Items found prove that the Trash could be read. An empty listing proves nothing by itself,
    // so only then are the protected files probed.
    reading.isTrustworthy = !reading.items.empty() || canReadProtectedFiles(home);
    return control.finish(std::move(reading));
}

// An item of unknown size is counted but adds no bytes: sizes of 4096, unknown and 0 give three
// items and 4096 bytes.
TrashScanner::Summary TrashScanner::summary(const Reading& reading) {
    Summary summary{.itemCount = static_cast<std::int64_t>(reading.items.size()),
                    .totalBytes = 0,
                    .isTrustworthy = reading.isTrustworthy,
                    .isReadable = reading.isReadable,
                    .isApproximate = reading.isApproximate};
    for (const Candidate& item : reading.items) {
        summary.totalBytes += item.sizeInBytes.value_or(0);
    }
    return summary;
}

// Tells which volumes have something in their trash, not how much. Names are the last component of
// the mount point, so /media/a/USB and /mnt/USB appear as a single "USB".
ScanResult<TrashScanner::OtherVolumes> TrashScanner::otherVolumes(const std::vector<std::string>& mountPoints,
                                                                  const std::vector<std::string>& volumeRoots,
                                                                  uid_t uid, ScanControl control) {
    control.setStage(ScanStage::collecting);
    OtherVolumes result;
    const std::vector<VolumeTrash> trashes = otherVolumeTrashes(mountPoints, volumeRoots, uid);
    control.addTotalItems(static_cast<std::int64_t>(trashes.size()));
    for (const VolumeTrash& volume : trashes) {
        // Tested before the volume is counted, so the progress covers only volumes that were
        // looked at; the names found so far are still returned.
        if (control.stopRequested()) break;
        control.addItems(1);
        std::error_code error;
        const auto entries = fs::listDirectory(volume.filesPath, error);
        const std::string name = fs::lastPathComponent(volume.mountPoint);
        // A trash that cannot be listed is passed over like an empty one.
        if (entries && !entries->empty() &&
            std::find(result.volumeNames.begin(), result.volumeNames.end(), name) ==
                result.volumeNames.end()) {
            result.volumeNames.push_back(name);
        }
    }
    std::sort(result.volumeNames.begin(), result.volumeNames.end());
    return control.finish(std::move(result));
}

// Gives an empty set for an empty, a missing and an unreadable Trash alike; a caller that must
// tell them apart needs the reading.
std::set<std::string> TrashScanner::itemPaths(const TrashFolder& trash) {
    std::set<std::string> paths;
    // The loop binds to a member of the returned listing, which keeps the whole temporary alive
    // until the loop ends.
    for (const TrashEntry& entry : listTrash(trash).entries) {
        paths.insert(fs::standardizePath(entry.path));
    }
    return paths;
}

// Adds up the regular files below the folder until the walk ends, the limit passes or a stop is
// requested. When cut short, the sum is what was counted up to then.
TrashScanner::Measurement TrashScanner::measureFolder(const std::string& folder,
                                                      std::chrono::steady_clock::duration limit,
                                                      const Clock& clock, std::stop_token stop) {
    const auto deadline = clock() + limit;
    Measurement measurement;
    // The folder's own mount is the reference for all entries below it.
    const std::optional<std::uint64_t> mount = mountIdAt(AT_FDCWD, folder.c_str());
    fs::DirectoryEnumerator walk(folder, {}, [&](const std::string&, std::error_code) {
        measurement.cutShort = true;  // what could not be read is missing from the sum
    });
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        // Tested before the entry is counted. An empty folder never gets here and so is never
        // marked as cut short.
        if (stop.stop_requested() || clock() > deadline) {
            measurement.cutShort = true;
            return measurement;
        }
        if (entry->info.isDirectory() && mountIdAt(AT_FDCWD, entry->path.c_str()) != mount) {
            // Has to come before the next step of the walk, which would otherwise enter the
            // mounted folder.
            walk.skipDescendants();  // another mount: emptying leaves it in place
        } else if (entry->info.isRegularFile()) {
            measurement.bytes += static_cast<std::int64_t>(entry->info.allocatedSize);
        }
    }
    return measurement;
}

// True when a probe opens or when none exists; false when at least one exists and none opens.
bool TrashScanner::canReadProtectedFiles(const std::string& home) {
    bool result = true;
    for (const char* probe : kProbeFiles) {
        const std::string path = fs::appendingPathComponent(home, probe);
        struct stat status {};
        // A probe that cannot be examined says nothing about access, so it leaves the result as it
        // is.
        if (::stat(path.c_str(), &status) != 0) {
            continue;
        }
        // Only opening shows access, as stat needs no read permission on the file itself. One
        // success decides, even after an earlier probe failed.
        if (UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)).valid()) return true;
        result = false;
    }
    return result;
}

}  // namespace novra
