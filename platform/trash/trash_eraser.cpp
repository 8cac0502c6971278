#include "platform/trash/trash_eraser.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/trash/mount_table.h"
#include "platform/trash/trash_error.h"

namespace novra {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr const char* kMountLeftInPlace =
    "another file system is mounted here and was left in place with all it holds";

struct Entry {
    std::string name;
    unsigned char type;
};

// One item's deletion: the mount of the files/ folder it stands in, which no deletion leaves, and the
// mount points met in the item, which stay.
struct Deletion {
    std::uint64_t mount = 0;
    std::vector<std::string> keptMounts;
};

[[noreturn]] void fail(std::errc code, const std::string& path, const std::string& detail) {
    throw TrashError(std::make_error_code(code), path, detail);
}

std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

// The last component of `path` and the folder it is in, as written.
std::pair<std::string, std::string> splitPath(std::string_view path) {
    std::string text = withoutTrailingSlashes(path);
    std::size_t slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    return {name, parent};
}

std::vector<Entry> readEntries(int dirFd, const std::string& path) {
    UniqueFd streamFd(::dup(dirFd));
    if (!streamFd.valid()) throw TrashError::fromErrno(path);
    DIR* dir = ::fdopendir(streamFd.get());
    if (!dir) throw TrashError::fromErrno(path);
    streamFd.release();  // the stream owns it now
    ::rewinddir(dir);
    std::vector<Entry> entries;
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") entries.push_back({std::string(name), entry->d_type});
        errno = 0;
    }
    int readError = errno;
    ::closedir(dir);
    if (readError != 0) throw TrashError(std::error_code(readError, std::generic_category()), path);
    return entries;
}

