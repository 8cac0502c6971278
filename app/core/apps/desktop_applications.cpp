/*
 * Builds an index of the installed graphical applications from desktop entries, AppImages and
 * Flatpak folders, then answers lookups by identifier, program path or window class. The
 * constructor does the scanning: it collects applications along with what each entry runs, and
 * only when that is complete decides which files belong to one application alone. Names claimed on
 * the way are kept for isClaimedByAnother, which tells whether a folder name is also somebody
 * else's. Sorting comes before the lookup maps are filled, as these hold positions in the list.
 * Lookups hand out pointers into that list, so they live no longer than the index.
 */
#include "app/core/apps/desktop_applications.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "app/core/apps/reverse_dns_identifier.h"
#include "app/core/text/localized_compare.h"
#include "app/core/text/lowercase.h"
#include "platform/env/user_folders.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/whole_file.h"
#include "platform/trash/mount_table.h"

namespace novra {
namespace {

// The read limits for one desktop entry and, below it, for one dpkg list. When a read gives no
// text, that one file is skipped and the scan goes on.
constexpr std::size_t kMaxEntryBytes = 256 * 1024;
constexpr std::size_t kMaxListBytes = 16 * 1024 * 1024;
// The application folder itself is depth 0, so entries up to six subfolders down are found and
// deeper ones are not.
constexpr int kMaxEntryDepth = 6;
constexpr std::array<std::string_view, 4> kIconExtensions{".png", ".svg", ".svgz", ".xpm"};

// Empty parts are dropped: "/a::/b" gives "/a" and "/b", and empty text gives nothing. Callers may
// therefore look at the first character of a part without a check, as fromEnvironment does.
std::vector<std::string> splitColons(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isDirectory(const std::string& path) {
    std::error_code error;
    const auto info = fs::entryInfo(path, error);
    return info && info->isDirectory();
}

// One file collectEntries found. The id is what entries in different folders are compared by; the
// path is where this one lies.
struct FoundEntry {
    std::string id;  // with ".desktop"
    std::string path;
};

// The "*.desktop" files below `folder`, subfolders giving ids joined with '-'; links to folders not entered.
void collectEntries(const std::string& folder, const std::string& prefix, int depth,
                    std::vector<FoundEntry>& found) {
    std::error_code error;
    const auto listing = fs::listDirectory(folder, error);
    // A folder that cannot be listed adds nothing and does not stop the scan.
    if (!listing) return;
    for (const fs::DirectoryEntry& entry : *listing) {
        const std::string path = folder + "/" + entry.name;
        if (entry.info.isDirectory()) {
            // The prefix grows with each level: "kde/games/chess.desktop" gets the id
            // "kde-games-chess.desktop".
            if (depth < kMaxEntryDepth) collectEntries(path, prefix + entry.name + "-", depth + 1, found);
        } else if (entry.name.size() > 8 && entry.name.ends_with(".desktop") &&
                   (entry.info.isRegularFile() || entry.info.isSymlink())) {
            // Links to files count here. The length test above keeps out a file called just
            // ".desktop", which would leave an empty identifier.
            found.push_back({prefix + entry.name, path});
        }
    }
}

// The icon name an entry's Icon value gives: the value, or for an absolute path its file name without its
// image extension; empty when it gives none.
std::string iconNameOf(std::string_view icon) {
    if (icon.empty()) return {};
    if (icon.front() != '/') {
        // The name is later matched against file names in icon folders, so it must be a single
        // path component: "sub/tool" gives none.
        const bool name = icon.find('/') == std::string_view::npos && icon != "." && icon != "..";
        return name ? std::string(icon) : std::string();
    }
    const std::string file = fs::lastPathComponent(icon);
    for (const std::string_view extension : kIconExtensions) {
        // "/opt/tool/tool.svgz" gives "tool". The size test keeps "/opt/tool/.png" from giving an
        // empty name, and a path with none of the extensions falls through to the empty result.
        if (file.size() > extension.size() && file.ends_with(extension))
            return file.substr(0, file.size() - extension.size());
    }
    return {};
}

// The folders directly in `folder`, links not counted.
std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    if (const auto listing = fs::listDirectory(folder, error)) {
        for (const fs::DirectoryEntry& entry : *listing) {
            if (entry.info.isDirectory()) names.push_back(entry.name);
        }
    }
    return names;
}

// The regular files (links not counted) named `name` + an image extension in the "apps" context of the
// icon folder `root`: <theme>/<size>/apps/ and <theme>/apps/<size>/, no folder entered through a link.
void collectAppIcons(const std::string& root, const std::string& name, std::vector<std::string>& found) {
    const auto files = [&](const std::string& folder) {
        std::error_code error;
        const auto listing = fs::listDirectory(folder, error);
        if (!listing) return;
        for (const fs::DirectoryEntry& entry : *listing) {
            if (!entry.info.isRegularFile()) continue;
            for (const std::string_view extension : kIconExtensions) {
                // The sizes must add up exactly, so for "tool" the file "tool.png" matches but
                // "tool-small.png" does not, though it has the same start and end.
                if (entry.name.size() == name.size() + extension.size() && entry.name.starts_with(name) &&
                    entry.name.ends_with(extension)) {
                    found.push_back(folder + "/" + entry.name);
                }
            }
        }
    };
    for (const std::string& theme : subfolders(root)) {
        const std::string themeFolder = root + "/" + theme;
        for (const std::string& context : subfolders(themeFolder)) {
            const std::string folder = themeFolder + "/" + context;
            if (context == "apps") {
                // Files lying directly in "apps" are not looked at, only those in its size
                // folders.
                for (const std::string& size : subfolders(folder)) files(folder + "/" + size);
            } else {
                // Here the middle folder is the size, as in "hicolor/48x48/apps".
                for (const std::string& inner : subfolders(folder)) {
                    if (inner == "apps") files(folder + "/apps");
                }
            }
        }
    }
}

// Calls `line(package, path)` for each path each dpkg package lists in its "<package>[:arch].list" file
// under `dpkgInfo`; `package(name)` first, which may answer false to skip that package's list.
template <class PackageFilter, class LineVisitor>
void forEachDpkgListedPath(const std::string& dpkgInfo, PackageFilter&& package, LineVisitor&& line) {
    for (const std::string& file : fs::listVisibleNames(dpkgInfo).value_or(std::vector<std::string>{})) {
        if (!file.ends_with(".list")) continue;
        // "tool:amd64.list" is cut at the colon to "tool". Without a colon find gives npos, and
        // the smaller value, the size less the 5 characters of ".list", is taken.
        const std::string name = file.substr(0, std::min(file.find(':'), file.size() - 5));
        if (!package(name)) continue;
        std::error_code error;
        const auto text = fs::readWholeFile(dpkgInfo + "/" + file, error, kMaxListBytes);
        if (!text) continue;
        std::size_t start = 0;
        while (start < text->size()) {
            std::size_t end = text->find('\n', start);
            // The last line counts even without a newline at its end.
            if (end == std::string::npos) end = text->size();
            // The path is a view into this one list's text, so a visitor that keeps it must copy
            // it.
            line(name, std::string_view(*text).substr(start, end - start));
            start = end + 1;
        }
    }
}

// The packages that install a file called one of `names` (lower-cased; its file name, in any folder) or
// are called so themselves, by name.
std::map<std::string, std::set<std::string>, std::less<>> dpkgFileNames(
    const std::string& dpkgInfo, const std::set<std::string, std::less<>>& names) {
    std::map<std::string, std::set<std::string>, std::less<>> found;
    // Without names to look for, no package list is read at all.
    if (names.empty()) return found;
    const auto match = [&](const std::string& package, std::string_view name) {
        if (const auto wanted = names.find(asciiLowercased(name)); wanted != names.end())
            found[*wanted].insert(package);
    };
    forEachDpkgListedPath(
        dpkgInfo,
        [&](const std::string& package) {
            // The package's own name is matched like a file name, and answering true has its list
            // read whether it matched or not.
            match(package, package);
            return true;
        },
        [&](const std::string& package, std::string_view path) {
            const std::size_t slash = path.rfind('/');
            // "/usr/bin/Tool" is matched as "tool". dpkg lists folders as well as files, so a
            // folder of that name counts too.
            match(package, slash == std::string_view::npos ? path : path.substr(slash + 1));
        });
    return found;
}

// The first line "key: value" of a small YAML or control file, value trimmed; none when absent.
std::optional<std::string> fieldValue(std::string_view text, std::string_view key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The key must start the line and be followed at once by the colon, so an indented
        // "version:" or a "Version-Extra:" is passed over.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
        line.remove_prefix(key.size() + 1);
        // Spaces and quotes are stripped in any mix, so version: '1.2' gives 1.2.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\'' || line.front() == '"')) {
            line.remove_prefix(1);
        }
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\r' || line.back() == '\'' || line.back() == '"')) {
            line.remove_suffix(1);
        }
        // The first line with the key decides: an empty value or one over 128 characters gives
        // none, and no later line is tried.
        if (line.empty() || line.size() > 128) return std::nullopt;
        return std::string(line);
    }
    return std::nullopt;
}

