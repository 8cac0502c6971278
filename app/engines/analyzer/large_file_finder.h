#pragma once
// Lists the biggest single files below one folder: every regular file whose allocated size reaches a
// threshold, largest first, each physical file once however many names it has. Reads what the file system
// says about entries only; never opens or changes a file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/model/uuid.h"
#include "app/engines/scan_control.h"
#include "platform/fs/entry_info.h"

namespace novra {

// One result: a new id on every search.
struct LargeFile {
    Uuid id = Uuid::random();
    std::string url;
    std::int64_t allocatedBytes = 0;
    // What stood at `url` when the search found it; absent when it is not known.
    std::optional<fs::EntryIdentity> identity;
    // Why the remover would refuse to move it, as the screen that shows it found; the search leaves it
    // empty.
    std::optional<std::string> protectionReason{};

    friend bool operator==(const LargeFile&, const LargeFile&) = default;
};

class LargeFileFinder {
public:
    // Where a search must not go. Paths are absolute and standardised.
    struct Boundaries {
        // Folders below which other volumes are mounted: cut off unless the searched folder lies there.
        std::vector<std::string> volumeRoots;
        // Kernel and runtime file systems: never entered. A volume root inside one (/run/media/<user>) is
        // judged as a volume root.
        std::vector<std::string> pseudoFileSystems;
        // The home folder of the user the search is for, against which media libraries are recognised.
        std::string homePath;

        // This machine's: /media/<user>, /run/media/<user>, /mnt; /proc, /sys, /dev, /run; and `homePath`.
        static Boundaries system(std::string homePath);
    };

    // One qualifying file while a search runs.
    struct Match {
        std::string url;
        std::int64_t allocatedBytes = 0;
        fs::EntryIdentity identity;  // its file part is equal for two names of one physical file
    };

    static constexpr std::size_t kMaxConcurrentWalks = 6;

    explicit LargeFileFinder(Boundaries boundaries) : boundaries_(std::move(boundaries)) {}

    // The regular files below `root` whose allocated size is at least `minimumBytes`, largest first (equal
    // sizes by path), at most `limit`, one per physical file (the name that sorts first). Packages are
    // neither listed nor entered, nor are media libraries and symbolic links; other volumes are cut off
    // unless `root` lies on one. The root's subfolders are walked in parallel, at most kMaxConcurrentWalks
    // at a time. A root that is a media library gives an empty list.
    //
    // Throws FileReadError: noSuchFile when `root` is missing or not a folder, noPermission when it cannot
    // be read or listed. A stop request ends every walk at its next entry; the stopped result holds what
    // was found until then, ordered and limited the same way. Progress: stage collecting, totalItems = the
    // root's subfolders, items = those walked to their end or stopped.
    ScanResult<std::vector<LargeFile>> find(const std::string& root, std::int64_t minimumBytes,
                                            std::size_t limit, ScanControl control = {}) const;

    // The complete walk of one subfolder, matches in walk order. Links are never followed; folders on the
    // volume roots (when `skipVolumes`), pseudo file systems, media libraries and (when `skipPackages`)
    // packages are not entered. Stops early, keeping what it found, when `stop` is requested. A folder that
    // cannot be read contributes nothing.
    std::vector<Match> walk(const std::string& folder, std::int64_t minimumBytes, bool skipVolumes,
                            bool skipPackages, std::stop_token stop = {}) const;

private:
    bool isOnVolumes(const std::string& path) const;
    // Whether `path` is left out with everything below it, for the boundaries alone.
    bool isCutOff(const std::string& path, bool skipVolumes) const;

    Boundaries boundaries_;
};

}  // namespace novra

template <>
struct std::hash<novra::LargeFile> {
    std::size_t operator()(const novra::LargeFile& file) const noexcept;
};
