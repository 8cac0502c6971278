#pragma once
// How many bytes the regular files below a folder occupy on disk, read as fast as the disk allows: folders
// are read in bulk through descriptors by the calling thread, joined by helpers borrowed from HelperPool
// once the walk has met enough work to share, a hard-linked file counts once, the walk stays on the
// folder's file system, and media libraries are left out.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/engines/scan_control.h"

namespace novra {

struct DirectorySizeResult {
    // Allocated bytes of the regular files below the folder; absent when the folder was not measured
    // (a media library, not a readable and searchable folder, or a stopped walk).
    std::optional<std::int64_t> bytes;
    // The folder is a media library, or at least one media library below it was left out.
    bool skippedMediaLibrary = false;
    // Some folder below could not be opened or read to its end: `bytes` is a lower bound ("at least").
    bool incomplete = false;

    friend bool operator==(const DirectorySizeResult&, const DirectorySizeResult&) = default;
};

// What one measurement found below its folder, in the form in which the measurement of a folder around it
// can take it whole instead of walking that folder again: the sum is the same as if it had been walked.
struct MeasuredTree {
    dev_t device = 0;                                                // of the measured folder
    std::int64_t singleLinkBytes = 0;                                // files with one link
    std::unordered_map<std::uint64_t, std::int64_t> multiLinkSizes;  // inode → allocated size
    bool skippedMediaLibrary = false;
    bool incomplete = false;
};

// Trees measured before, by the standardised path of their folder.
using MeasuredTrees = std::unordered_map<std::string, MeasuredTree>;

// Sizes of folders directly inside a measured one, by their standardised path, in no particular order.
using ChildFolderSizes = std::vector<std::pair<std::string, DirectorySizeResult>>;

// Which folders below a measured one FastDirectorySizer::measureWithFolders reports besides those directly
// inside it.
struct FolderKeeping {
    // A deeper folder is reported when the folder holding it has at least this many entries below it:
    // every folder inside a large one is known, and a folder not reported is small to walk again.
    std::int64_t entriesInParent = 1000;
    // At most this many deeper folders are reported, those with the most entries below them first.
    std::size_t maxFolders = 100000;
};

class FastDirectorySizer {
public:
    // Measures the folder `url` (standardised, links in it not resolved; a final link is followed).
    // Only regular files count, each by its allocated size (blocks × 512), a file with several links
    // once; folders' own allocation, links, devices and other entries count nothing and links are never
    // followed. Folders on another device and media libraries (isMediaLibraryPath against `homePath`,
    // the home folder of the user the walk is for) are left out; so is the entry whose path equals the
    // standardised `excluding`, with everything below it (the root itself is never compared). A subfolder
    // that cannot be read counts as empty and sets `incomplete`.
    //
    // Blocks until the walk is over; the calling thread walks too. Progress: stage measuring, items =
    // folders read, bytes = the running total of files with one link. When a stop is requested, every
    // thread finishes the folder in hand and the result is stopped with an empty value. Never throws.
    static ScanResult<DirectorySizeResult> measureDirectorySize(std::string_view url,
                                                                const std::optional<std::string>& excluding,
                                                                std::string_view homePath,
                                                                ScanControl control = {});

    // As above, but a folder below `url` that `known` holds (on the same device) is taken from there
    // instead of being walked, `excluding` not being looked for inside it, and, when the walk was not
    // stopped, what it found is put in `tree`, for measurements of folders around this one.
    static ScanResult<DirectorySizeResult> measureDirectorySize(std::string_view url,
                                                                const std::optional<std::string>& excluding,
                                                                std::string_view homePath,
                                                                const MeasuredTrees& known,
                                                                MeasuredTree* tree, ScanControl control = {});

    // As the first, and, when the walk was not stopped, the result of each folder directly inside `url`
    // that it walked, the same as measuring that folder on its own would give, so that a listing of `url`
    // need not walk them again. Folders it left out (on another device, media libraries, `excluding`) or
    // that a measurement of their own would refuse (not readable and searchable) are not among them.
    static ScanResult<DirectorySizeResult> measureWithChildren(std::string_view url,
                                                               const std::optional<std::string>& excluding,
                                                               std::string_view homePath,
                                                               ChildFolderSizes& children,
                                                               ScanControl control = {});

    // As measureWithChildren, and also each deeper folder that `keeping` asks for, the same as measuring it
    // on its own would give (on the same conditions), in no particular order.
    static ScanResult<DirectorySizeResult> measureWithFolders(
        std::string_view url, const std::optional<std::string>& excluding, std::string_view homePath,
        const FolderKeeping& keeping, ChildFolderSizes& folders, ScanControl control = {});

    // The device of `path` (following a final link) when it is a folder this process may read and search;
    // absent otherwise.
    static std::optional<dev_t> readableDirectoryDevice(const std::string& path);

private:
    static ScanResult<DirectorySizeResult> measure(std::string_view url,
                                                   const std::optional<std::string>& excluding,
                                                   std::string_view homePath, const MeasuredTrees& known,
                                                   MeasuredTree* tree, ChildFolderSizes* children,
                                                   const FolderKeeping* keeping, ScanControl control);
};

}  // namespace novra
