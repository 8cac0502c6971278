#include "app/core/apps/desktop_applications.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "app/core/text/localized_compare.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/whole_file.h"

namespace novra {
namespace {

constexpr std::size_t kMaxEntryBytes = 256 * 1024;
constexpr std::size_t kMaxListBytes = 16 * 1024 * 1024;
constexpr int kMaxEntryDepth = 6;
constexpr int kMaxIconDepth = 5;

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

std::string environmentOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return fallback;
    return fs::standardizePath(value);
}

bool isSafePackageName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '-' || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_' || c == '+';
    });
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    const auto info = fs::entryInfo(path, error);
    return info && info->isDirectory();
}

struct FoundEntry {
    std::string id;  // with ".desktop"
    std::string path;
};

// The "*.desktop" files below `folder`, subfolders giving ids joined with '-'; links to folders not entered.
void collectEntries(const std::string& folder, const std::string& prefix, int depth,
                    std::vector<FoundEntry>& found) {
    std::error_code error;
    const auto listing = fs::listDirectory(folder, error);
    if (!listing) return;
    for (const fs::DirectoryEntry& entry : *listing) {
        const std::string path = folder + "/" + entry.name;
        if (entry.info.isDirectory()) {
            if (depth < kMaxEntryDepth) collectEntries(path, prefix + entry.name + "-", depth + 1, found);
        } else if (entry.name.size() > 8 && entry.name.ends_with(".desktop") &&
                   (entry.info.isRegularFile() || entry.info.isSymlink())) {
            found.push_back({prefix + entry.name, path});
        }
    }
}

// Files named `icon` + an image extension anywhere below `folder`.
void collectIcons(const std::string& folder, const std::string& icon, int depth,
                  std::vector<std::string>& found) {
    std::error_code error;
    const auto listing = fs::listDirectory(folder, error);
    if (!listing) return;
    for (const fs::DirectoryEntry& entry : *listing) {
        const std::string path = folder + "/" + entry.name;
        if (entry.info.isDirectory()) {
            if (depth < kMaxIconDepth) collectIcons(path, icon, depth + 1, found);
            continue;
        }
        for (const char* extension : {".png", ".svg", ".svgz", ".xpm"}) {
            if (entry.name == icon + extension) found.push_back(path);
        }
    }
}

// The first line "key: value" of a small YAML or control file, value trimmed; none when absent.
std::optional<std::string> fieldValue(std::string_view text, std::string_view key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\'' || line.front() == '"')) {
            line.remove_prefix(1);
        }
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\r' || line.back() == '\'' || line.back() == '"')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.size() > 128) return std::nullopt;
        return std::string(line);
    }
    return std::nullopt;
}

// The first release of an AppStream file: `<release version="1.2" …`.
std::optional<std::string> metainfoVersion(const std::string& path) {
    const auto text = fs::readWholeFile(path);
    if (!text) return std::nullopt;
    const std::size_t release = text->find("<release ");
    if (release == std::string::npos) return std::nullopt;
    const std::size_t close = text->find('>', release);
    const std::size_t attribute = text->find("version=\"", release);
    if (attribute == std::string::npos || attribute > close) return std::nullopt;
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
        if (start > 0 && (digit || vDigit || architectures.contains(asciiLowercased(piece)))) {
            std::optional<std::string> version;
            if (digit || vDigit) version = std::string(piece.substr(vDigit ? 1 : 0));
            return {stem.substr(0, start - 1), version};
        }
        start = end + 1;
    }
    return {stem, std::nullopt};
}

std::string appImageStem(const std::string& path) {
    std::string name = fs::lastPathComponent(path);
    if (name.size() > 9 && asciiLowercased(name).ends_with(".appimage")) name.resize(name.size() - 9);
    return name;
}

}  // namespace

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

DesktopRoots DesktopRoots::fromEnvironment(std::string home) {
    if (home.empty()) {
        const char* value = std::getenv("HOME");
        home = value != nullptr ? value : "/";
    }
    DesktopRoots roots = forHome(home);
    roots.dataHome = environmentOr("XDG_DATA_HOME", roots.dataHome);
    roots.flatpakUser = roots.dataHome + "/flatpak";
    roots.configHome = environmentOr("XDG_CONFIG_HOME", roots.configHome);
    roots.cacheHome = environmentOr("XDG_CACHE_HOME", roots.cacheHome);
    roots.stateHome = environmentOr("XDG_STATE_HOME", roots.stateHome);
    if (const char* dirs = std::getenv("XDG_DATA_DIRS"); dirs != nullptr && dirs[0] != '\0') {
        std::vector<std::string> absolute;
        for (const std::string& dir : splitColons(dirs)) {
            if (dir.front() == '/') absolute.push_back(fs::standardizePath(dir));
        }
        if (!absolute.empty()) roots.dataDirs = absolute;
    }
    return roots;
}

