#pragma once
// An application of the desktop as the Apps screen lists it and the uninstaller previews it.

#include <optional>
#include <string>

namespace novra {

struct InstalledApplication {
    std::string url;   // its first own file (the AppImage or program folder), else its entry
    std::string name;  // its entry's name in the interface language
    std::optional<std::string> bundleID;  // its desktop file id without ".desktop"; absent when unknown
    std::optional<std::string> version;   // its version where one is known
    bool isProtected = false;             // owned by a package manager, or no files of its own
    std::string icon{};                   // a theme icon name or an absolute picture path; may be empty
    std::string installedWith{};          // "apt", "Flatpak" or "Snap" for what a package manager owns
    std::string removalCommand{};         // the command that removes it, for what a package manager owns

    // Two values of the same application reached as /a/Tool and /a/./Tool share this.
    std::string identity() const;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

}  // namespace novra