bool isDirectoryEntry(int dirFd, const Entry& entry) {
    if (entry.type != DT_UNKNOWN) return entry.type == DT_DIR;
    struct stat st {};
    return ::fstatat(dirFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Whether the folder held open by `fd` lies on the mount being emptied; anything else is a mount point,
// whatever its device.
bool onDeletedMount(int fd, const Deletion& deletion, const std::string& path) {
    const std::optional<std::uint64_t> mount = mountIdOf(fd);
    if (!mount) fail(std::errc::io_error, path, "cannot tell which file system this folder is on");
    return *mount == deletion.mount;
}

// Whether the entry `name` of `dirFd` is a file mounted over another: what unlinkat's EBUSY means here.
bool isMountedOver(int dirFd, const std::string& name, const Deletion& deletion) {
    const std::optional<std::uint64_t> mount = mountIdAt(dirFd, name.c_str());
    return mount && *mount != deletion.mount;
}

// Checks a folder about to be emptied and lets its owner (this user) write into it.
struct stat prepareFolder(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw TrashError::fromErrno(path);
    if (st.st_uid == ::geteuid() && (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
        ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    return st;
}

// One folder on the way down: its name in its parent, its inode (to recognise the parent when coming
// back up through ".."), its subfolders still to delete, and whether a mount point stays below it.
struct Level {
    std::string name;
    ino_t inode;
    std::vector<std::string> subfolders;
    bool keepsMount = false;
};

// Deletes the folder `name` of `rootFd` and everything in it but the mount points met, which stay with the
// folders holding them. Only the folder being emptied is held open: the way back up is "..", checked to be
// the folder that was left, so any depth can be deleted.
void removeTree(int rootFd, const std::string& name, Deletion& deletion, const std::string& path) {
    UniqueFd current(::openat(rootFd, name.c_str(), kFolderFlags));
    if (!current.valid()) {
        // Replaced by something that is not a folder since it was looked at: remove that entry itself.
        if ((errno == ENOTDIR || errno == ELOOP) && ::unlinkat(rootFd, name.c_str(), 0) == 0) return;
        throw TrashError::fromErrno(path);
    }
    if (!onDeletedMount(current.get(), deletion, path)) {
        deletion.keptMounts.push_back(path);
        return;
    }
    std::vector<Level> levels;
    levels.push_back({name, prepareFolder(current.get(), path).st_ino, {}});
    std::string currentPath = path;

    // Empties the folder held open: files and links go now, subfolders are kept for the way down.
    auto emptyFiles = [&](Level& level) {
        for (const Entry& entry : readEntries(current.get(), currentPath)) {
            if (isDirectoryEntry(current.get(), entry)) {
                level.subfolders.push_back(entry.name);
            } else if (::unlinkat(current.get(), entry.name.c_str(), 0) != 0) {
                const int error = errno;
                if (error == EISDIR) {
                    level.subfolders.push_back(entry.name);  // became a folder
                } else if (error == EBUSY && isMountedOver(current.get(), entry.name, deletion)) {
                    deletion.keptMounts.push_back(currentPath + "/" + entry.name);
                    level.keepsMount = true;
                } else if (error != ENOENT) {
                    throw TrashError(std::error_code(error, std::generic_category()),
                                     currentPath + "/" + entry.name);
                }
            }
        }
    };
    emptyFiles(levels.back());

    while (true) {
        Level& level = levels.back();
        if (!level.subfolders.empty()) {
            const std::string child = std::move(level.subfolders.back());
            level.subfolders.pop_back();
            const std::string childPath = currentPath + "/" + child;
            UniqueFd childFd(::openat(current.get(), child.c_str(), kFolderFlags));
            if (!childFd.valid()) {
                if (errno == ENOENT) continue;
                if ((errno == ENOTDIR || errno == ELOOP) && ::unlinkat(current.get(), child.c_str(), 0) == 0)
                    continue;
                throw TrashError::fromErrno(childPath);
            }
            if (!onDeletedMount(childFd.get(), deletion, childPath)) {
                deletion.keptMounts.push_back(childPath);
                level.keepsMount = true;
                continue;
            }
            const ino_t inode = prepareFolder(childFd.get(), childPath).st_ino;
            current = std::move(childFd);
            currentPath = childPath;
            levels.push_back({child, inode, {}});
            emptyFiles(levels.back());
            continue;
        }

        // This folder is empty but for what stays: go back up to its parent and remove it there.
        const std::string emptied = level.name;
        const bool keepsMount = level.keepsMount;
        levels.pop_back();
        if (levels.empty()) {
            current.reset();
            if (!keepsMount && ::unlinkat(rootFd, emptied.c_str(), AT_REMOVEDIR) != 0)
                throw TrashError::fromErrno(path);
            return;
        }
        const std::string parentPath = currentPath.substr(0, currentPath.size() - emptied.size() - 1);
        UniqueFd parent(::openat(current.get(), "..", kFolderFlags));
        struct stat st {};
        if (!parent.valid() || ::fstat(parent.get(), &st) != 0) throw TrashError::fromErrno(parentPath);
        if (st.st_ino != levels.back().inode || !onDeletedMount(parent.get(), deletion, parentPath))
            fail(std::errc::invalid_argument, currentPath, "the folder was moved while it was being deleted");
        current = std::move(parent);
        currentPath = parentPath;
        if (keepsMount) {
            levels.back().keepsMount = true;
        } else if (::unlinkat(current.get(), emptied.c_str(), AT_REMOVEDIR) != 0) {
            throw TrashError::fromErrno(currentPath + "/" + emptied);
        }
    }
}

}  // namespace

TrashEraser::TrashEraser(const TrashFolder& trash) : open_(trash) {
    switch (open_.state()) {
        case OpenTrashFolder::State::open:
            state_ = State::open;
            break;
        case OpenTrashFolder::State::symlink:
            state_ = State::symlink;
            break;
        case OpenTrashFolder::State::missing:
        case OpenTrashFolder::State::unreadable:
            state_ = State::unreadable;
            break;
    }
}

bool TrashEraser::holdsDirectly(std::string_view path) const {
    if (state_ != State::open) return false;
    const auto [name, parent] = splitPath(path);
    if (name.empty() || name == "." || name == ".." || name == "/") return false;
    struct stat parentStat {};
    struct stat files {};
    return ::stat(parent.c_str(), &parentStat) == 0 && ::fstat(open_.filesFd(), &files) == 0 &&
           parentStat.st_dev == files.st_dev && parentStat.st_ino == files.st_ino;
}

void TrashEraser::erase(std::string_view path) const {
    const TrashFolder& trash = open_.trash();
    const std::string itemPath(path);
    if (state_ != State::open)
        fail(std::errc::too_many_symbolic_link_levels, trash.filesPath(),
             "the Trash folder is not a real folder");
    const std::string name = splitPath(path).first;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        fail(std::errc::invalid_argument, itemPath, "not directly in the Trash");

    const int filesFd = open_.filesFd();
    struct stat files {};
    if (::fstat(filesFd, &files) != 0) throw TrashError::fromErrno(trash.filesPath());
    if (files.st_uid != ::geteuid())
        fail(std::errc::operation_not_permitted, trash.filesPath(),
             "the Trash folder belongs to another user");

    Deletion deletion{.mount = open_.filesMountId().value_or(0), .keptMounts = {}};
    struct stat item {};
    if (::fstatat(filesFd, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        throw TrashError::fromErrno(itemPath);
    if (S_ISDIR(item.st_mode)) {
        removeTree(filesFd, name, deletion, itemPath);
    } else if (::unlinkat(filesFd, name.c_str(), 0) != 0) {
        const int error = errno;
        if (error == EISDIR) {
            removeTree(filesFd, name, deletion, itemPath);  // became a folder since it was looked at
        } else if (error == EBUSY && isMountedOver(filesFd, name, deletion)) {
            deletion.keptMounts.push_back(itemPath);
        } else {
            throw TrashError(std::error_code(error, std::generic_category()), itemPath);
        }
    }
    if (!deletion.keptMounts.empty())
        fail(std::errc::device_or_resource_busy, deletion.keptMounts.front(), kMountLeftInPlace);

    // An item whose name leaves no room for the suffix can have no .trashinfo.
    if (name.size() + kInfoSuffix.size() > NAME_MAX || open_.infoFd() < 0) return;
    const std::string infoName = name + std::string(kInfoSuffix);
    if (::unlinkat(open_.infoFd(), infoName.c_str(), 0) != 0 && errno != ENOENT)
        throw TrashError::fromErrno(trash.infoFilePath(name));
}

void deleteFromTrashPermanently(std::string_view path, const TrashFolder& trash) {
    const TrashEraser eraser(trash);
    switch (eraser.state()) {
        case TrashEraser::State::open:
            break;
        case TrashEraser::State::symlink:
            fail(std::errc::too_many_symbolic_link_levels, trash.filesPath(),
                 "the Trash folder is not a real folder");
        case TrashEraser::State::unreadable:
            throw TrashError(std::make_error_code(std::errc::no_such_file_or_directory), trash.filesPath(),
                             "cannot open the Trash folder");
    }
    if (!eraser.holdsDirectly(path))
        fail(std::errc::invalid_argument, std::string(path), "not directly in the Trash");
    eraser.erase(path);
}

}  // namespace novra