// The first release of an AppStream file: `<release version="1.2" …`.
std::optional<std::string> metainfoVersion(const std::string& path) {
    const auto text = fs::readWholeFile(path);
    if (!text) return std::nullopt;
    // The space after the word keeps the enclosing "<releases>" from matching.
    const std::size_t release = text->find("<release ");
    if (release == std::string::npos) return std::nullopt;
    const std::size_t close = text->find('>', release);
    const std::size_t attribute = text->find("version=\"", release);
    // An attribute beyond the tag's '>' belongs to some later element and must not be taken as
    // this release's version.
    if (attribute == std::string::npos || attribute > close) return std::nullopt;
    // Skips the 9 characters of version=" to reach the value, which must be 1 to 64 characters
    // long.
    const std::size_t start = attribute + 9;
    const std::size_t end = text->find('"', start);
    if (end == std::string::npos || end == start || end - start > 64) return std::nullopt;
    return text->substr(start, end - start);
}

// "Tool-1.4.2-x86_64" → name "Tool", version "1.4.2": the name ends before the first '-' or '_' piece
// that starts with a digit (or 'v' and a digit) or names an architecture.
std::pair<std::string, std::optional<std::string>> appImageNameAndVersion(const std::string& stem) {
    static const std::set<std::string, std::less<>> architectures{"x86_64", "amd64", "aarch64", "arm64",
                                                                  "i386",   "i686",  "armhf",   "x86-64"};
    std::size_t start = 0;
    while (start < stem.size()) {
        std::size_t end = stem.find_first_of("-_", start);
        if (end == std::string::npos) end = stem.size();
        const std::string_view piece = std::string_view(stem).substr(start, end - start);
        const bool digit = !piece.empty() && piece.front() >= '0' && piece.front() <= '9';
        const bool vDigit = piece.size() > 1 && (piece.front() == 'v' || piece.front() == 'V') &&
                            piece[1] >= '0' && piece[1] <= '9';
        // The first piece is part of the name whatever it looks like, so "7tool-2.0" gives "7tool"
        // and "2.0". "Tool-v2.0" gives "Tool" and "2.0" with the 'v' cut off, while "Tool-amd64"
        // gives "Tool" and no version.
        if (start > 0 && (digit || vDigit || architectures.contains(asciiLowercased(piece)))) {
            std::optional<std::string> version;
            if (digit || vDigit) version = std::string(piece.substr(vDigit ? 1 : 0));
            // start is just behind the separator, so one less leaves the separator out: in
            // "Tool-1.4.2" the piece starts at 5 and the name is the first 4 characters.
            return {stem.substr(0, start - 1), version};
        }
        start = end + 1;
    }
    return {stem, std::nullopt};
}