std::string DesktopApplication::removalCommand() const {
    switch (origin) {
        case ApplicationOrigin::dpkg:
            return "sudo apt remove " + package;
        case ApplicationOrigin::flatpak:
            return std::string("flatpak uninstall ") + (userInstallation ? "--user " : "") + package;
        case ApplicationOrigin::snap:
            return "sudo snap remove " + package;
        case ApplicationOrigin::home:
        case ApplicationOrigin::system:
            break;
    }
    return {};
}

std::string programName(const DesktopApplication& application) {
    if (!application.program) return {};
    if (application.appImage) return appImageNameAndVersion(appImageStem(*application.program)).first;
    return fs::lastPathComponent(*application.program);
}

std::vector<std::string> userProgramFolders(const std::string& home) {
    const std::string base = fs::standardizePath(home);
    return {base + "/Applications", base + "/.local/opt", base + "/opt"};
}

bool isAppImage(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    unsigned char head[11] = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const bool read = regular && ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    if (!regular) return false;
    if (read && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[8] == 'A' &&
        head[9] == 'I' && (head[10] == 1 || head[10] == 2)) {
        return true;
    }
    const std::string name = asciiLowercased(fs::lastPathComponent(path));
    return name.size() > 9 && name.ends_with(".appimage");
}

DesktopApplicationIndex::DesktopApplicationIndex(const DesktopRoots& roots) {
    const std::string home = fs::standardizePath(roots.home);
    const std::string dataHome = fs::standardizePath(roots.dataHome);
    const std::string userEntries = dataHome + "/applications";
    const std::vector<std::string> programFolders = userProgramFolders(home);
    const std::string localBin = home + "/.local/bin";

    std::vector<std::string> flatpakInstallations;
    if (!roots.flatpakUser.empty()) flatpakInstallations.push_back(fs::standardizePath(roots.flatpakUser));
    for (const std::string& system : roots.flatpakSystem)
        flatpakInstallations.push_back(fs::standardizePath(system));

    // The entries each dpkg package lists, read once on the first entry that needs it.
    std::optional<std::unordered_map<std::string, std::string>> dpkgEntries;
    const auto dpkgPackageOf = [&](const std::string& entryPath) -> std::optional<std::string> {
        if (!dpkgEntries) {
            dpkgEntries.emplace();
            for (const std::string& name :
                 fs::listVisibleNames(roots.dpkgInfo).value_or(std::vector<std::string>{})) {
                if (!name.ends_with(".list")) continue;
                const std::string package = name.substr(0, std::min(name.find(':'), name.size() - 5));
                if (!isSafePackageName(package)) continue;
                std::error_code error;
                const auto text = fs::readWholeFile(roots.dpkgInfo + "/" + name, error, kMaxListBytes);
                if (!text) continue;
                std::size_t start = 0;
                while (start < text->size()) {
                    std::size_t end = text->find('\n', start);
                    if (end == std::string::npos) end = text->size();
                    const std::string_view line = std::string_view(*text).substr(start, end - start);
                    start = end + 1;
                    if (line.ends_with(".desktop") && line.find("/applications/") != std::string_view::npos) {
                        dpkgEntries->try_emplace(std::string(line), package);
                    }
                }
            }
        }
        for (const std::string& path : {entryPath, fs::resolveSymlinks(entryPath)}) {
            if (const auto found = dpkgEntries->find(path); found != dpkgEntries->end()) return found->second;
        }
        return std::nullopt;
    };
    std::optional<std::string> dpkgStatus;
    const auto dpkgVersion = [&](const std::string& package) -> std::optional<std::string> {
        if (!dpkgStatus) {
            std::error_code error;
            dpkgStatus = fs::readWholeFile(roots.dpkgStatus, error, 64 * 1024 * 1024).value_or("");
        }
        const std::string marker = "Package: " + package + "\n";
        std::size_t at = dpkgStatus->starts_with(marker) ? 0 : dpkgStatus->find("\n" + marker);
        if (at == std::string::npos) return std::nullopt;
        const std::size_t stanzaEnd = dpkgStatus->find("\n\n", at + 1);
        return fieldValue(std::string_view(*dpkgStatus)
                              .substr(at + (at == 0 ? 0 : 1),
                                      stanzaEnd == std::string::npos ? std::string::npos : stanzaEnd - at),
                          "Version");
    };

    std::vector<std::string> applicationFolders{userEntries};
    for (const std::string& dir : roots.dataDirs) {
        if (!dir.empty() && dir.front() == '/')
            applicationFolders.push_back(fs::standardizePath(dir) + "/applications");
    }
    std::set<std::string, std::less<>> seenIds;
    std::set<std::string, std::less<>> seenFolders;
    const auto claim = [&](std::string_view name, const std::string& source) {
        if (!name.empty()) claims_.push_back({unicodeLowercased(name), source});
    };

    for (const std::string& folder : applicationFolders) {
        if (!seenFolders.insert(folder).second) continue;
        std::vector<FoundEntry> found;
        collectEntries(folder, "", 0, found);
        for (const FoundEntry& file : found) {
            std::error_code error;
            const auto text = fs::readWholeFile(file.path, error, kMaxEntryBytes);
            if (!text) continue;
            const std::optional<DesktopEntry> entry = DesktopEntry::parse(*text);
            if (!entry || entry->string("Type") != "Application") continue;
            const std::string identifier = file.id.substr(0, file.id.size() - 8);
            const std::optional<std::string> exec = entry->string("Exec");
            const auto arguments = exec ? splitExecArguments(*exec) : std::nullopt;
            std::optional<std::string> program =
                arguments ? resolveProgram(*arguments, roots.searchPath) : std::nullopt;
            const std::optional<std::string> tryExec = entry->string("TryExec");
            const std::optional<std::string> triedProgram =
                tryExec ? resolveProgram(std::string_view(*tryExec), roots.searchPath) : std::nullopt;
            if (!program) program = triedProgram;

            // Every readable application entry claims its names, shadowed and hidden ones too.
            claim(identifier, file.path);
            if (program) claim(fs::lastPathComponent(*program), file.path);
            if (const auto windowClass = entry->string("StartupWMClass")) claim(*windowClass, file.path);
            if (const auto flatpak = entry->string("X-Flatpak")) claim(*flatpak, file.path);

            if (!seenIds.insert(file.id).second) continue;
            if (entry->boolean("Hidden") == true || entry->boolean("NoDisplay") == true) continue;
            if (tryExec && !triedProgram) continue;
            const std::optional<std::string> name = entry->localeString("Name", roots.locale);
            if (!name || name->empty() || !arguments) continue;

            DesktopApplication application;
            application.identifier = identifier;
            application.name = *name;
            application.icon = entry->localeString("Icon", roots.locale).value_or("");
            application.arguments = *arguments;
            application.windowClass = entry->string("StartupWMClass");
            if (application.windowClass && application.windowClass->empty()) application.windowClass.reset();
            application.entryPath = file.path;

            const std::optional<std::string> flatpakId = entry->string("X-Flatpak");
            const std::optional<std::string> snapName = entry->string("X-SnapInstanceName");
            std::optional<std::string> installation;
            for (const std::string& root : flatpakInstallations) {
                if (fs::isDescendant(file.path, root + "/exports")) installation = root;
            }
            if (flatpakId && isSafePackageName(*flatpakId) && !installation) {
                for (const std::string& root : flatpakInstallations) {
                    if (!installation && isDirectory(root + "/app/" + *flatpakId)) installation = root;
                }
            }
            if (installation || (flatpakId && isSafePackageName(*flatpakId))) {
                application.origin = ApplicationOrigin::flatpak;
                application.package = flatpakId && isSafePackageName(*flatpakId) ? *flatpakId : identifier;
                application.userInstallation =
                    installation ? *installation == flatpakInstallations.front() && !roots.flatpakUser.empty()
                                 : fs::isDescendant(file.path, dataHome);
                if (installation) {
                    const std::string active =
                        *installation + "/app/" + application.package + "/current/active";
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
                const std::string name = snapName.value_or(identifier.substr(0, identifier.find('_')));
                if (!isSafePackageName(name)) continue;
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
            } else if (fs::isDescendant(file.path, userEntries) && program &&
                       (std::any_of(
                            programFolders.begin(), programFolders.end(),
                            [&](const std::string& root) { return fs::isDescendant(*program, root); }) ||
                        (fs::isDescendant(*program, localBin) && isAppImage(*program)))) {
                application.origin = ApplicationOrigin::home;
            }
            if (application.origin != ApplicationOrigin::flatpak &&
                application.origin != ApplicationOrigin::snap) {
                application.program = program;
            }
            if (application.program && isAppImage(*application.program)) {
                application.appImage = application.program;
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
            if (!isAppImage(path)) continue;
            const bool launched =
                std::any_of(applications_.begin(), applications_.end(),
                            [&](const DesktopApplication& a) { return a.appImage == path; });
            if (launched) continue;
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
            claim(id, installation);
        }
    }

    // What an uninstall of each of the user's own applications moves.
    for (DesktopApplication& application : applications_) {
        if (!application.isRemovable() || !application.program) continue;
        const std::string& program = *application.program;
        std::optional<std::string> top;
        for (const std::string& root : programFolders) {
            if (!fs::isDescendant(program, root)) continue;
            const std::string rest = program.substr(root.size() + 1);
            top = root + "/" + rest.substr(0, rest.find('/'));
        }
        if (!top && fs::isDescendant(program, localBin) && application.appImage) top = program;
        const bool shared =
            top && *top != program &&
            std::any_of(applications_.begin(), applications_.end(), [&](const DesktopApplication& other) {
                return &other != &application &&
                       ((other.program && fs::isSameOrDescendant(*other.program, *top)) ||
                        fs::isSameOrDescendant(other.entryPath, *top));
            });
        if (top && !shared) application.ownFiles.push_back(*top);
        if (!application.entryPath.empty() && fs::isDescendant(application.entryPath, userEntries)) {
            application.ownFiles.push_back(application.entryPath);
        }
        const std::string& icon = application.icon;
        const bool iconShared = std::any_of(
            applications_.begin(), applications_.end(),
            [&](const DesktopApplication& other) { return &other != &application && other.icon == icon; });
        if (icon.empty() || iconShared) continue;
        if (icon.front() == '/') {
            if (fs::isDescendant(icon, dataHome + "/icons") && icon.find("/../") == std::string::npos &&
                (!top || !fs::isSameOrDescendant(icon, *top))) {
                application.ownFiles.push_back(fs::standardizePath(icon));
            }
        } else if (icon.find('/') == std::string::npos && icon != "." && icon != "..") {
            std::vector<std::string> icons;
            collectIcons(dataHome + "/icons", icon, 0, icons);
            application.ownFiles.insert(application.ownFiles.end(), icons.begin(), icons.end());
        }
    }

    const LocalizedComparator comparator(LocalizedComparator::Kind::caseInsensitive);
    std::stable_sort(applications_.begin(), applications_.end(),
                     [&](const DesktopApplication& lhs, const DesktopApplication& rhs) {
                         const int order = comparator.compare(lhs.name, rhs.name);
                         return order != 0 ? order < 0 : lhs.identifier < rhs.identifier;
                     });
    for (std::size_t i = 0; i < applications_.size(); ++i) {
        byIdentifier_.try_emplace(applications_[i].identifier, i);
        if (const auto& program = applications_[i].program) {
            byProgram_.try_emplace(*program, i);
            byProgram_.try_emplace(fs::resolveSymlinks(*program), i);
        }
    }
}

const DesktopApplication* DesktopApplicationIndex::byIdentifier(std::string_view identifier) const {
    const auto found = byIdentifier_.find(std::string(identifier));
    return found == byIdentifier_.end() ? nullptr : &applications_[found->second];
}

const DesktopApplication* DesktopApplicationIndex::byProgram(std::string_view path) const {
    if (path.empty()) return nullptr;
    auto found = byProgram_.find(std::string(path));
    if (found == byProgram_.end()) found = byProgram_.find(fs::resolveSymlinks(path));
    return found == byProgram_.end() ? nullptr : &applications_[found->second];
}

const DesktopApplication* DesktopApplicationIndex::byWindowClass(std::string_view windowClass) const {
    if (windowClass.empty()) return nullptr;
    const std::string wanted = unicodeLowercased(windowClass);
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
    const std::string& own =
        application.entryPath.empty() ? application.appImage.value_or("") : application.entryPath;
    return std::any_of(claims_.begin(), claims_.end(),
                       [&](const Claim& claim) { return claim.name == wanted && claim.source != own; });
}

}  // namespace novra
