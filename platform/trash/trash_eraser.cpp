#include "platform/trash/trash_eraser.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "platform/trash/trash_error.h"

namespace novra {

namespace {

struct Entry {
    std::string name;
    unsigned char type;
};

[[noreturn]] void fail(std::errc code, const std::string& path, const std::string& detail) {
    throw TrashError(std::make_error_code(code), path, detail);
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

void removeEntry(int parentFd, const std::string& name, bool isDirectory, dev_t device,
                 const std::string& path);

void removeTree(int parentFd, const std::string& name, dev_t device, const std::string& path) {
    UniqueFd dirFd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.valid()) {
        // Replaced by something that is not a folder since it was looked at: remove that entry itself.
        if (errno == ENOTDIR || errno == ELOOP) return removeEntry(parentFd, name, false, device, path);
        throw TrashError::fromErrno(path);
    }
    struct stat st {};
    if (::fstat(dirFd.get(), &st) != 0) throw TrashError::fromErrno(path);
    if (st.st_dev != device) fail(std::errc::cross_device_link, path, "another file system is mounted here");
    if (st.st_uid == ::geteuid() && (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
        ::fchmod(dirFd.get(), (st.st_mode & 07777) | S_IRWXU);

    for (const Entry& entry : readEntries(dirFd.get(), path))
        removeEntry(dirFd.get(), entry.name, isDirectoryEntry(dirFd.get(), entry), device,
                    path + "/" + entry.name);
    dirFd.reset();
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) throw TrashError::fromErrno(path);
}

void removeEntry(int parentFd, const std::string& name, bool isDirectory, dev_t device,
                 const std::string& path) {
    if (isDirectory) return removeTree(parentFd, name, device, path);
    if (::unlinkat(parentFd, name.c_str(), 0) == 0) return;
    // Became a folder since it was looked at.
    if (errno == EISDIR) return removeTree(parentFd, name, device, path);
    throw TrashError::fromErrno(path);
}

std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

}  // namespace

void deleteFromTrashPermanently(std::string_view path, const TrashFolder& trash) {
    std::string itemPath(path);
    if (!isDirectlyInTrash(path, trash))
        fail(std::errc::invalid_argument, itemPath, "not directly in the Trash");
    std::string text = withoutTrailingSlashes(path);
    std::size_t slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);

    struct stat resolvedParent {};
    if (::stat(parent.c_str(), &resolvedParent) != 0) throw TrashError::fromErrno(itemPath);

    UniqueFd trashFd(::open(trash.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trashFd.valid()) throw TrashError::fromErrno(trash.path);
    UniqueFd filesFd(::openat(trashFd.get(), "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!filesFd.valid()) {
        if (errno == ELOOP || errno == ENOTDIR)
            fail(std::errc::too_many_symbolic_link_levels, trash.filesPath(),
                 "the Trash folder is not a real folder");
        throw TrashError::fromErrno(trash.filesPath());
    }
    struct stat files {};
    if (::fstat(filesFd.get(), &files) != 0) throw TrashError::fromErrno(trash.filesPath());
    if (files.st_uid != ::geteuid())
        fail(std::errc::operation_not_permitted, trash.filesPath(),
             "the Trash folder belongs to another user");
    if (files.st_dev != resolvedParent.st_dev || files.st_ino != resolvedParent.st_ino)
        fail(std::errc::invalid_argument, itemPath, "the Trash folder changed");

    struct stat item {};
    if (::fstatat(filesFd.get(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        throw TrashError::fromErrno(itemPath);
    removeEntry(filesFd.get(), name, S_ISDIR(item.st_mode), files.st_dev, itemPath);

    std::string infoName = name + ".trashinfo";
    UniqueFd infoFd(::openat(trashFd.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!infoFd.valid()) {
        if (errno == ENOENT) return;
        throw TrashError::fromErrno(trash.infoPath());
    }
    if (::unlinkat(infoFd.get(), infoName.c_str(), 0) != 0 && errno != ENOENT)
        throw TrashError::fromErrno(trash.infoFilePath(name));
}

}  // namespace novra
