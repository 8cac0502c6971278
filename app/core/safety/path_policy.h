#pragma once
// Decides whether a file-system path may be removed: a fixed rule set plus the user's protected exceptions,
// the real home folder and the AI tools' link aliases, gathered afresh for each scan or removal run.
// A refusal is a fixed Portuguese sentence, shown and stored unchanged; no reason means allowed.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/safety/ai_data_protection.h"
#include "platform/preferences/preference_store.h"

namespace novra {

struct ValidationFlags {
    // Only when the remover empties the Trash: the item's own name may hold control characters.
    bool forTrashEmptying = false;
    // Only when the remover uninstalls an application whose bundle identifier it knows: the application's
    // folders below the home's Library may go although they contain AI-tool entries.
    bool forOwnedUninstall = false;
};

struct PathPolicy {
    std::vector<std::string> userProtectedPaths;  // the user's exceptions, absolute and standardised
    std::string homeDirectory;                    // the real home folder, standardised
    std::vector<AIDataProtection::SymlinkAlias> aiSymlinkAliases;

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

    // The policy for one run: the exceptions stored now, the standardised real home folder and the AI
    // tools' aliases found below it now. Build one per run; never keep it for the next.
    static PathPolicy forCurrentRun(const PreferenceStore& preferences = standardPreferences());

    // The reason `path` must not be removed, or none. Finders call it with no flags.
    std::optional<std::string> validate(std::string_view path, ValidationFlags flags = {}) const;

    // `validate`, then the same check on the path with its parent folder's links resolved (the item itself
    // is never followed: a link is removed as a link). The remover's only path check.
    std::optional<std::string> validateResolvingSymlinks(std::string_view path,
                                                         ValidationFlags flags = {}) const;

    // The system-area rules alone, for a standardised `path` of the user whose home folder is `home`.
    static std::optional<std::string> systemAreaReason(std::string_view path, std::string_view home);
};

// True when `path` is a music, TV or photo library, or a media application's folder directly inside one
// of the home's Library data folders. Walkers skip such paths. Never touches the file system.
bool isMediaLibraryPath(std::string_view path, std::string_view home);

}  // namespace novra
