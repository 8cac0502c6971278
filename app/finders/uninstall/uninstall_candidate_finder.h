#pragma once
// Which items belong to one application the user wants to uninstall: its bundle, the leftovers in the
// user's Library and in the home's settings, cache and data folders found by its identifiers, the
// application-group containers its signature declares, and the system-wide items (launch agents and daemons,
// privileged helper tools, installer receipts). It only reads. Data another installed application may share,
// and every system item, come back with a protection reason: they are listed but never acted on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/apps/code_signing_identity.h"
#include "app/core/apps/installed_application.h"
#include "app/core/model/candidate.h"
#include "app/core/removal/uninstall_embedded_bundles.h"
#include "app/engines/scan_control.h"

namespace novra {

class UninstallCandidateFinder {
public:
    UninstallCandidateFinder() = delete;

    using EmbeddedBundle = novra::EmbeddedBundle;
    // The bundles registered for an identifier (standardised paths).
    using ApplicationLocator = std::function<std::vector<std::string>(std::string_view bundleID)>;
    // The signing identity of the bundle at a path, of which only the application groups are used.
    using SigningLookup = std::function<std::optional<CodeSigningIdentity>(const std::string& bundlePath)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // An item found by a name test, with the name that matched.
    struct NamedItem {
        std::string path;
        std::string name;  // the entry's name, or a property list's name without ".plist"

        friend bool operator==(const NamedItem&, const NamedItem&) = default;
    };

    // How long one folder is measured before its partial sum is kept.
    static constexpr std::chrono::milliseconds kMeasureLimit{2000};

    // Folders of the user's Library (relative to it) where entries extending an identifier live, in order.
    static constexpr std::string_view kPrefixFolders[] = {"Application Scripts", "Containers",
                                                          "Application Support/FileProvider", "WebKit"};

    // The candidates of `application`, sorted with sortCandidatesByPath; empty when it has no bundle
    // identifier or a stop is requested at the start. `installed` is the current inventory (it may hold
    // the application itself); `home` is the real home folder whose "Library" is searched; `root` is the
    // folder holding the system's "Library" and "private/var/db/receipts" ("/" outside tests). An empty
    // `locate` looks bundles up in the standard application folders (one index per call); an empty
    // `signing` reads the bundles' signing identities. `clock` times each folder's measurement (see
    // measuredSize). Never fails: what cannot be read adds nothing. After a
    // stop request the remaining candidates come unmeasured and the result is stopped. Progress: stage
    // collecting, items = candidates made, bytes = their sizes.
    static ScanResult<std::vector<Candidate>> candidates(const InstalledApplication& application,
                                                         const std::vector<InstalledApplication>& installed,
                                                         const std::string& home, const std::string& root,
                                                         const ApplicationLocator& locate,
                                                         const SigningLookup& signing, const Clock& clock,
                                                         ScanControl control = {});

    // The embedded bundles of the application (see embeddedBundles in app/core/removal).
    static std::set<EmbeddedBundle> embeddedBundles(const std::string& applicationPath,
                                                    std::string_view bundleID, std::stop_token stop = {});
    static std::set<std::string> embeddedBundleIDs(const std::string& applicationPath,
                                                   std::string_view bundleID, std::stop_token stop = {});
    // The identifiers of the embedded system and driver extensions, in byte order: the uninstaller shows
    // them, an uninstall does not remove them.
    static std::vector<std::string> systemExtensionIDs(const std::string& applicationPath,
                                                       std::string_view bundleID, std::stop_token stop = {});

    // The 14 fixed places of an identifier's data in `library`, whether or not they exist; none for an
    // identifier that fails isValidBundleIdentifier.
    static std::vector<std::string> exactLibraryLeftovers(std::string_view identifier,
                                                          const std::string& library);
    // The identifier's folders in the home's ".config", ".cache" and ".local/share", whether or not they
    // exist; none for an identifier that fails isValidBundleIdentifier.
    static std::vector<std::string> exactHomeDataLeftovers(std::string_view identifier,
                                                           const std::string& home);
    // The entries of the prefix folders named the identifier or the identifier and a dot, in folder order
    // and then in listing order (hidden entries skipped); none for an invalid identifier.
    static std::vector<NamedItem> prefixedContainerEntries(std::string_view identifier,
                                                           const std::string& library);
    // The property lists of the user's "LaunchAgents" named after the identifier (matched by identifier
    // only).
    static std::vector<NamedItem> userLaunchAgentLeftovers(std::string_view identifier,
                                                           const std::string& library);
    // The "*.plist" entries of `folder` (not "com.apple.*") whose name without ".plist" is the identifier
    // or extends it with a dot, or, when `matchByName` is allowed and `applicationName` has five or more
    // characters and is no generic word, matches the name (see nameMatches).
    static std::vector<std::string> matchingLaunchPlists(const std::string& folder,
                                                         std::string_view identifier,
                                                         std::string_view applicationName, bool matchByName);
    // True when `text`, in lower case, equals one of the non-empty `lowercasedNames` or begins with one
    // followed by " ", "-", "_" or ".".
    static bool nameMatches(std::string_view text, const std::vector<std::string>& lowercasedNames);
    // The system's launch agents and daemons, privileged helper tools and installer receipts of the
    // identifier below `root`; launch lists and helper tools may also match the application's name.
    static std::vector<std::string> systemLeftovers(std::string_view identifier,
                                                    std::string_view applicationName,
                                                    const std::string& root);
    // Words never used to match an application by name (compared with the name in lower case).
    static const std::set<std::string, std::less<>>& genericNameWords();

    // The allocated bytes of an item: a folder (not a link) measured for at most kMeasureLimit, anything
    // else its own allocated size; nothing when the item cannot be examined.
    static std::optional<std::int64_t> measuredSize(const std::string& path, const Clock& clock,
                                                    std::stop_token stop = {});
    // The allocated bytes of the regular files below `folder` (hidden files and package contents included,
    // links not followed, each hard link counted), the sum so far once `limit` has passed or `stop` is
    // requested; 0 when the folder cannot be walked.
    static std::int64_t directorySize(const std::string& folder, std::chrono::steady_clock::duration limit,
                                      const Clock& clock, std::stop_token stop = {});

    // Whether names differing only in case are different files on the volume of `path`, by its file-system
    // type; false when the type cannot be read.
    static bool isCaseSensitiveVolume(const std::string& path);
    // The answer for a file-system type as statfs reports it: the FAT, exFAT, NTFS, HFS and SMB families
    // ignore case, every other type is taken to respect it.
    static bool isCaseSensitiveFileSystem(std::uint64_t fileSystemType);
};

}  // namespace novra
