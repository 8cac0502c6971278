/*
 * Parses "user-dirs.dirs" and decides, by comparing resolved paths and file identities, which
 * folders may serve as user folders and which as base folders. The two questions depend on each
 * other: the configuration folder says which dirs file is read, and the user folders named there
 * say whether a configuration folder is acceptable. userFolderPlaces breaks the circle by reading
 * the dirs files of unjudged candidates; its result then feeds judgedBaseFolder through
 * baseFolder. Nothing is cached between calls, so each answer reflects the file system at that
 * moment.
 */
#include "platform/env/user_folders.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/whole_file.h"

namespace novra {

namespace {

constexpr std::size_t kMaxDirsFileBytes = 64 * 1024;

// The result is a view into `text` and owns nothing. '\r' goes at the end, so that a CR LF line
// still ends in its closing quote.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Whether the components of `rest` (what follows "$HOME") ever step above where they start.
bool climbsOut(std::string_view rest) {
    // Counted by name alone, without the file system. "/Bilder/./neu/.." goes 1, 1, 2, 1 and stays
    // in; "/../home/Pictures" falls to -1 at its first component and is refused, wherever the rest
    // leads.
    int depth = 0;
    std::size_t start = 0;
    // After a trailing slash, or for an empty rest, start equals size(); substr allows that and
    // yields an empty part, which changes nothing.
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        const std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

// None covers a missing entry as well as a failed lookup. The callers take it as matching nothing,
// so a folder that does not exist yet is judged by its path alone.
std::optional<fs::FileIdentity> identityOf(const std::string& path) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info) return std::nullopt;
    return info->identity;
}

// `path` and every folder above it up to "/", nearest first.
std::vector<std::string> selfAndAncestors(std::string path) {
    std::vector<std::string> chain;
    while (!path.empty()) {
        chain.push_back(path);
        if (path == "/") break;
        path = fs::deletingLastPathComponent(path);
    }
    return chain;
}

// Where the home folder really is, with the identities of it and of every folder above it, so that a bind
// mount of one of them is known for what it is.
struct HomePlace {
    // An empty home leaves both fields empty. The identities are a snapshot taken at construction;
    // a folder that gives none is left out and can be recognised by path only.
    explicit HomePlace(const std::string& home)
        : real(home.empty() ? std::string() : fs::resolveSymlinks(home)) {
        if (real.empty()) return;
        for (const std::string& folder : selfAndAncestors(real)) {
            if (const auto identity = identityOf(folder)) identities.push_back(*identity);
        }
    }

    // `resolved` (links resolved) is "/", the home or a folder above it.
    bool holdsHome(const std::string& resolved) const {
        // The test asks whether the home lies in `resolved`, not the reverse. With a home of
        // /home/u, "/home" and "/home/u" hold it, "/home/u/Pictures" does not. The identity is
        // looked up only when the paths do not settle it, as with a bind mount.
        if (resolved == "/" || fs::isSameOrDescendant(real, resolved)) return true;
        const auto identity = identityOf(resolved);
        return identity && std::find(identities.begin(), identities.end(), *identity) != identities.end();
    }

    std::string real;
    std::vector<fs::FileIdentity> identities;
};

std::optional<std::string> dirsFileText(const std::string& configHome) {
    if (configHome.empty()) return std::nullopt;
    std::error_code error;
    return fs::readWholeFile(fs::appendingPathComponent(configHome, "user-dirs.dirs"), error,
                             kMaxDirsFileBytes);
}

}  // namespace

std::string_view userFolderKey(UserFolder folder) {
    switch (folder) {
        case UserFolder::desktop:
            return "XDG_DESKTOP_DIR";
        case UserFolder::documents:
            return "XDG_DOCUMENTS_DIR";
        case UserFolder::downloads:
            return "XDG_DOWNLOAD_DIR";
        case UserFolder::pictures:
            return "XDG_PICTURES_DIR";
        case UserFolder::videos:
            return "XDG_VIDEOS_DIR";
        case UserFolder::music:
            return "XDG_MUSIC_DIR";
        case UserFolder::templates:
            return "XDG_TEMPLATES_DIR";
        case UserFolder::publicShare:
            return "XDG_PUBLICSHARE_DIR";
    }
    return "";
}

std::string_view userFolderEnglishName(UserFolder folder) {
    switch (folder) {
        case UserFolder::desktop:
            return "Desktop";
        case UserFolder::documents:
            return "Documents";
        case UserFolder::downloads:
            return "Downloads";
        case UserFolder::pictures:
            return "Pictures";
        case UserFolder::videos:
            return "Videos";
        case UserFolder::music:
            return "Music";
        case UserFolder::templates:
            return "Templates";
        case UserFolder::publicShare:
            return "Public";
    }
    return "";
}

