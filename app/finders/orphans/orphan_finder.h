#pragma once
// Finds what applications that are no longer installed left in the home folder: data folders named by
// a bundle identifier that no installed or running application owns, and launch agents whose program is
// gone. It only reads; the candidates go to the remover like any other.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/core/apps/application_index.h"
#include "app/core/model/candidate.h"
#include "app/engines/scan_control.h"
#include "platform/time/date.h"

namespace novra {

class OrphanFinder {
public:
    OrphanFinder() = delete;

    // The data folders below the home's "Library", in order; each name also goes into the reason.
    static constexpr std::string_view kDataFolders[] = {"Application Support", "Containers", "HTTPStorages",
                                                        "WebKit"};
    // A data folder touched more recently than this is left alone.
    static constexpr std::chrono::seconds kMinimumAge{2'592'000};

    // What a search consults besides the home folder.
    struct Environment {
        std::vector<std::string> applicationFolders;  // listed for the installed set, indexed for lookups
        std::vector<std::string> runningBundleIDs;
        std::vector<std::string> volumeRoots;  // programs below these (and "/Volumes") lie on other volumes
        Date now;
    };

    // The machine as it is now: standardApplicationFolders(home), the running applications, the mount
    // roots of other volumes (defaultVolumeRoots) and the current time.
    static Environment currentEnvironment(const std::string& home);

    // Whether a bundle identifier belongs to an application that is installed or running: the lower-cased
    // identifiers of both, and the index of bundles for what the set does not hold.
    struct InstalledApplications {
        std::unordered_set<std::string> lowercasedIDs;
        ApplicationIndex index;
    };

    // Orphaned data folders, then orphaned launch agents of the home folder `home`, sorted with
    // sortCandidatesByPath. Never fails; the stopped result holds what was found until the stop. Progress:
    // stage collecting, totalItems = the data folders' entries, items = those and the launch agents
    // examined, bytes = the sizes of the data folders found.
    static ScanResult<std::vector<Candidate>> find(const std::string& home, const Environment& environment,
                                                   ScanControl control = {});

    // The candidates, in the given order, whose standardised path a fresh find() over `home` still
    // reports, so that an item whose application came back is left alone.
    static std::vector<Candidate> stillOrphaned(const std::vector<Candidate>& candidates,
                                                const std::string& home, const Environment& environment);

    // The steps find() is made of; public so each rule can be checked on its own.
    static InstalledApplications installedApplications(const Environment& environment,
                                                       std::stop_token stop = {});
    static std::vector<Candidate> orphanedDataFolders(const std::string& home,
                                                      const InstalledApplications& installed, Date now,
                                                      const ScanControl& control = {});
    static std::vector<Candidate> orphanedLaunchAgents(const std::string& home,
                                                       const InstalledApplications& installed,
                                                       const std::vector<std::string>& volumeRoots,
                                                       const ScanControl& control = {});
    // The program a launch agent names when it is missing; nothing when the agent is unreadable, belongs
    // to the system or an installed application, names no absolute program, names one on another volume,
    // or its program exists (or cannot be checked).
    static std::optional<std::string> missingProgram(const std::string& plistPath,
                                                     const InstalledApplications& installed,
                                                     const std::vector<std::string>& volumeRoots);
    // True when an identifier or one of its dotted prefixes belongs to an installed or running application.
    static bool isInstalled(std::string_view name, const InstalledApplications& installed);
    // "a.b.c" → "a.b.c", "a.b"; fewer than two dot-separated parts → none.
    static std::vector<std::string> identifierPrefixes(std::string_view name);
    // isValidBundleIdentifier, with no component made of digits only ("1.2.3", "com.example.42").
    static bool looksLikeBundleIdentifier(std::string_view name);
    // The allocated size of the item itself (a folder's contents are not walked); nothing when unreadable.
    static std::optional<std::int64_t> itemSize(const std::string& path);
};

}  // namespace novra
