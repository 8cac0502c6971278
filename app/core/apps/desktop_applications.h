#pragma once
// The desktop's applications: each application entry a menu would show in the data home's and the data
// folders' "applications" folders (one per desktop file id, the first in search order winning), and each
// AppImage in ~/Applications and ~/.local/bin, read without running it (an AppImage that an entry launches
// is that entry's application). An entry whose TryExec names no installed program is not shown. For each:
// who put it there (the user under the home, a Debian package, a Flatpak installation, a Snap), for what
// the user placed the files an uninstall moves, and for every one the names its data in the home carries.
//
// Every folder read is a field of DesktopRoots, so tests build whole desktops in a temporary folder.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/apps/desktop_entry.h"

namespace novra {

struct DesktopRoots {
    std::string home;
    std::string dataHome;                             // $XDG_DATA_HOME, else home/.local/share
    std::vector<std::string> dataDirs;                // $XDG_DATA_DIRS, else /usr/local/share and /usr/share
    std::vector<std::string> searchPath;              // $PATH, split at ':'
    std::string dpkgInfo = "/var/lib/dpkg/info";      // "<package>[:arch].list" files
    std::string dpkgStatus = "/var/lib/dpkg/status";  // versions of the packages
    std::string flatpakUser;                          // dataHome/flatpak
    std::vector<std::string> flatpakSystem{"/var/lib/flatpak"};  // system installations
    std::string snapRoot = "/snap";                              // <name>/current/meta/snap.yaml
    EntryLocale locale;
    // Where applications keep their data: $XDG_CONFIG_HOME, $XDG_CACHE_HOME, $XDG_STATE_HOME, else
    // home/.config, home/.cache and home/.local/state (dataHome above is the fourth).
    std::string configHome;
    std::string cacheHome;
    std::string stateHome;
    // The desktop's own configuration folders ($XDG_CONFIG_DIRS): a name used there is the desktop's.
    std::vector<std::string> configDirs{"/etc/xdg"};

    // The roots of the user running the process, from the environment and its defaults; `home` empty
    // means $HOME.
    static DesktopRoots fromEnvironment(std::string home = {});
    // The same for a given home with every variable at its default, other roots as above.
    static DesktopRoots forHome(const std::string& home);
};

enum class ApplicationOrigin {
    home,     // placed by the user under the home: an uninstall moves its files
    dpkg,     // a Debian package lists its entry
    flatpak,  // a Flatpak installation (userInstallation says which)
    snap,     // a Snap
    system,   // anything else outside the user's reach (an administrator's /usr/local, a stray entry)
};

struct DesktopApplication {
    std::string identifier;                  // desktop file id without ".desktop" (a Flatpak's id)
    std::string name;                        // the entry's Name in the roots' locale
    std::string icon;                        // a theme icon name or an absolute path; may be empty
    std::optional<std::string> program;      // the absolute program it runs (none for Flatpak and Snap)
    std::vector<std::string> arguments;      // the entry's Exec, split, field codes removed
    std::optional<std::string> windowClass;  // StartupWMClass
    std::optional<std::string> version;
    std::string entryPath;                // the desktop entry; empty for an AppImage without one
    std::optional<std::string> appImage;  // the AppImage it is, when it is one

    ApplicationOrigin origin = ApplicationOrigin::system;
    std::string package;            // the dpkg package, Flatpak id or Snap name; empty otherwise
    bool userInstallation = false;  // a Flatpak of the user's own installation
    // What an uninstall moves, for `home` only: the AppImage or the program's folder directly under
    // ~/Applications, ~/.local/opt or ~/opt (a program lying there itself; not one another entry's
    // program lies in), the entry when it lies in the data home, and the files its icon name names in the
    // "apps" context of the user's icon folders when no other entry names that icon. Each is where it
    // really is: reached through no link and on the mount of the folder it lies in. Empty otherwise.
    std::vector<std::string> ownFiles;
    // The names its data folders may carry: its desktop id, a reverse-DNS window class, and its program's
    // name or plain window class unless a package other than its own installs a file of that name or the
    // desktop's configuration uses it. Never one of the desktop's or a common tool's folder names.
    std::vector<std::string> dataNames;

    bool isRemovable() const { return origin == ApplicationOrigin::home; }
    // "sudo apt remove <package>", "flatpak uninstall [--user] <id>", "sudo snap remove <name>", each word
    // safe to paste into a shell; empty for the user's own applications, for `system` and for a package
    // name its package manager's grammar does not allow.
    std::string removalCommand() const;

    friend bool operator==(const DesktopApplication&, const DesktopApplication&) = default;
};

class DesktopApplicationIndex {
public:
    DesktopApplicationIndex() = default;
    // Reads everything once; missing or unreadable folders and broken entries add nothing. Blocks on the
    // file system; the result never changes, so one index may be read by several threads.
    explicit DesktopApplicationIndex(const DesktopRoots& roots);

    // Sorted by name (localised, case-insensitive), equal names by identifier.
    const std::vector<DesktopApplication>& applications() const { return applications_; }

    const DesktopApplication* byIdentifier(std::string_view identifier) const;
    // The application whose program is `path` (as resolved, or with its links resolved).
    const DesktopApplication* byProgram(std::string_view path) const;
    // The application whose StartupWMClass is `windowClass`, else whose identifier is, ignoring case.
    const DesktopApplication* byWindowClass(std::string_view windowClass) const;

    // Whether `folderName` is claimed by an application other than `application`, compared without case:
    // the identifier, program file name or window class of any application entry read (hidden ones and
    // ones a first entry of the same id shadows included, unless it is `application`'s own entry), or the
    // id of an application of a Flatpak installation. A leftover folder so claimed is shared and stays.
    bool isClaimedByAnother(std::string_view folderName, const DesktopApplication& application) const;

private:
    std::vector<DesktopApplication> applications_;
    std::unordered_map<std::string, std::size_t> byIdentifier_;
    std::unordered_map<std::string, std::size_t> byProgram_;
    struct Claim {
        std::string name;    // lower-cased
        std::string source;  // the entry (or AppImage, or Flatpak installation folder) that claims it
    };
    std::vector<Claim> claims_;
};

// The name of the program: its file name, for an AppImage without its version, architecture and
// ".AppImage" ("Notes-2.1-x86_64.AppImage" is "Notes"); empty without a program.
std::string programName(const DesktopApplication& application);

// The folders an uninstall may take a program folder or AppImage from: home/Applications,
// home/.local/opt and home/opt.
std::vector<std::string> userProgramFolders(const std::string& home);

// The grammars of the names the package managers take: a Debian package ("libfoo2.1+dfsg"), a Flatpak
// application id (three or more dot-separated elements of letters, digits, '_' and '-', none starting
// with a digit or '-') and a Snap name with its optional instance key ("chat", "chat_work").
bool isDebianPackageName(std::string_view name);
bool isFlatpakApplicationId(std::string_view name);
bool isSnapName(std::string_view name);

// A folder name of the homes that belongs to the desktop or to a common tool ("autostart",
// "mimeapps.list", "git", "pip"), compared without case: never one application's data.
bool isCommonFolderName(std::string_view name);

// `word` as a shell reads it back unchanged: as it is when it holds only letters, digits and "/._-+:=@",
// else between single quotes.
std::string shellWord(std::string_view word);

// True when the file at `path` carries the AppImage mark (an ELF file with "AI" and type 1 or 2 at byte 8)
// or its name ends in ".AppImage" (any case) and it is a regular file. Reads 11 bytes, never runs it.
bool isAppImage(const std::string& path);

}  // namespace novra
