#pragma once
// An application of the desktop as the Apps screen lists it and the uninstaller previews it.

#include <optional>
#include <string>

namespace novra {

// What an uninstall of an application takes.
enum class UninstallScope {
    ownFiles,     // placed by the user: its own files and its data go to the Trash
    dataOnly,     // a package manager owns it: only its data in the home may go; its command removes it
    userFlatpak,  // a Flatpak of the user's installation: Flatpak uninstalls it, its data goes to the Trash
};

struct InstalledApplication {
    std::string url;   // its first own file (the AppImage or program folder), else its entry
    std::string name;  // its entry's name in the interface language
    std::optional<std::string> bundleID;  // its desktop file id without ".desktop"; absent when unknown
    std::optional<std::string> version;   // its version where one is known
    bool isProtected = false;             // no usable identity: never previewed
    std::string icon{};                   // a theme icon name or an absolute picture path; may be empty
    std::string package{};                // the dpkg package, Flatpak id or Snap name it came with
    std::string removalCommand{};         // the command that removes it, for what a package manager owns
    UninstallScope scope = UninstallScope::ownFiles;

    // Two values of the same application reached as /a/Tool and /a/./Tool share this.
    std::string identity() const;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

}  // namespace novra
