#pragma once
// Decides whether a file-system path may be removed: a fixed rule set plus the user's protected exceptions,
// the real home folder, the AI tools' link aliases and the Homebrew prefix, gathered afresh for each scan
// or removal run. A refusal is a fixed Portuguese sentence, shown and stored unchanged; no reason means
// allowed.

#include <array>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/safety/ai_data_protection.h"
#include "app/core/safety/prepared_home.h"
#include "platform/preferences/preference_store.h"

namespace novra {

struct ValidationFlags {
    // Only when the remover empties the Trash: the item's own name may hold control characters.
    bool forTrashEmptying = false;
    // Only when the remover uninstalls an application whose bundle identifier it knows: the application's
    // folders below the home's Library may go although they contain AI-tool entries.
    bool forOwnedUninstall = false;
    // Only when Novra uninstalls itself: its own data folders may go.
    bool forSelfUninstall = false;
};

class PathPolicy {
public:
    // A policy with no exceptions and no home folder: only the fixed rules apply.
    PathPolicy() : PathPolicy({}, {}, {}) {}
    // `userProtectedPaths`: the user's exceptions as stored (standardised here, once). `homeDirectory`: the
    // real home folder, standardised. `homebrewPrefix`: the Homebrew prefix found on this machine (see
    // locateHomebrewPrefix), whose contents are not another user's even when it lies below /home; empty
    // for none. `ownDataFolders`: Novra's own data folders (its history's and its preferences'), refused
    // with everything in them but to its own uninstall.
    PathPolicy(std::vector<std::string> userProtectedPaths, std::string homeDirectory,
               std::vector<AIDataProtection::SymlinkAlias> aiSymlinkAliases, std::string homebrewPrefix = {},
               std::vector<std::string> ownDataFolders = {});

    // The user's exceptions as given.
    const std::vector<std::string>& userProtectedPaths() const { return userProtectedPaths_; }
    const std::string& homeDirectory() const { return homeDirectory_; }
    const std::string& homebrewPrefix() const { return homebrewPrefix_; }
    const std::vector<std::string>& ownDataFolders() const { return ownDataFolders_; }

    // Novra's own data folders of this process: the folder of its history and that of its preferences.
    static std::vector<std::string> currentOwnDataFolders();

    // Refused with everything below them (compared in lower case); the reason quotes the entry as written.
    static constexpr std::array<std::string_view, 14> systemPrefixes{
        "/System",
        "/bin",
        "/sbin",
        "/etc",
        "/private/etc",
        "/var/db",
        "/private/var/db",
        "/var/audit",
        "/private/var/audit",
        "/var/root",
        "/private/var/root",
        "/Library/Apple",
        "/Library/Extensions",
        "/Library/Keychains",
    };
    // Refused themselves only; their contents are judged by the other rules.
    static constexpr std::array<std::string_view, 12> structuralFolders{
        "/Applications", "/Library",     "/Users",       "/Volumes", "/usr", "/var",
        "/private",      "/private/var", "/private/tmp", "/tmp",     "/opt", "/home",
    };
    static constexpr std::array<std::string_view, 5> temporaryAreaRoots{
        "/private/tmp",
        "/private/var/tmp",
        "/private/var/log",
        "/private/var/folders",
        "/private/var/db/diagnostics",
    };

    // The policy for one run: the exceptions stored now, the standardised real home folder, the AI tools'
    // aliases found below it now, the Homebrew prefix found now and Novra's own data folders. Build one per
    // run; never keep it for the next.
    static PathPolicy forCurrentRun(const PreferenceStore& preferences = standardPreferences());

    // The reason `path` must not be removed, or none. Finders call it with no flags. A folder that holds a
    // protected item (an exception, AI-tool data, a secret folder, Novra's own data) is refused as well,
    // with the exception's reason or else the reason of a folder holding protected items.
    std::optional<std::string> validate(std::string_view path, ValidationFlags flags = {}) const;
    // `validate` with no flags for a path that is already standardised (fs::standardizePath gives it back
    // unchanged), without standardising it again: walkers build such paths for every entry they meet.
    std::optional<std::string> validateStandardized(std::string_view standardizedPath) const;

    // The reason the folder `folder` may not be removed for what lies in it: somewhere below it is a file
    // whose name is a key's or a password store's (LinuxSystemAreas::isSecretFileName), which removing the
    // folder would take along. Reads names only; follows no link, stays on the folder's file system and
    // passes over what it cannot read. None otherwise, for what is no folder, and on a stop request.
    static std::optional<std::string> contentsReason(const std::string& folder,
                                                     const std::stop_token& stop = {});

    // `validate`, then the same check on the path with its parent folder's links resolved (the item itself
    // is never followed: a link is removed as a link). The remover's only path check.
    std::optional<std::string> validateResolvingSymlinks(std::string_view path,
                                                         ValidationFlags flags = {}) const;
    // `validateResolvingSymlinks` with the path's folder already resolved (`resolvedFolder`, from
    // fs::resolveSymlinks), for many entries of one folder.
    std::optional<std::string> validateInResolvedFolder(std::string_view path,
                                                        std::string_view resolvedFolder,
                                                        ValidationFlags flags = {}) const;

    // The system-area rules alone, for a standardised `path` of the user whose home folder is `home`. What
    // lies below the user's own home folder is judged by the rules for a home's contents only, wherever
    // the home lies (the administrator's /root, /var/home/<name>), unless the home is in a folder of the
    // system's own software. What lies below `homebrewPrefix` is not another user's home content.
    static std::optional<std::string> systemAreaReason(std::string_view path, std::string_view home,
                                                       std::string_view homebrewPrefix = {});

private:
    std::optional<std::string> validate(std::string_view path, ValidationFlags flags,
                                        bool standardized) const;
    // The policy's reason for `path` as its folder's resolved place `resolvedFolder` names it, prefixed
    // as a link's, or none when that is the path itself or allowed.
    std::optional<std::string> throughResolvedFolder(std::string_view path, std::string_view resolvedFolder,
                                                     ValidationFlags flags) const;

    std::vector<std::string> userProtectedPaths_;
    std::vector<std::string> exceptions_;  // standardised, empty ones dropped
    std::string homeDirectory_;
    std::vector<AIDataProtection::SymlinkAlias> aiSymlinkAliases_;
    std::vector<std::string> lowercasedAliasTargets_;  // each alias's resolved path in lower case
    std::string homebrewPrefix_;
    std::vector<std::string> ownDataFolders_;  // standardised, empty ones dropped
    // Worked out once from homeDirectory_: validate runs for every file a walk keeps.
    std::string lowerStandardHome_;
    PreparedHome home_;
};

// True when `path` is a music, TV or photo library, or a media application's folder directly inside one
// of the home's Library data folders. Walkers skip such paths. Never touches the file system.
bool isMediaLibraryPath(std::string_view path, std::string_view home);

}  // namespace novra