// Goes through the text once. A malformed line is skipped and leaves `found` as it was, while a
// well-formed one replaces it, even with none: "$HOME/A" followed by an unquoted value gives
// home/A, but "$HOME/A" followed by "$HOME" gives none.
std::optional<std::string> userFolderFromDirsFile(std::string_view text, UserFolder folder,
                                                  const std::string& home) {
    const std::string_view key = userFolderKey(folder);
    std::optional<std::string> found;
    std::optional<HomePlace> homePlace;  // looked up for the first value only
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#' || !line.starts_with(key)) continue;
        line = trimmed(line.substr(key.size()));
        if (line.empty() || line.front() != '=') continue;
        line = trimmed(line.substr(1));
        // One quote character alone would pass as both front and back, and size() - 2 would wrap
        // around. Text after the closing quote makes the line malformed.
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
        line = line.substr(1, line.size() - 2);
        // Backslash escapes the next character.
        std::string value;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value.push_back(line[i]);
        }
        std::string path;
        if (value.starts_with("$HOME")) {
            const std::string rest = value.substr(5);
            // "$HOMEVideos" leaves "Videos" and is malformed, as a shell would see another
            // variable name there; "$HOME" alone leaves an empty rest and goes on.
            if (!rest.empty() && rest.front() != '/') continue;
            // The climb has to be tested before standardizePath, which folds ".." away. The empty
            // path marks the value as unusable, so that it still overrides an earlier line.
            path = climbsOut(rest) ? std::string() : fs::standardizePath(withoutTrailingSlashes(home) + rest);
        } else if (value.starts_with("/")) {
            path = fs::standardizePath(value);
        } else {
            continue;
        }
        // The last well-formed line wins, as a shell reading the file would have it; an unusable value
        // leaves the folder unset. A NUL byte would make the system read a shorter path than this one.
        if (!homePlace) homePlace.emplace(home);
        // The order matters: an empty path or a value with a NUL byte does not get as far as the
        // link lookup.
        const bool usable = !path.empty() && value.find('\0') == std::string::npos &&
                            !homePlace->holdsHome(fs::resolveSymlinks(path));
        found = usable ? std::optional<std::string>(std::move(path)) : std::nullopt;
    }
    return found;
}

std::optional<std::string> userFolderPath(UserFolder folder, const std::string& home,
                                          std::string configHome) {
    if (home.empty()) return std::nullopt;
    const std::string defaultConfig = fs::appendingPathComponent(home, ".config");
    if (configHome.empty()) configHome = defaultConfig;
    // The configuration folder is itself a base folder, so it is judged before its dirs file is
    // read, against the user folders that both candidates name. If `configHome` is refused,
    // home/.config is tried; if that is refused too, the English name is used.
    const std::optional<std::string> readFrom =
        baseFolder(configHome.c_str(), home, ".config", userFolderPlaces(home, {defaultConfig, configHome}));
    if (readFrom) {
        if (const std::optional<std::string> text = dirsFileText(*readFrom)) {
            if (std::optional<std::string> path = userFolderFromDirsFile(*text, folder, home)) return path;
        }
    }
    return withoutTrailingSlashes(home) + "/" + std::string(userFolderEnglishName(folder));
}

std::optional<std::string> processEnvironmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // A null pointer must not reach std::string. A variable set to nothing gives an empty string,
    // not none.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::vector<std::string> userFolderPlaces(const std::string& home,
                                          const std::vector<std::string>& configHomes) {
    if (home.empty()) return {};
    const HomePlace homePlace(home);
    std::vector<std::string> places;
    const auto add = [&](const std::string& path) {
        std::string real = fs::resolveSymlinks(path);
        // A user folder set to the home or above it is no user folder (the desktop then uses the default).
        if (homePlace.holdsHome(real)) return;
        if (std::find(places.begin(), places.end(), real) == places.end()) places.push_back(std::move(real));
    };
    std::vector<std::string> texts;
    for (const std::string& configHome : configHomes) {
        if (std::optional<std::string> text = dirsFileText(configHome)) texts.push_back(std::move(*text));
    }
    for (UserFolder folder : kEveryUserFolder) {
        // The English name is added even when a dirs file moves the folder: with pictures at
        // home/Bilder, home/Pictures stays closed to base folders too.
        add(fs::appendingPathComponent(home, userFolderEnglishName(folder)));
        for (const std::string& text : texts) {
            if (const std::optional<std::string> path = userFolderFromDirsFile(text, folder, home))
                add(*path);
        }
    }
    return places;
}

