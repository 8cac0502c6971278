#pragma once
// Finds what applications that are no longer installed left in the home folder: the data of a Flatpak no
// longer installed (~/.var/app/<id>), folders named by a reverse-DNS identifier in the XDG config, cache,
// data and state homes that no installed or running application claims, and autostart entries and user
// services whose program is gone. A plainly named folder (~/.config/Slack) is never called an orphan, and
// a folder is as old as the newest thing in it. It only reads; the candidates go to the remover like any
// other.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/core/apps/desktop_applications.h"
#include "app/core/model/candidate.h"
#include "app/engines/scan_control.h"
#include "platform/time/date.h"

namespace novra {

class OrphanFinder {
public:
    OrphanFinder() = delete;

    // A data folder that holds anything touched more recently than this is left alone.
    static constexpr std::chrono::seconds kMinimumAge{2'592'000};

    // Where removable disks are mounted, for every user: a program below them is on a disk that may not
    // be plugged in, so its absence says nothing.
    static std::vector<std::string> removableMediaRoots();

    // What a search consults besides the home folder.
    struct Environment {
        // The desktop's folders: the home, the data home, the data folders and the Flatpak installations.
        DesktopRoots roots;
        // The XDG config, cache and state homes (the data home is in `roots`).
        std::string configHome;
        std::string cacheHome;
        std::string stateHome;
        std::vector<std::string> runningApplicationIds;
        std::vector<std::string> volumeRoots;  // programs below these lie on other volumes
        Date now;
        // The folder whose "*.conf" files name the Flatpak installations besides the user's and the
        // system's ("Path=" in their [Installation "<name>"] groups).
        std::string flatpakInstallationsConfig = "/etc/flatpak/installations.d";
    };

    // The desktop as it is now for the home folder `home`: its roots and XDG homes from the environment,
    // the running applications, the mount roots of other volumes and the current time.
    static Environment currentEnvironment(const std::string& home);

    // The installations the "*.conf" files of `configFolder` name, in file-name order, each standardised
    // once; a path that is not absolute is left out. None when the folder cannot be read.
    static std::vector<std::string> configuredFlatpakInstallations(const std::string& configFolder);

    // What is installed or running: the desktop's applications (those of every Flatpak installation
    // included) and the lower-cased identifiers of the running ones.
    struct InstalledApplications {
        DesktopApplicationIndex index;
        std::unordered_set<std::string> lowercasedRunningIds;
    };

    // Orphaned data folders, then orphaned autostart entries and user services, sorted with
    // sortCandidatesByPath. Never fails; the stopped result holds what was found until the stop.
    // Progress: stage collecting, totalItems = the data folders' entries, items = those and the entries
    // and services examined, bytes = the sizes of the data folders found.
    static ScanResult<std::vector<Candidate>> find(const std::string& home, const Environment& environment,
                                                   ScanControl control = {});

    // The candidates, in the given order, whose standardised path a fresh find() over `home` still
    // reports, so that an item whose application came back is left alone.
    static std::vector<Candidate> stillOrphaned(const std::vector<Candidate>& candidates,
                                                const std::string& home, const Environment& environment);

    // The steps find() is made of; public so each rule can be checked on its own.
    static InstalledApplications installedApplications(const Environment& environment);
    static std::vector<Candidate> orphanedDataFolders(const std::string& home, const Environment& environment,
                                                      const InstalledApplications& installed,
                                                      const ScanControl& control = {});
    static std::vector<Candidate> orphanedStartupItems(const Environment& environment,
                                                       const InstalledApplications& installed,
                                                       const ScanControl& control = {});
    // What an autostart entry starts when that is gone: its absolute program that does not exist, or the
    // Flatpak it names ("X-Flatpak") when no installation has it. Nothing when the entry is unreadable,
    // belongs to an installed application, names a program by a bare name, one that exists (or cannot be
    // checked), or one on another volume: below one of `volumeRoots` as written or where its links lead.
    static std::optional<std::string> missingAutostartProgram(const std::string& entryPath,
                                                              const InstalledApplications& installed,
                                                              const std::vector<std::string>& volumeRoots);
    // The same for a user service: the program of its "ExecStart=" in the [Service] group.
    static std::optional<std::string> missingServiceProgram(const std::string& unitPath,
                                                            const std::vector<std::string>& volumeRoots);
    // The program of a unit file's first "ExecStart=" in its [Service] group, without the prefixes
    // ("-", "@", ":", "+", "!") and arguments; none when there is none or it is garbled.
    static std::optional<std::string> serviceProgram(std::string_view unitText);
    // True when an identifier or one of its dotted prefixes belongs to an installed or running application.
    static bool isInstalled(std::string_view name, const InstalledApplications& installed);
    // "a.b.c" → "a.b.c", "a.b"; fewer than two dot-separated parts → none.
    static std::vector<std::string> identifierPrefixes(std::string_view name);
    // A reverse-DNS name as applications name their folders: at least three dot-separated parts of
    // letters, digits, "-" and "_", the first of letters only, none of digits only ("org.example.Tool").
    // "gtk-3.0", "node.js" and "Slack" are not.
    static bool looksLikeReverseDnsName(std::string_view name);
    // True when `folder` and everything in it were last modified at least kMinimumAge before `now`. The
    // walk follows no link, stops at the first younger entry, and says false when it meets an entry it
    // cannot examine or another mount (what lies there cannot be dated without crossing it).
    static bool isOldThroughout(const std::string& folder, Date now, const std::stop_token& stop = {});
    // The allocated bytes of an item as every finding is measured: a folder's regular files (no link
    // followed, no other file system entered), anything else its own size; nothing when unreadable.
    // `home` is the home folder the media libraries are told by.
    static std::optional<std::int64_t> itemSize(const std::string& path, const std::string& home,
                                                const std::stop_token& stop = {});
};

}  // namespace novra
