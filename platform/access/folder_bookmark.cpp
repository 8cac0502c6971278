/*
 * Turns a folder path into JSON bytes holding the path, device and inode, and later compares those
 * bytes with what is on disk. Making and resolving share one stat lookup, so a missing folder or a
 * non-folder gives nullopt in both.
 */
#include "platform/access/folder_bookmark.h"

#include <sys/stat.h>

#include <cstdint>
#include <nlohmann/json.hpp>

namespace novra {

namespace {

// An inode number is unique only within one file system, so the device is needed beside it.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

std::optional<FolderIdentity> folderIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<PreferenceData> makeFolderBookmark(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/') return std::nullopt;
    const std::optional<FolderIdentity> identity = folderIdentity(absolutePath);
    if (!identity) return std::nullopt;
    const nlohmann::json document = {
        {"path", absolutePath}, {"device", identity->device}, {"inode", identity->inode}};
    const std::string text = document.dump();
    return PreferenceData(text.begin(), text.end());
}

std::optional<ResolvedFolderBookmark> resolveFolderBookmark(const PreferenceData& data) {
    const nlohmann::json document = nlohmann::json::parse(data.begin(), data.end(), nullptr,
                                                          /*allow_exceptions=*/false);
    // A failed parse gives a discarded value instead of an exception; that is no object either, so
    // it ends here.
    if (!document.is_object()) return std::nullopt;
    const auto path = document.find("path");
    const auto device = document.find("device");
    const auto inode = document.find("inode");
    // Each iterator is compared with end() before it is dereferenced. A negative number such as -2
    // parses as signed and is refused.
    if (path == document.end() || !path->is_string() || device == document.end() ||
        !device->is_number_unsigned() || inode == document.end() || !inode->is_number_unsigned()) {
        return std::nullopt;
    }
    const std::string folder = path->get<std::string>();
    if (folder.empty() || folder.front() != '/') return std::nullopt;
    const std::optional<FolderIdentity> identity = folderIdentity(folder);
    if (!identity) return std::nullopt;
    const bool same =
        identity->device == device->get<std::uint64_t>() && identity->inode == inode->get<std::uint64_t>();
    // Stored device 1 and inode 2 against a found 1 and 3 gives the path with stale set to true.
    return ResolvedFolderBookmark{folder, !same};
}

}  // namespace novra
