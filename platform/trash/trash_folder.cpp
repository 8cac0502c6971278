/*
 * Names the home Trash, tells whether a path stands in a Trash and composes the text of a
 * .trashinfo file. The parameterless homeTrashFolder looks up the process's home and data home and
 * hands them to the overload, which just builds strings. isDirectlyInTrash asks the file system,
 * since two spellings of a path can lead to one folder. trashInfoText passes the path through
 * percentEncodePath, so a line break in a file name cannot end the Path= line.
 */
#include "platform/trash/trash_folder.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/env/user_account.h"
#include "platform/env/user_folders.h"

namespace novra {

namespace {

// A lone "/" keeps its slash, so the root stays a valid path.
std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::optional<std::string> realPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

bool isUnreserved(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '!':
        case '~':
        case '*':
        case '\'':
        case '(':
        case ')':
        case '/':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string TrashFolder::infoFilePath(std::string_view name) const {
    return infoPath() + "/" + std::string(name) + ".trashinfo";
}

TrashFolder homeTrashFolder() {
    // The data home judged where it really leads: one that leads to the home or into a user folder is not
    // where the Trash is read and emptied for good.
    const std::string home = processHomeDirectory();
    const std::string dataHome = dataHomeFolder(home);
    return homeTrashFolder(home, dataHome.empty() ? nullptr : dataHome.c_str());
}

TrashFolder homeTrashFolder(std::string_view home, const char* xdgDataHome) {
    std::string dataHome;
    if (xdgDataHome && xdgDataHome[0] == '/') {
        dataHome = withoutTrailingSlashes(xdgDataHome);
    } else {
        std::string base = withoutTrailingSlashes(home);
        // A home of "/" is dropped here so that the result is "/.local/share", not
        // "//.local/share".
        dataHome = (base == "/" ? std::string() : base) + "/.local/share";
    }
    return TrashFolder{(dataHome == "/" ? std::string() : dataHome) + "/Trash", {}};
}

bool isDirectlyInTrash(std::string_view path, const TrashFolder& trash) {
    std::string text = withoutTrailingSlashes(path);
    if (text.empty() || text == "/") return false;
    std::size_t slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    // Without this, "files/." would pass: its text before the last slash is files/ itself.
    if (name == "." || name == "..") return false;
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    auto resolvedParent = realPath(parent);
    auto resolvedFiles = realPath(trash.filesPath());
    // Both are checked before they are read, so a folder that does not resolve gives false.
    return resolvedParent && resolvedFiles && *resolvedParent == *resolvedFiles;
}

std::string percentEncodePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (char ch : path) {
        // Unsigned, so that a byte above 0x7F gives table indexes from 0 to 15: 0xC3 becomes
        // "%C3".
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string trashInfoText(std::string_view originalPath, std::string_view deletionDate) {
    return "[Trash Info]\nPath=" + percentEncodePath(originalPath) +
           "\nDeletionDate=" + std::string(deletionDate) + "\n";
}

}  // namespace novra