std::string appImageStem(const std::string& path) {
    std::string name = fs::lastPathComponent(path);
    // The ending counts in any letter case. A file called just ".AppImage" keeps its name, so the
    // stem does not become empty.
    if (name.size() > 9 && asciiLowercased(name).ends_with(".appimage")) name.resize(name.size() - 9);
    return name;
}

}  // namespace

// The usual places below one home, without a look at XDG_DATA_DIRS. PATH is still taken from the
// environment, with three common folders standing in when it is not set. Fields not set here keep
// what the type gives them.
DesktopRoots DesktopRoots::forHome(const std::string& home) {
    DesktopRoots roots;
    roots.home = fs::standardizePath(home);
    roots.dataHome = roots.home + "/.local/share";
    roots.dataDirs = {"/usr/local/share", "/usr/share"};
    const char* path = std::getenv("PATH");
    roots.searchPath = splitColons(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    roots.flatpakUser = roots.dataHome + "/flatpak";
    roots.locale = EntryLocale::fromEnvironment();
    roots.configHome = roots.home + "/.config";
    roots.cacheHome = roots.home + "/.cache";
    roots.stateHome = roots.home + "/.local/state";
    return roots;
}

// An empty `home` means HOME, or "/" when that is not set. forHome gives the starting values,
// which the base folders and XDG_DATA_DIRS then replace.
DesktopRoots DesktopRoots::fromEnvironment(std::string home) {
    if (home.empty()) {
        const char* value = std::getenv("HOME");
        home = value != nullptr ? value : "/";
    }
    DesktopRoots roots = forHome(home);
    // A base folder that leads to no usable place (the home, a user folder) is left empty: nothing is read.
    roots.dataHome = baseFolder(BaseFolder::data, roots.home).value_or(std::string());
    // Without the test an empty data home would turn into "/flatpak" at the root of the file
    // system.
    roots.flatpakUser = roots.dataHome.empty() ? std::string() : roots.dataHome + "/flatpak";
    roots.configHome = baseFolder(BaseFolder::config, roots.home).value_or(std::string());
    roots.cacheHome = baseFolder(BaseFolder::cache, roots.home).value_or(std::string());
    roots.stateHome = baseFolder(BaseFolder::state, roots.home).value_or(std::string());
    if (const char* dirs = std::getenv("XDG_DATA_DIRS"); dirs != nullptr && dirs[0] != '\0') {
        std::vector<std::string> absolute;
        for (const std::string& dir : splitColons(dirs)) {
            if (dir.front() == '/') absolute.push_back(fs::standardizePath(dir));
        }
        // Only absolute folders were kept; when none is left, as for "share:data", the default
        // folders stay in place.
        if (!absolute.empty()) roots.dataDirs = absolute;
    }
    return roots;
}

// Gives empty text when the origin has no package tool here or the package name fails that
// origin's check. No name that passes starts with '-', so it cannot turn into an option of the
// command.
std::string DesktopApplication::removalCommand() const {
    switch (origin) {
        case ApplicationOrigin::dpkg:
            if (!isDebianPackageName(package)) break;
            return "sudo apt remove " + shellWord(package);
        case ApplicationOrigin::flatpak:
            if (!isFlatpakApplicationId(package)) break;
            // A user's Flatpak gives "flatpak uninstall --user org.example.Tool"; for one of the
            // system "--user" is left out.
            return std::string("flatpak uninstall ") + (userInstallation ? "--user " : "") +
                   shellWord(package);
        case ApplicationOrigin::snap:
            if (!isSnapName(package)) break;
            return "sudo snap remove " + shellWord(package);
        case ApplicationOrigin::home:
        case ApplicationOrigin::system:
            break;
    }
    return {};
}

// "g++" passes; "Tool" fails for its capital, "-x" for its first character and "g" for its length.
bool isDebianPackageName(std::string_view name) {
    if (name.size() < 2 || name.size() > 255 || !isLowerOrDigit(name.front())) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return isLowerOrDigit(c) || c == '+' || c == '-' || c == '.'; });
}

bool isFlatpakApplicationId(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    std::size_t elements = 0;
    std::size_t start = 0;
    // Running up to and including the end makes a trailing dot give one more, empty element, so
    // "org.example.tool." is refused. Empty text never gets here.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('.', start), name.size());
        const std::string_view element = name.substr(start, end - start);
        // '-' is allowed in the last element only: "org.example.my-tool" passes,
        // "org.my-site.tool" does not.
        const bool last = end == name.size();
        if (element.empty() || !(isAsciiLetter(element.front()) || element.front() == '_')) return false;
        for (const char c : element) {
            if (!(isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || (last && c == '-'))) return false;
        }
        ++elements;
        start = end + 1;
    }
    return elements >= 3;
}

