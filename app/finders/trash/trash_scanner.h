#pragma once
// Reads the user's home Trash (the freedesktop Trash: its files/ folder holds the items) into removal
// candidates that can only be deleted permanently, condenses a reading into the figures the maintenance
// screens show, names the other volumes whose Trash holds something of this user, and lists what is in
// the Trash right now. It never changes anything.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/model/candidate.h"
#include "app/engines/scan_control.h"
#include "platform/trash/trash_folder.h"

namespace novra {

class TrashScanner {
public:
    TrashScanner() = delete;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long one folder in the Trash may be measured before its partial sum is kept.
    static constexpr std::chrono::milliseconds kMeasureLimit{2000};

    struct Reading {
        std::vector<Candidate> items;  // one per entry of files/, largest first, equal sizes in listing order
        bool isReadable = false;  // the Trash could be listed (a Trash never created is empty and readable)
        bool isApproximate = false;  // some folder was measured only in part: its size is a lower bound
        bool isTrustworthy = true;   // false only for an empty listing while protected files are refused
    };

    struct Summary {
        std::int64_t itemCount = 0;   // every item, those of unknown size included
        std::int64_t totalBytes = 0;  // the known sizes
        bool isTrustworthy = true;
        bool isReadable = false;
        bool isApproximate = false;

        friend bool operator==(const Summary&, const Summary&) = default;
    };

    struct OtherVolumes {
        std::vector<std::string> volumeNames;

        friend bool operator==(const OtherVolumes&, const OtherVolumes&) = default;
    };

    struct Measurement {
        std::int64_t bytes = 0;
        bool cutShort = false;
    };

    // The items of `trash`, each folder measured for at most kMeasureLimit on `clock`; `home` is only where
    // the access probe looks. A Trash reached through a symbolic link (the folder holding it, the Trash
    // folder, files/ or info/) is unreadable; an item that is a mount point counts 0 bytes, as emptying
    // leaves it in place. Never fails; failures show in the flags. A stop request cuts the folder in
    // hand short and leaves the later items unmeasured; the stopped reading lists every item. Progress:
    // stage measuring, totalItems = the entries of the Trash, items and bytes = those measured.
    static ScanResult<Reading> trashCandidates(const std::string& home, const TrashFolder& trash,
                                               const Clock& clock, ScanControl control = {});

    static Summary summary(const Reading& reading);

    // The names (last path components) of the volumes mounted below `volumeRoots` whose Trash for `uid`
    // holds at least one entry, in byte order. On a stop request the stopped result holds what was found.
    // Progress: stage collecting, totalItems = the volume Trashes, items = those looked into.
    static ScanResult<OtherVolumes> otherVolumes(const std::vector<std::string>& mountPoints,
                                                 const std::vector<std::string>& volumeRoots, uid_t uid,
                                                 ScanControl control = {});

    // The standardised paths of the entries in the Trash now; empty when it cannot be read.
    static std::set<std::string> itemPaths(const TrashFolder& trash);

    // The allocated bytes of the regular files below `folder` on its own mount (links never followed, a
    // folder on another mount, a bind mount included, not entered, hidden entries included), cut short when
    // `limit` has passed, on a stop request, when no walk can start or when a subfolder cannot be read.
    static Measurement measureFolder(const std::string& folder, std::chrono::steady_clock::duration limit,
                                     const Clock& clock, std::stop_token stop = {});

    // False when a protected probe file in `home` exists but cannot be opened; true when one opens or none
    // exists (this platform has none, so access is assumed).
    static bool canReadProtectedFiles(const std::string& home);
};

}  // namespace novra