std::optional<std::string> judgedBaseFolder(std::string_view folder, const std::string& home,
                                            const std::vector<std::string>& userFolderPlaces) {
    if (!folder.starts_with('/') || folder.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string real = fs::resolveSymlinks(folder);
    const HomePlace homePlace(home);
    if (homePlace.holdsHome(real)) return std::nullopt;
    for (const std::string& place : userFolderPlaces) {
        // Both directions count. With a user folder at /disk/Videos, "/disk/Videos/old" and
        // "/disk" are refused, while "/disk/cache" beside it passes.
        if (fs::isSameOrDescendant(real, place) || fs::isSameOrDescendant(place, real)) return std::nullopt;
    }
    // A bind mount of a user folder, at the folder or above it.
    std::vector<fs::FileIdentity> placeIdentities;
    for (const std::string& place : userFolderPlaces) {
        if (const auto identity = identityOf(place)) placeIdentities.push_back(*identity);
    }
    // A folder inside a bind mount has an identity of its own, so the ones above it are compared
    // as well: for /mnt/docs/receipts with Documents mounted at /mnt/docs, the second step
    // matches.
    for (const std::string& step : selfAndAncestors(real)) {
        const auto identity = identityOf(step);
        if (identity &&
            std::find(placeIdentities.begin(), placeIdentities.end(), *identity) != placeIdentities.end())
            return std::nullopt;
    }
    // Inside the home, written from the home as given, as every other path of the home is.
    if (homePlace.real != "/" && fs::isDescendant(real, homePlace.real))
        return fs::appendingPathComponent(fs::standardizePath(home), real.substr(homePlace.real.size() + 1));
    // Outside the home the resolved path stands. A home of "/" also ends here: cutting off its
    // length plus one for the slash would turn "/.config" into "config".
    return real;
}

std::optional<std::string> baseFolder(const char* value, const std::string& home, std::string_view fallback,
                                      const std::vector<std::string>& userFolderPlaces) {
    if (value && value[0] == '/') {
        if (std::optional<std::string> folder = judgedBaseFolder(value, home, userFolderPlaces))
            return folder;
    }
    return judgedBaseFolder(fs::appendingPathComponent(home, fallback), home, userFolderPlaces);
}

std::string_view baseFolderVariable(BaseFolder folder) {
    switch (folder) {
        case BaseFolder::cache:
            return "XDG_CACHE_HOME";
        case BaseFolder::config:
            return "XDG_CONFIG_HOME";
        case BaseFolder::data:
            return "XDG_DATA_HOME";
        case BaseFolder::state:
            return "XDG_STATE_HOME";
    }
    return "";
}

std::string_view baseFolderDefault(BaseFolder folder) {
    switch (folder) {
        case BaseFolder::cache:
            return ".cache";
        case BaseFolder::config:
            return ".config";
        case BaseFolder::data:
            return ".local/share";
        case BaseFolder::state:
            return ".local/state";
    }
    return "";
}

std::optional<BaseFolder> baseFolderNamed(std::string_view variable) {
    // A new BaseFolder has to be added to this list as well, or its variable is not recognised.
    for (BaseFolder folder : {BaseFolder::cache, BaseFolder::config, BaseFolder::data, BaseFolder::state}) {
        if (baseFolderVariable(folder) == variable) return folder;
    }
    return std::nullopt;
}

std::optional<std::string> baseFolder(BaseFolder folder, const std::string& home,
                                      const EnvironmentLookup& environment) {
    std::vector<std::string> configHomes{fs::appendingPathComponent(home, ".config")};
    const std::optional<std::string> config =
        environment(std::string(baseFolderVariable(BaseFolder::config)));
    // $XDG_CONFIG_HOME is taken unjudged, because judging it needs the user folders that its own
    // dirs file names. home/.config stays in the list, so its dirs file counts even when the
    // variable points elsewhere.
    if (config && config->starts_with('/')) configHomes.push_back(*config);
    const std::optional<std::string> value = environment(std::string(baseFolderVariable(folder)));
    return baseFolder(value ? value->c_str() : nullptr, home, baseFolderDefault(folder),
                      userFolderPlaces(home, configHomes));
}

// The empty string cannot be mistaken for a folder, since only absolute paths pass the judging.
std::string configHomeFolder(const std::string& home) {
    return baseFolder(BaseFolder::config, home).value_or(std::string());
}

std::string dataHomeFolder(const std::string& home) {
    return baseFolder(BaseFolder::data, home).value_or(std::string());
}

}  // namespace novra
