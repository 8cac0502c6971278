#include "platform/trash/trash_mover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>

#include "platform/fs/unique_fd.h"
#include "platform/trash/trash_directories.h"
#include "platform/trash/trash_error.h"
#include "platform/trash/volume_trash.h"

namespace novra {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
// "<name>.trashinfo" must fit in one file name.
constexpr std::size_t kMaxTrashNameBytes = NAME_MAX - kInfoSuffix.size();
constexpr unsigned kMaxNameAttempts = 100000;

// Where the item stands: its parent folder (open and resolved) and its name in it.
struct ItemLocation {
    std::string path;  // as the caller gave it, for errors
    UniqueFd parentFd;
    std::string resolvedParent;
    std::string name;
    dev_t device = 0;

    std::string originalPath() const {
        return (resolvedParent == "/" ? std::string() : resolvedParent) + "/" + name;
    }
};

std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

ItemLocation locateItem(std::string_view path) {
    ItemLocation item;
    item.path = std::string(path);
    std::string text = withoutTrailingSlashes(path);
    std::size_t slash = text.rfind('/');
    item.name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (item.name.empty() || item.name == "." || item.name == "..")
        throw TrashError(std::make_error_code(std::errc::invalid_argument), item.path);
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);

    item.parentFd.reset(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!item.parentFd.valid()) throw TrashError::fromErrno(item.path);
    char resolved[PATH_MAX];
    if (!::realpath(parent.c_str(), resolved)) throw TrashError::fromErrno(item.path);
    item.resolvedParent = resolved;

    struct stat st {};
    if (::fstatat(item.parentFd.get(), item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw TrashError::fromErrno(item.path);
    item.device = st.st_dev;
    return item;
}

// The device of `path`, or of its nearest existing ancestor when it does not exist yet.
std::optional<dev_t> deviceOfNearestExisting(std::string path) {
    while (!path.empty()) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) break;
        path = slash == 0 ? (path == "/" ? std::string() : std::string("/")) : path.substr(0, slash);
    }
    return std::nullopt;
}

std::string originalPathFor(const ItemLocation& item, const TrashFolder& trash) {
    std::string original = item.originalPath();
    if (trash.topDirectory.empty()) return original;
    std::string prefix = trash.topDirectory == "/" ? "/" : trash.topDirectory + "/";
    if (original.compare(0, prefix.size(), prefix) == 0) return original.substr(prefix.size());
    return original;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Renames without ever replacing an entry that appeared under the reserved name.
int renameNoReplace(int fromFd, const std::string& from, int toFd, const std::string& to) {
    if (::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // The file system may not know the flag (EINVAL also means "into itself"; renameat tells which).
    struct stat st {};
    if (::fstatat(toFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromFd, from.c_str(), toFd, to.c_str());
}

std::string moveInto(const ItemLocation& item, const TrashFolder& trash, const std::string& date) {
    UniqueFd filesFd(::open(trash.filesPath().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!filesFd.valid())
        throw TrashError::fromErrno(item.path, "cannot open the Trash folder " + trash.filesPath());
    UniqueFd infoFd(::open(trash.infoPath().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!infoFd.valid())
        throw TrashError::fromErrno(item.path, "cannot open the Trash folder " + trash.infoPath());

    std::string info = trashInfoText(originalPathFor(item, trash), date);
    for (unsigned attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        std::string name = trashItemName(item.name, attempt, kMaxTrashNameBytes);
        std::string infoName = name + std::string(kInfoSuffix);
        UniqueFd infoFile(::openat(infoFd.get(), infoName.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile.valid()) {
            if (errno == EEXIST) continue;
            throw TrashError::fromErrno(item.path, "cannot write " + trash.infoFilePath(name));
        }
        if (!writeAll(infoFile.get(), info) || ::close(infoFile.release()) != 0) {
            TrashError error = TrashError::fromErrno(item.path, "cannot write " + trash.infoFilePath(name));
            ::unlinkat(infoFd.get(), infoName.c_str(), 0);
            throw error;
        }
        if (renameNoReplace(item.parentFd.get(), item.name, filesFd.get(), name) == 0)
            return trash.filesPath() + "/" + name;
        int renameError = errno;
        ::unlinkat(infoFd.get(), infoName.c_str(), 0);
        if (renameError == EEXIST) continue;
        throw TrashError(std::error_code(renameError, std::generic_category()), item.path);
    }
    throw TrashError(std::make_error_code(std::errc::file_exists), item.path, "no free name in the Trash");
}

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string cutAtCharacter(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t end = maxBytes;
    while (end > 0 && isUtf8Continuation(text[end])) --end;
    return std::string(text.substr(0, end));
}

}  // namespace

std::string trashItemName(std::string_view name, unsigned attempt, std::size_t maxBytes) {
    std::string suffix = attempt <= 1 ? std::string() : " " + std::to_string(attempt);
    std::size_t dot = name.rfind('.');
    bool hasExtension = dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
    std::string_view stem = hasExtension ? name.substr(0, dot) : name;
    std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
    if (extension.size() + suffix.size() >= maxBytes) {
        stem = name;
        extension = {};
    }
    std::size_t room = maxBytes - std::min(maxBytes, suffix.size() + extension.size());
    return cutAtCharacter(stem, room) + suffix + std::string(extension);
}

std::string trashInfoDate(Date date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, length);
}

TrashMover::TrashMover() : TrashMover(homeTrashFolder(), kSelfMountInfoPath, ::getuid()) {}

TrashMover::TrashMover(TrashFolder homeTrash, std::string mountInfoPath, uid_t uid)
    : homeTrash_(std::move(homeTrash)), mountInfoPath_(std::move(mountInfoPath)), uid_(uid) {}

std::string TrashMover::moveToTrash(std::string_view path) const {
    return moveToTrash(path, std::chrono::system_clock::now());
}

std::string TrashMover::moveToTrash(std::string_view path, Date deletionDate) const {
    ItemLocation item = locateItem(path);
    std::string date = trashInfoDate(deletionDate);

    if (deviceOfNearestExisting(homeTrash_.filesPath()) == item.device) {
        if (!ensureTrashFolder(homeTrash_))
            throw TrashError(std::make_error_code(std::errc::not_a_directory), item.path,
                             "cannot create the Trash folder " + homeTrash_.path);
        try {
            return moveInto(item, homeTrash_, date);
        } catch (const TrashError& error) {
            if (error.code() != std::errc::cross_device_link) throw;
        }
    }

    std::string topDirectory = mountPointContaining(item.resolvedParent, readMountPoints(mountInfoPath_));
    auto volumeTrash = volumeTrashFolder(topDirectory, uid_);
    if (!volumeTrash)
        throw TrashError(std::make_error_code(std::errc::cross_device_link), item.path,
                         "no Trash can be used on the volume mounted at " + topDirectory);
    return moveInto(item, *volumeTrash, date);
}

}  // namespace novra
