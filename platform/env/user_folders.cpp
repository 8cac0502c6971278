#include "platform/env/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace novra {

namespace {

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
    }
    return "";
}

std::optional<std::string> userFolderFromDirsFile(std::string_view text, UserFolder folder,
                                                  const std::string& home) {
    const std::string_view key = userFolderKey(folder);
    std::optional<std::string> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#' || !line.starts_with(key)) continue;
        line = trimmed(line.substr(key.size()));
        if (line.empty() || line.front() != '=') continue;
        line = trimmed(line.substr(1));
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
            if (!rest.empty() && rest.front() != '/') continue;
            path = withoutTrailingSlashes(home + rest);
        } else if (value.starts_with("/")) {
            path = withoutTrailingSlashes(value);
        } else {
            continue;
        }
        // The last valid line wins, as a shell reading the file would have it.
        found = path == withoutTrailingSlashes(home) ? std::nullopt : std::optional<std::string>(path);
    }
    return found;
}

std::string baseFolder(const char* value, const std::string& home, std::string_view fallback) {
    if (value && value[0] == '/') return withoutTrailingSlashes(value);
    std::string path = withoutTrailingSlashes(home);
    if (path != "/") path += '/';
    path += fallback;
    return path;
}

std::string configHomeFolder(const std::string& home) {
    return baseFolder(std::getenv("XDG_CONFIG_HOME"), home, ".config");
}

std::string dataHomeFolder(const std::string& home) {
    return baseFolder(std::getenv("XDG_DATA_HOME"), home, ".local/share");
}

std::optional<std::string> userFolderPath(UserFolder folder, const std::string& home,
                                          std::string configHome) {
    if (home.empty()) return std::nullopt;
    if (configHome.empty()) configHome = home + "/.config";
    std::ifstream file(configHome + "/user-dirs.dirs");
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        const std::string contents = text.str();
        if (contents.find(userFolderKey(folder)) != std::string::npos)
            return userFolderFromDirsFile(contents, folder, home);
    }
    return withoutTrailingSlashes(home) + "/" + std::string(userFolderEnglishName(folder));
}

}  // namespace novra
