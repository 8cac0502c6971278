#pragma once
// The applications installed in a set of folders, as the uninstaller and the leftover finders see them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace novra {

struct InstalledApplication {
    std::string url;                      // the bundle's path as its folder listed it
    std::string name;                     // display name, else bundle name, else file name without extension
    std::optional<std::string> bundleID;  // absent when the bundle cannot be opened or declares none
    std::optional<std::string> version;   // short version string, else build version
    bool isProtected = false;             // no bundle identifier, or a protected system application
    std::string icon{};                   // a theme icon name or an absolute picture path; may be empty
    std::string installedWith{};          // "apt", "Flatpak" or "Snap" for what a package manager owns
    std::string removalCommand{};         // the command that removes it, for what a package manager owns

    // Two values of the same bundle reached as /A/X.app and /A/./X.app share this.
    std::string identity() const;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

// The "*.app" entries (extension in any case, hidden entries skipped, bundles not entered) directly in each
// of `roots`, each standardised path once (the first root listing it wins), sorted by name with the
// localized case-insensitive comparison, equal names in the order found. A missing or unreadable root
// adds nothing; an entry that is no folder is listed under its file name with no identifier. Blocks on
// the file system: call it off the interface thread.
std::vector<InstalledApplication> listInstalledApplications(const std::vector<std::string>& roots);

}  // namespace novra

// Hashes the five fields in order; an optional feeds 0 when absent, else 1 and the value.
template <>
struct std::hash<novra::InstalledApplication> {
    std::size_t operator()(const novra::InstalledApplication& application) const noexcept;
};