// Takes a snap name with an optional instance key after '_', as in "tool_2". A second '_' falls
// into the key, which allows only lower-case letters and digits, and so the name is refused.
bool isSnapName(std::string_view name) {
    const std::size_t underscore = name.find('_');
    const std::string_view snap = name.substr(0, underscore);
    if (underscore != std::string_view::npos) {
        const std::string_view key = name.substr(underscore + 1);
        if (key.empty() || key.size() > 10 || !std::all_of(key.begin(), key.end(), isLowerOrDigit))
            return false;
    }
    if (snap.empty() || snap.size() > 40 || snap.front() == '-' || snap.back() == '-' ||
        snap.find("--") != std::string_view::npos) {
        return false;
    }
    // At least one letter is needed: "2048" is refused while "game-2048" passes.
    return std::all_of(snap.begin(), snap.end(), [](char c) { return isLowerOrDigit(c) || c == '-'; }) &&
           std::any_of(snap.begin(), snap.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The name is lower-cased before the lookup, so "Trash" is found as "trash". A name added to the
// list must be in lower case, or it never matches. The index keeps these names out of an
// application's data names.
bool isCommonFolderName(std::string_view name) {
    // The desktop's own folders and files in the configuration, cache, data and state homes, and those
    // of the tools every developer's home has; whichever application is called so, they are not its.
    static const std::set<std::string, std::less<>> names{
        // the desktop
        "applications", "autostart", "bin", "dconf", "desktop-directories", "environment.d", "flatpak",
        "fontconfig", "fonts", "gtk-2.0", "gtk-3.0", "gtk-4.0", "ibus", "icons", "keyrings", "kdeglobals",
        "menus", "mime", "mimeapps.list", "monitors.xml", "novra", "opt", "pipewire", "pulse",
        "recently-used.xbel", "session", "sounds", "systemd", "themes", "thumbnails", "trash",
        "user-dirs.dirs", "user-dirs.locale", "wireplumber", "xsettingsd",
        // common tools
        "bash", "cargo", "composer", "containers", "curl", "docker", "fish", "gem", "gh", "git", "gnupg",
        "go", "go-build", "gradle", "htop", "ipython", "jupyter", "less", "matplotlib", "maven", "mc", "nano",
        "node", "node-gyp", "npm", "nvim", "pip", "pipx", "pnpm", "procps", "pypoetry", "python", "rustup",
        "ssh", "tmux", "uv", "vim", "virtualenv", "wget", "yarn", "zsh"};
    return names.contains(unicodeLowercased(name));
}

// The word in a form a POSIX shell reads back as exactly one argument. An empty word becomes a
// pair of quotes, since without them it would vanish from the command.
std::string shellWord(std::string_view word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return isAsciiLetter(c) || (c >= '0' && c <= '9') ||
               std::string_view("/._-+:=@").find(c) != std::string_view::npos;
    });
    if (plain) return std::string(word);
    std::string quoted = "'";
    // Inside single quotes only the quote itself is special, so it closes the quotes, adds an
    // escaped one and opens them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// An AppImage loses its version and ending, so "Tool-1.4.2.AppImage" gives "Tool"; any other
// program keeps its whole file name. The result is empty without a program, as the index leaves it
// for Flatpaks and snaps.
std::string programName(const DesktopApplication& application) {
    if (!application.program) return {};
    if (application.appImage) return appImageNameAndVersion(appImageStem(*application.program)).first;
    return fs::lastPathComponent(*application.program);
}

// The index takes each direct child of these folders as one program, whether it is a single file
// or a folder.
std::vector<std::string> userProgramFolders(const std::string& home) {
    const std::string base = fs::standardizePath(home);
    return {base + "/Applications", base + "/.local/opt", base + "/opt"};
}

bool isAppImage(const std::string& path) {
    // O_NOFOLLOW makes the open fail on a link, so a link is no AppImage. O_NONBLOCK keeps it from
    // waiting on a named pipe, which the regular-file test then refuses.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    unsigned char head[11] = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A file shorter than 11 bytes fails this but can still count by its name below.
    const bool read = regular && ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    if (!regular) return false;
    // An ELF file with the AppImage mark "AI" and type 1 or 2 in bytes 8 to 10 counts under any
    // file name.
    if (read && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[8] == 'A' &&
        head[9] == 'I' && (head[10] == 1 || head[10] == 2)) {
        return true;
    }
    // A regular file without the mark is judged by its ending alone, in any letter case.
    const std::string name = asciiLowercased(fs::lastPathComponent(path));
    return name.size() > 9 && name.ends_with(".appimage");
}

// The order of the steps matters: every entry must be read before shared folders and icons can be
// told, and the first loop fills the uses and claims for the later ones. The mount table, the user
// folders, the dpkg entries and the dpkg status sit in optionals that are filled on first need.
DesktopApplicationIndex::DesktopApplicationIndex(const DesktopRoots& roots) {
    const std::string home = fs::standardizePath(roots.home);
    const std::string dataHome = fs::standardizePath(roots.dataHome);
    // No data home (its variable led nowhere usable): no entry or icon is the user's.
    const std::string userEntries = dataHome.empty() ? std::string() : dataHome + "/applications";
    const std::vector<std::string> programFolders = userProgramFolders(home);
    const std::string localBin = home + "/.local/bin";

    // Where a path really is: reached through no link, and on the mount of `folder`, the folder it lies in.
    std::optional<std::vector<std::string>> mounts;
    const auto staysIn = [&](const std::string& path, const std::string& folder) {
        // A link anywhere on the way makes the resolved path differ, which refuses the path before
        // the mount table is needed.
        if (fs::resolveSymlinks(path) != path || !fs::isDescendant(path, folder)) return false;
        if (!mounts) mounts = readMountPoints();
        // A disk mounted at "~/opt/tool" has another mount point than "~/opt", so a program folder
        // there is refused.
        return mountPointContaining(path, *mounts) == mountPointContaining(folder, *mounts);
    };
    std::optional<std::vector<std::string>> userFolders;
    // The AppImage or program folder of a program the user placed, where it really is; none for a program
    // elsewhere, through a link, across a mount, or a folder that holds (or lies in) one of the user folders.
    const auto programPlace = [&](const std::string& program) -> std::optional<std::string> {
        for (const std::string& root : programFolders) {
            if (!fs::isDescendant(program, root)) continue;
            // With the root "/home/u/opt", "/home/u/opt/tool/bin/run" leaves "tool/bin/run" and so
            // the place "/home/u/opt/tool". A file directly in the root leaves no further slash,
            // and the place is the file itself.
            const std::string rest = program.substr(root.size() + 1);
            const std::string top = root + "/" + rest.substr(0, rest.find('/'));
            // The first root that holds the program decides; a refusal here is final and no later
            // root is tried.
            if (!staysIn(top, root)) return std::nullopt;
            if (!userFolders) {
                userFolders.emplace();
                for (const UserFolder folder : kAllUserFolders) {
                    // The folders are resolved because `top` has just passed as free of links, and
                    // only two real paths compare rightly.
                    if (const auto path = userFolderPath(folder, home, roots.configHome))
                        userFolders->push_back(fs::resolveSymlinks(*path));
                }
            }
            for (const std::string& folder : *userFolders) {
                // Both directions matter: a documents folder inside the program folder would be
                // moved along with it, and a program folder inside a user folder lies among the
                // user's own files.
                if (fs::isSameOrDescendant(folder, top) || fs::isSameOrDescendant(top, folder))
                    return std::nullopt;
            }
            return top;
        }
        // In ~/.local/bin only the AppImage file itself is the place, since other programs may lie
        // beside it.
        if (fs::isDescendant(program, localBin) && isAppImage(program) && staysIn(program, localBin)) {
            return program;
        }
        return std::nullopt;
    };

    std::vector<std::string> flatpakInstallations;
    // The user's installation, when there is one, must stay first: userInstallation is decided
    // below by comparing with the front.
    if (!roots.flatpakUser.empty()) flatpakInstallations.push_back(fs::standardizePath(roots.flatpakUser));
    for (const std::string& system : roots.flatpakSystem)
        flatpakInstallations.push_back(fs::standardizePath(system));

    // The entries each dpkg package lists, read once on the first entry that needs it.
    std::optional<std::unordered_map<std::string, std::string>> dpkgEntries;
    const auto dpkgPackageOf = [&](const std::string& entryPath) -> std::optional<std::string> {
        if (!dpkgEntries) {
            dpkgEntries.emplace();
            forEachDpkgListedPath(
                roots.dpkgInfo, [](const std::string& package) { return isDebianPackageName(package); },
                [&](const std::string& package, std::string_view path) {
                    // When two packages list the same path, try_emplace keeps the one read first.
                    if (path.ends_with(".desktop") && path.find("/applications/") != std::string_view::npos)
                        dpkgEntries->try_emplace(std::string(path), package);
                });
        }
        // The path as found comes first; the resolved one catches an entry reached through a link,
        // which dpkg lists under its real place.
        for (const std::string& path : {entryPath, fs::resolveSymlinks(entryPath)}) {
            if (const auto found = dpkgEntries->find(path); found != dpkgEntries->end()) return found->second;
        }
        return std::nullopt;
    };
    std::optional<std::string> dpkgStatus;
    const auto dpkgVersion = [&](const std::string& package) -> std::optional<std::string> {
        if (!dpkgStatus) {
            std::error_code error;
            // A failed read is kept as empty text, so it is not tried again for each package and
            // their versions are simply absent.
            dpkgStatus = fs::readWholeFile(roots.dpkgStatus, error, 64 * 1024 * 1024).value_or("");
        }
        // The newline at the end keeps "tool" from matching "tool-extra"; the one put in front
        // below ties the match to the start of a line.
        const std::string marker = "Package: " + package + "\n";
        std::size_t at = dpkgStatus->starts_with(marker) ? 0 : dpkgStatus->find("\n" + marker);
        if (at == std::string::npos) return std::nullopt;
        // The search stays inside this package's stanza, or a package without a Version would get
        // the next one's. In "Package: a\nVersion: 1\n\nPackage: b\nVersion: 2\n" the match for b
        // is at 22, so its stanza starts at 23 and gives 2.
        const std::size_t stanzaEnd = dpkgStatus->find("\n\n", at + 1);
        return fieldValue(std::string_view(*dpkgStatus)
                              .substr(at + (at == 0 ? 0 : 1),
                                      stanzaEnd == std::string::npos ? std::string::npos : stanzaEnd - at),
                          "Version");
    };

    // The order is the precedence: the user's folder comes first, so its entry wins over one with
    // the same id in the data folders, and an earlier data folder wins over a later one.
    std::vector<std::string> applicationFolders{userEntries};
    for (const std::string& dir : roots.dataDirs) {
        if (!dir.empty() && dir.front() == '/')
            applicationFolders.push_back(fs::standardizePath(dir) + "/applications");
    }
    std::set<std::string, std::less<>> seenIds;
    std::set<std::string, std::less<>> seenFolders;
    // `source` is the path the name comes from; isClaimedByAnother compares it with the
    // application's own path to tell its claims from those of others.
    const auto claim = [&](std::string_view name, const std::string& source) {
        if (!name.empty()) claims_.push_back({unicodeLowercased(name), source});
    };
    // What every readable application entry runs and which icon it names, hidden and shadowed ones too.
    struct EntryUse {
        std::string entry;
        std::vector<std::string> programs;  // as written and with links resolved
        std::string iconName;
    };
    std::vector<EntryUse> uses;

    for (const std::string& folder : applicationFolders) {
        // A folder named twice among the data folders is read once, or its claims and uses would
        // be recorded twice.
        if (!seenFolders.insert(folder).second) continue;
        std::vector<FoundEntry> found;
        collectEntries(folder, "", 0, found);
        for (const FoundEntry& file : found) {
            std::error_code error;
            const auto text = fs::readWholeFile(file.path, error, kMaxEntryBytes);
            if (!text) continue;
            const std::optional<DesktopEntry> entry = DesktopEntry::parse(*text);
            // This skip and the one for unreadable files come before the id is marked as seen, so
            // such an entry does not shadow a good one in a later folder.
            if (!entry || entry->string("Type") != "Application") continue;
            const std::string identifier = file.id.substr(0, file.id.size() - 8);
            const std::optional<std::string> exec = entry->string("Exec");
            const auto arguments = exec ? splitExecArguments(*exec) : std::nullopt;
            std::optional<std::string> program =
                arguments ? resolveProgram(*arguments, roots.searchPath) : std::nullopt;
            const std::optional<std::string> tryExec = entry->string("TryExec");
            const std::optional<std::string> triedProgram =
                tryExec ? installedTryExecProgram(*tryExec, roots.searchPath) : std::nullopt;
            // When Exec leads to no program, the one TryExec names stands in, if it is installed.
            if (!program) program = triedProgram;

            // Every readable application entry claims its names, shadowed and hidden ones too.
            claim(identifier, file.path);
            if (program) claim(fs::lastPathComponent(*program), file.path);
            if (const auto windowClass = entry->string("StartupWMClass")) claim(*windowClass, file.path);
            if (const auto flatpak = entry->string("X-Flatpak")) claim(*flatpak, file.path);
            // The reference holds only until the next emplace_back, so it must not be kept beyond
            // this entry.
            EntryUse& use = uses.emplace_back(EntryUse{file.path, {}, {}});
            for (const auto& run : {program, triedProgram}) {
                if (!run) continue;
                // Both paths are kept, so an entry that runs a link in another folder still shows
                // as a user of the program folder the link leads into.
                use.programs.push_back(*run);
                use.programs.push_back(fs::resolveSymlinks(*run));
            }
            use.iconName = iconNameOf(entry->localeString("Icon", roots.locale).value_or(""));

            // The id is marked as seen before the tests below, so a hidden entry in the user's
            // folder also hides the system's entry with that id.
            if (!seenIds.insert(file.id).second) continue;
            // An absent key is not equal to true and so hides nothing.
            if (entry->boolean("Hidden") == true || entry->boolean("NoDisplay") == true) continue;
            if (tryExec && !triedProgram) continue;
            const std::optional<std::string> name = entry->localeString("Name", roots.locale);
            // Without a name, or an Exec that splits into arguments, there is nothing to show or
            // launch.
            if (!name || name->empty() || !arguments) continue;

            DesktopApplication application;
            application.identifier = identifier;
            application.name = *name;
            application.icon = entry->localeString("Icon", roots.locale).value_or("");
            application.arguments = *arguments;
            application.windowClass = entry->string("StartupWMClass");
            // An empty class becomes absent, so later steps can take a class that is present as
            // not empty.
            if (application.windowClass && application.windowClass->empty()) application.windowClass.reset();
            application.entryPath = file.path;

            const std::optional<std::string> flatpakId = entry->string("X-Flatpak");
            const std::optional<std::string> snapName = entry->string("X-SnapInstanceName");
            std::optional<std::string> installation;
            for (const std::string& root : flatpakInstallations) {
                if (fs::isDescendant(file.path, root + "/exports")) installation = root;
            }
            const bool validFlatpakId = flatpakId && isFlatpakApplicationId(*flatpakId);
            // An entry outside the "exports" folders, such as a copy in the user's folder, is tied
            // by its id to the first installation that holds the application.
            if (validFlatpakId && !installation) {
                for (const std::string& root : flatpakInstallations) {
                    if (!installation && isDirectory(root + "/app/" + *flatpakId)) installation = root;
                }
            }
            if (installation || validFlatpakId) {
                application.origin = ApplicationOrigin::flatpak;
                // An export without a usable X-Flatpak goes by its file id, when that is an application id.
                application.package = validFlatpakId                       ? *flatpakId
                                      : isFlatpakApplicationId(identifier) ? identifier
                                                                           : std::string();
                // front() is the user's installation only when flatpakUser is set; otherwise it
                // would be the system's. With no installation known, an entry below the data home
                // counts as the user's.
                application.userInstallation =
                    installation ? *installation == flatpakInstallations.front() && !roots.flatpakUser.empty()
                                 : fs::isDescendant(file.path, dataHome);
                if (installation) {
                    const std::string active =
                        *installation + "/app/" + application.package + "/current/active";
                    // Four files are tried in turn, from metainfo/<id>.metainfo.xml to
                    // appdata/<id>.appdata.xml, and the first that gives a version wins.
                    for (const char* kind : {"metainfo", "appdata"}) {
                        for (const char* suffix : {".metainfo.xml", ".appdata.xml"}) {
                            if (!application.version) {
                                application.version = metainfoVersion(active + "/files/share/" + kind + "/" +
                                                                      application.package + suffix);
                            }
                        }
                    }
                }
            } else if (snapName || file.path.find("/snapd/desktop/applications/") != std::string::npos) {
                // Without the key, the part of the id before the first '_' is the snap:
                // "tool_editor.desktop" gives "tool".
                const std::string name = snapName.value_or(identifier.substr(0, identifier.find('_')));
                // The application is left out, but its claims stay and its id still shadows later
                // entries.
                if (!isSnapName(name)) continue;
                application.origin = ApplicationOrigin::snap;
                application.package = name;
                std::error_code error;
                if (const auto yaml = fs::readWholeFile(
                        roots.snapRoot + "/" + name + "/current/meta/snap.yaml", error, 1024 * 1024)) {
                    application.version = fieldValue(*yaml, "version");
                }
            } else if (const auto package = dpkgPackageOf(file.path)) {
                application.origin = ApplicationOrigin::dpkg;
                application.package = *package;
                application.version = dpkgVersion(*package);
            } else if (fs::isDescendant(file.path, userEntries) && program && programPlace(*program)) {
                // An entry the user wrote for /usr/bin/tool does not get here, since programPlace
                // gives no place for it; its origin stays as the type sets it.
                application.origin = ApplicationOrigin::home;
            }
            // Flatpak and snap entries run a shared launcher, so recording it as the program would
            // have many applications compete for one path in byProgram.
            if (application.origin != ApplicationOrigin::flatpak &&
                application.origin != ApplicationOrigin::snap) {
                application.program = program;
            }
            if (application.program && isAppImage(*application.program)) {
                application.appImage = application.program;
                // This replaces any version found above, even with none. The entry's own key comes
                // first, then the file name, as 1.4.2 from "Tool-1.4.2.AppImage".
                application.version = entry->string("X-AppImage-Version");
                if (!application.version) {
                    application.version = appImageNameAndVersion(appImageStem(*application.program)).second;
                }
            }
            applications_.push_back(std::move(application));
        }
    }

    // AppImages no entry launches.
    for (const std::string& folder : {home + "/Applications", localBin}) {
        for (const std::string& name : fs::listVisibleNames(folder).value_or(std::vector<std::string>{})) {
            const std::string path = folder + "/" + name;
            if (!isAppImage(path) || !programPlace(path)) continue;
            const bool launched =
                std::any_of(applications_.begin(), applications_.end(),
                            [&](const DesktopApplication& a) { return a.appImage == path; });
            if (launched) continue;
            // entryPath is not set, which is how later steps know an application without an entry.
            // Its claims carry the AppImage's path as their source instead.
            DesktopApplication application;
            application.identifier = appImageStem(path);
            auto [appName, version] = appImageNameAndVersion(application.identifier);
            application.name = appName;
            application.version = version;
            application.program = path;
            application.arguments = {path};
            application.appImage = path;
            application.origin = ApplicationOrigin::home;
            claim(application.identifier, path);
            claim(appName, path);
            applications_.push_back(std::move(application));
        }
    }

    for (const std::string& installation : flatpakInstallations) {
        for (const std::string& id :
             fs::listVisibleNames(installation + "/app").value_or(std::vector<std::string>{})) {
            // An installed Flatpak claims its id even when it exports no entry, so its data folder
            // is not taken for one nobody else uses.
            claim(id, installation);
        }
    }

    // What an uninstall of each of the user's own applications moves.
    const auto usedByAnother = [&](const DesktopApplication& application, const auto& test) {
        // Entries are told apart by path, so a shadowed entry with the same id counts as another.
        // An AppImage without an entry has an empty path, and any entry that passes the test then
        // counts.
        return std::any_of(uses.begin(), uses.end(), [&](const EntryUse& use) {
            return use.entry != application.entryPath && test(use);
        });
    };
    std::vector<std::string> iconFolders;
    if (!dataHome.empty()) iconFolders.push_back(dataHome + "/icons");
    // ~/.icons is left out when it is the folder just added, so no icon is listed twice.
    if (home != "/" && home + "/.icons" != dataHome + "/icons") iconFolders.push_back(home + "/.icons");
    for (DesktopApplication& application : applications_) {
        if (!application.isRemovable() || !application.program) continue;
        const std::optional<std::string> top = programPlace(*application.program);
        // Without a place of its own the application gets no own files at all, not even its entry.
        if (!top) continue;
        // A program folder another entry runs a program from, or holds an entry of, is shared.
        const bool shared = usedByAnother(application, [&](const EntryUse& use) {
            return fs::isSameOrDescendant(use.entry, *top) ||
                   std::any_of(use.programs.begin(), use.programs.end(), [&](const std::string& program) {
                       return fs::isSameOrDescendant(program, *top);
                   });
        });
        // A shared folder stays out of the list, while the entry and the icons can still be added
        // below.
        if (!shared) application.ownFiles.push_back(*top);
        if (!application.entryPath.empty() && fs::isDescendant(application.entryPath, userEntries)) {
            application.ownFiles.push_back(application.entryPath);
        }

        // Its icons: the files its icon name names in the "apps" context of the user's icon folders (an
        // absolute Icon only when it is one of them), none when another entry names the same icon.
        const std::string& icon = application.icon;
        const std::string iconName = iconNameOf(icon);
        const bool exactPath = !icon.empty() && icon.front() == '/';
        // Icons are the last step of the loop, so leaving here costs nothing else. An absolute
        // path that is not in standard form is refused before any folder is searched.
        if (iconName.empty() || (exactPath && fs::standardizePath(icon) != icon) ||
            usedByAnother(application, [&](const EntryUse& use) { return use.iconName == iconName; })) {
            continue;
        }
        for (const std::string& folder : iconFolders) {
            // An icon folder that is a link, or lies behind one, is skipped whole.
            if (fs::resolveSymlinks(folder) != folder) continue;
            std::vector<std::string> icons;
            collectAppIcons(folder, iconName, icons);
            for (const std::string& file : icons) {
                // An icon inside the program folder moves along with it, and listing it too would
                // name it twice. When the folder is shared it is not in the list, so the icon is
                // added by itself.
                if ((exactPath && file != icon) || !staysIn(file, folder) ||
                    (!shared && fs::isSameOrDescendant(file, *top))) {
                    continue;
                }
                application.ownFiles.push_back(file);
            }
        }
    }

    // The names its data folders may carry. A program's name or a plain window class counts only when
    // no package but its own installs a file of that name and the desktop's configuration does not use it.
    std::set<std::string, std::less<>> plainNames;
    // The flag is true for names taken as the application's own, its identifier and a reverse-DNS
    // window class, and false for plain names that a package may also use.
    const auto nameCandidates = [](const DesktopApplication& application) {
        std::vector<std::pair<std::string, bool>> names{{application.identifier, true},
                                                        {programName(application), false}};
        if (application.windowClass)
            names.emplace_back(*application.windowClass, isReverseDnsIdentifier(*application.windowClass));
        return names;
    };
    const auto usable = [&](const std::string& name) {
        // The name is joined to folder paths below, so it must be a single path component.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            isCommonFolderName(name)) {
            return false;
        }
        for (const std::string& folder : roots.configDirs) {
            std::error_code error;
            if (!folder.empty() && folder.front() == '/' &&
                (fs::entryInfo(fs::standardizePath(folder) + "/" + name, error) ||
                 fs::entryInfo(fs::standardizePath(folder) + "/" + unicodeLowercased(name), error))) {
                return false;
            }
        }
        return true;
    };
    for (const DesktopApplication& application : applications_) {
        for (const auto& [name, own] : nameCandidates(application)) {
            // The names of all applications are gathered first, so the dpkg lists are gone through
            // once rather than once per application.
            if (!own && usable(name)) plainNames.insert(unicodeLowercased(name));
        }
    }
    const auto packaged = dpkgFileNames(roots.dpkgInfo, plainNames);
    const auto packagedByAnother = [&](const std::string& folded, const DesktopApplication& application) {
        const auto found = packaged.find(folded);
        if (found == packaged.end()) return false;
        const bool ownPackage = application.origin == ApplicationOrigin::dpkg;
        // A dpkg application may share the name with its own package; for any other origin every
        // package counts. A program "tool" in ~/opt loses that name when some package installs
        // /usr/bin/tool.
        return std::any_of(found->second.begin(), found->second.end(), [&](const std::string& package) {
            return !ownPackage || package != application.package;
        });
    };
    for (DesktopApplication& application : applications_) {
        std::set<std::string> seen;
        for (const auto& [name, own] : nameCandidates(application)) {
            const std::string folded = unicodeLowercased(name);
            // Only plain names are held against the packages. Of names equal in lower case the
            // first is kept: the identifier "tool" and the program "Tool" give just "tool".
            if (!usable(name) || (!own && packagedByAnother(folded, application)) ||
                !seen.insert(folded).second)
                continue;
            application.dataNames.push_back(name);
        }
    }

    const LocalizedComparator comparator(LocalizedComparator::Kind::caseInsensitive);
    std::stable_sort(applications_.begin(), applications_.end(),
                     [&](const DesktopApplication& lhs, const DesktopApplication& rhs) {
                         const int order = comparator.compare(lhs.name, rhs.name);
                         // Applications with equal names are ordered by identifier, so their order
                         // does not hang on which folder was read first.
                         return order != 0 ? order < 0 : lhs.identifier < rhs.identifier;
                     });
    for (std::size_t i = 0; i < applications_.size(); ++i) {
        // The maps hold positions, which sorting would make wrong, so applications_ must not be
        // reordered from here on. try_emplace lets the first in sorted order win when two
        // applications run the same program.
        byIdentifier_.try_emplace(applications_[i].identifier, i);
        if (const auto& program = applications_[i].program) {
            byProgram_.try_emplace(*program, i);
            // The target of a link is a key too, so the real path of a program also finds the
            // application that starts it through the link.
            byProgram_.try_emplace(fs::resolveSymlinks(*program), i);
        }
    }
}

// Takes the identifier without ".desktop", exactly as stored, and gives null when there is none.
const DesktopApplication* DesktopApplicationIndex::byIdentifier(std::string_view identifier) const {
    const auto found = byIdentifier_.find(std::string(identifier));
    return found == byIdentifier_.end() ? nullptr : &applications_[found->second];
}

const DesktopApplication* DesktopApplicationIndex::byProgram(std::string_view path) const {
    if (path.empty()) return nullptr;
    auto found = byProgram_.find(std::string(path));
    // Links are resolved only when the path as given is not known, which spares a look at the file
    // system for the usual case.
    if (found == byProgram_.end()) found = byProgram_.find(fs::resolveSymlinks(path));
    return found == byProgram_.end() ? nullptr : &applications_[found->second];
}

const DesktopApplication* DesktopApplicationIndex::byWindowClass(std::string_view windowClass) const {
    if (windowClass.empty()) return nullptr;
    const std::string wanted = unicodeLowercased(windowClass);
    // Two passes, so a declared window class anywhere in the list wins over an identifier that
    // happens to be equal. Both compare in lower case.
    for (const DesktopApplication& application : applications_) {
        if (application.windowClass && unicodeLowercased(*application.windowClass) == wanted)
            return &application;
    }
    for (const DesktopApplication& application : applications_) {
        if (unicodeLowercased(application.identifier) == wanted) return &application;
    }
    return nullptr;
}

bool DesktopApplicationIndex::isClaimedByAnother(std::string_view folderName,
                                                 const DesktopApplication& application) const {
    const std::string wanted = unicodeLowercased(folderName);
    // This is the same text the constructor gave as the source of the application's claims: the
    // entry path, or the AppImage's path when there is no entry.
    const std::string& own =
        application.entryPath.empty() ? application.appImage.value_or("") : application.entryPath;
    // A Flatpak's own installation claims its id too: its exported entry lies in that installation.
    const auto ownInstallation = [&](const Claim& claim) {
        // With the source "/var/lib/flatpak", an entry below "/var/lib/flatpak/exports" makes the
        // claim the application's own. The same id claimed by a second installation still counts
        // as another's.
        return application.origin == ApplicationOrigin::flatpak &&
               claim.name == unicodeLowercased(application.package) &&
               fs::isDescendant(own, claim.source + "/exports");
    };
    return std::any_of(claims_.begin(), claims_.end(), [&](const Claim& claim) {
        // An entry with the same id in another folder has another path and so counts as another
        // claimant. A name nobody claims gives false.
        return claim.name == wanted && claim.source != own && !ownInstallation(claim);
    });
}

}  // namespace novra
