#include "platform/trash/trash_mover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/fs/unique_fd.h"
#include "platform/trash/trash_directories.h"
#include "platform/trash/trash_error.h"
#include "platform/trash/volume_trash.h"

namespace novra {

// A folder held open and which one it is: the open folder stays that folder whatever its path names later.
struct HeldFolder {
    UniqueFd fd;
    dev_t device = 0;
    ino_t inode = 0;

    bool is(const struct stat& st) const { return st.st_dev == device && st.st_ino == inode; }
};

// A Trash with its files/ and info/ held open.
struct HeldTrash {
    std::string path;
    HeldFolder files;
    HeldFolder info;
};

// What the mover keeps from one item to the next. The number each item name got last in each Trash, as
// the first guess for the next item of that name, so that moving many items of one name costs one try each
// rather than one per item already there: only a guess, as another program may have taken or freed names
// since, and the exclusive link of the .trashinfo decides. And the Trash folders and the last item's folder
// held open, used again only once their paths were checked to lead to them still.
class TrashMoverMemory {
public:
    unsigned firstAttempt(const TrashFolder& trash, const std::string& name) const {
        std::lock_guard lock(mutex_);
        auto found = next_.find(key(trash, name));
        return found == next_.end() ? 1 : found->second;
    }

    void given(const TrashFolder& trash, const std::string& name, unsigned attempt) {
        std::lock_guard lock(mutex_);
        std::string hint = key(trash, name);
        if (next_.size() >= kMaxNameHints && !next_.contains(hint)) next_.clear();
        next_[std::move(hint)] = attempt + 1;
    }

    // The folder last opened as `openedAs`, if that was the last item's folder.
    std::shared_ptr<const HeldFolder> folder(const std::string& openedAs) const {
        std::lock_guard lock(mutex_);
        return folderPath_ == openedAs ? folder_ : nullptr;
    }
    void keepFolder(std::string openedAs, std::shared_ptr<const HeldFolder> folder) {
        std::lock_guard lock(mutex_);
        folderPath_ = std::move(openedAs);
        folder_ = std::move(folder);
    }

    std::shared_ptr<const HeldTrash> trash(const TrashFolder& trash) const {
        std::lock_guard lock(mutex_);
        return trash_ && trash_->path == trash.path ? trash_ : nullptr;
    }
    void keepTrash(std::shared_ptr<const HeldTrash> trash) {
        std::lock_guard lock(mutex_);
        trash_ = std::move(trash);
    }

    // Whether the home Trash's folders were made or found this run, and the device of its files/ folder:
    // checked once, not before every item. An item whose Trash folder has vanished since clears it, and the
    // folders are made again.
    std::atomic<bool> homeTrashReady{false};
    std::atomic<dev_t> homeTrashDevice{0};

private:
    // Names remembered at most; past that the hints start afresh (they only save tries).
    static constexpr std::size_t kMaxNameHints = 16384;

    static std::string key(const TrashFolder& trash, const std::string& name) {
        return trash.path + '\0' + name;
    }

    mutable std::mutex mutex_;
    std::unordered_map<std::string, unsigned> next_;
    std::string folderPath_;
    std::shared_ptr<const HeldFolder> folder_;
    std::shared_ptr<const HeldTrash> trash_;
};

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
// "<name>.trashinfo" must fit in one file name.
constexpr std::size_t kMaxTrashNameBytes = NAME_MAX - kInfoSuffix.size();
constexpr unsigned kMaxNameAttempts = 100000;

// Where the item stands: its parent folder (open and resolved) and its name in it.
struct ItemLocation {
    std::string path;  // as the caller gave it, for errors
    std::shared_ptr<const HeldFolder> parent;
    std::string resolvedParent;
    std::string name;
    fs::EntryInfo entry;
    dev_t device = 0;

    int parentFd() const { return parent->fd.get(); }
    std::string originalPath() const {
        return (resolvedParent == "/" ? std::string() : resolvedParent) + "/" + name;
    }
};

std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

[[noreturn]] void failFolderChanged(const std::string& path, const std::string& detail = {}) {
    throw TrashError(std::make_error_code(std::errc::resource_unavailable_try_again), path,
                     "its folder changed while it was being moved" + detail);
}

// True when `path` leads to `folder` now (links followed, as opening it would).
bool leadsTo(const std::string& path, const HeldFolder& folder) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && folder.is(st);
}

// The path the held `folder` has now, read from its descriptor (the kernel's record of where it stands)
// or, without /proc, by resolving `openedAs`; either way only when that path leads to the very folder.
std::optional<std::string> placeOf(const HeldFolder& folder, const std::string& openedAs) {
    std::optional<std::string> path;
    char text[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(folder.fd.get());
    ssize_t length = ::readlink(link.c_str(), text, sizeof text - 1);
    if (length > 0 && text[0] == '/') {
        path = std::string(text, static_cast<std::size_t>(length));
    } else if (::realpath(openedAs.c_str(), text)) {
        path = std::string(text);
    }
    if (!path || !leadsTo(*path, folder)) return std::nullopt;
    return path;
}

// The folder written as `parent` open and where it really is: the one held for the last item when
// `parent` still leads to it (what opening it again would give; one check serves both when `parent` is
// its real path already), else the folder opened now.
std::shared_ptr<const HeldFolder> openParent(const std::string& parent, const std::string& itemPath,
                                             TrashMoverMemory& memory, std::string& resolved) {
    if (std::shared_ptr<const HeldFolder> held = memory.folder(parent)) {
        std::optional<std::string> place = placeOf(*held, parent);
        if (place && (*place == parent || leadsTo(parent, *held))) {
            resolved = std::move(*place);
            return held;
        }
    }
    auto folder = std::make_shared<HeldFolder>();
    folder->fd.reset(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!folder->fd.valid() || ::fstat(folder->fd.get(), &st) != 0) throw TrashError::fromErrno(itemPath);
    folder->device = st.st_dev;
    folder->inode = st.st_ino;
    std::optional<std::string> place = placeOf(*folder, parent);
    if (!place) failFolderChanged(itemPath);
    resolved = std::move(*place);
    memory.keepFolder(parent, folder);
    return folder;
}

ItemLocation locateItem(std::string_view path, TrashMoverMemory& memory) {
    ItemLocation item;
    item.path = std::string(path);
    std::string text = withoutTrailingSlashes(path);
    std::size_t slash = text.rfind('/');
    item.name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (item.name.empty() || item.name == "." || item.name == "..")
        throw TrashError(std::make_error_code(std::errc::invalid_argument), item.path);
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);

    item.parent = openParent(parent, item.path, memory, item.resolvedParent);

    std::error_code error;
    std::optional<fs::EntryInfo> entry = fs::entryInfoAt(item.parentFd(), item.name.c_str(), error);
    if (!entry) throw TrashError(error, item.path);
    item.entry = std::move(*entry);
    item.device = static_cast<dev_t>(item.entry.identity.device);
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

// Gives `infoName` in `infoFd` the complete `text`: the file is written first (unnamed, or under a
// temporary name that no reader takes for an info file) and then linked under its name, which fails
// rather than replaces when the name is taken. False when it was taken.
bool reserveInfoFile(int infoFd, const std::string& infoName, std::string_view text, const std::string& path,
                     const std::string& shownPath) {
    UniqueFd file(::openat(infoFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (file.valid()) {
        if (!writeAll(file.get(), text)) throw TrashError::fromErrno(path, "cannot write " + shownPath);
        const std::string self = "/proc/self/fd/" + std::to_string(file.get());
        if (::linkat(AT_FDCWD, self.c_str(), infoFd, infoName.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno == EEXIST) return false;
        if (errno != ENOENT) throw TrashError::fromErrno(path, "cannot write " + shownPath);
        // No /proc to name the unnamed file by: fall back to a temporary name.
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        throw TrashError::fromErrno(path, "cannot write " + shownPath);
    }

    std::string temporary;
    for (unsigned attempt = 0;; ++attempt) {
        temporary = ".novra-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".part";
        file.reset(
            ::openat(infoFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.valid()) break;
        if (errno != EEXIST || attempt >= kMaxNameAttempts)
            throw TrashError::fromErrno(path, "cannot write " + shownPath);
    }
    if (!writeAll(file.get(), text) || ::close(file.release()) != 0) {
        TrashError error = TrashError::fromErrno(path, "cannot write " + shownPath);
        ::unlinkat(infoFd, temporary.c_str(), 0);
        throw error;
    }
    const int linked = ::linkat(infoFd, temporary.c_str(), infoFd, infoName.c_str(), 0);
    const int linkError = errno;
    ::unlinkat(infoFd, temporary.c_str(), 0);
    if (linked == 0) return true;
    if (linkError == EEXIST) return false;
    throw TrashError(std::error_code(linkError, std::generic_category()), path, "cannot write " + shownPath);
}

// The folder at `path`, opened without following a last link.
HeldFolder openTrashPart(const std::string& path, const std::string& itemPath) {
    HeldFolder folder;
    folder.fd.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder.fd.valid() || ::fstat(folder.fd.get(), &st) != 0)
        throw TrashError::fromErrno(itemPath, "cannot open the Trash folder " + path);
    folder.device = st.st_dev;
    folder.inode = st.st_ino;
    return folder;
}

// True when `path`, its last link not followed, is `folder` now.
bool stillAt(const HeldFolder& folder, const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && folder.is(st);
}

// `trash`'s files/ and info/ open: those held for the last item when their paths still name them (what
// opening them again would give), else opened now.
std::shared_ptr<const HeldTrash> openTrash(const TrashFolder& trash, const std::string& itemPath,
                                           TrashMoverMemory& memory) {
    const std::string filesPath = trash.filesPath();
    const std::string infoPath = trash.infoPath();
    if (std::shared_ptr<const HeldTrash> held = memory.trash(trash)) {
        if (stillAt(held->files, filesPath) && stillAt(held->info, infoPath)) return held;
    }
    auto opened = std::make_shared<HeldTrash>();
    opened->path = trash.path;
    opened->files = openTrashPart(filesPath, itemPath);
    opened->info = openTrashPart(infoPath, itemPath);
    memory.keepTrash(opened);
    return opened;
}

std::string moveInto(const ItemLocation& item, const TrashFolder& trash, const std::string& date,
                     TrashMoverMemory& memory) {
    const std::shared_ptr<const HeldTrash> open = openTrash(trash, item.path, memory);
    const int filesFd = open->files.fd.get();
    const int infoFd = open->info.fd.get();

    std::string info = trashInfoText(originalPathFor(item, trash), date);
    unsigned attempt = memory.firstAttempt(trash, item.name);
    for (unsigned tries = 0; tries < kMaxNameAttempts; ++tries, ++attempt) {
        std::string name = trashItemName(item.name, attempt, kMaxTrashNameBytes);
        std::string infoName = name + std::string(kInfoSuffix);
        if (!reserveInfoFile(infoFd, infoName, info, item.path, trash.infoFilePath(name))) continue;
        if (renameNoReplace(item.parentFd(), item.name, filesFd, name) == 0) {
            if (placeOf(*item.parent, item.resolvedParent) == item.resolvedParent) {
                memory.given(trash, item.name, attempt);
                return trash.filesPath() + "/" + name;
            }
            // The .trashinfo names where the folder was when the item was checked: put the item back.
            if (renameNoReplace(filesFd, name, item.parentFd(), item.name) != 0)
                failFolderChanged(item.path, "; it is in the Trash as " + trash.filesPath() + "/" + name);
            ::unlinkat(infoFd, infoName.c_str(), 0);
            failFolderChanged(item.path);
        }
        int renameError = errno;
        ::unlinkat(infoFd, infoName.c_str(), 0);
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
    : homeTrash_(std::move(homeTrash)),
      mountInfoPath_(std::move(mountInfoPath)),
      uid_(uid),
      memory_(std::make_shared<TrashMoverMemory>()) {}

std::string TrashMover::moveToTrash(std::string_view path) const {
    return moveToTrash(path, std::chrono::system_clock::now());
}

std::string TrashMover::moveToTrash(std::string_view path, Date deletionDate,
                                    const MoveApproval& approve) const {
    ItemLocation item = locateItem(path, *memory_);
    if (approve) {
        if (auto reason = approve(item.originalPath(), item.entry)) throw TrashMoveRefused(*reason);
    }
    std::string date = trashInfoDate(deletionDate);

    std::atomic<bool>& ready = memory_->homeTrashReady;
    const std::optional<dev_t> trashDevice = ready ? std::optional<dev_t>(memory_->homeTrashDevice.load())
                                                   : deviceOfNearestExisting(homeTrash_.filesPath());
    if (trashDevice == item.device) {
        for (bool retried = false;; retried = true) {
            if (!ready) {
                if (!ensureTrashFolder(homeTrash_))
                    throw TrashError(std::make_error_code(std::errc::not_a_directory), item.path,
                                     "cannot create the Trash folder " + homeTrash_.path);
                memory_->homeTrashDevice = item.device;
                ready = true;
            }
            try {
                return moveInto(item, homeTrash_, date, *memory_);
            } catch (const TrashError& error) {
                if (error.code() == std::errc::no_such_file_or_directory && !retried) {
                    ready = false;
                    continue;
                }
                if (error.code() != std::errc::cross_device_link) throw;
            }
            break;
        }
    }

    std::string topDirectory = mountPointContaining(item.resolvedParent, readMountPoints(mountInfoPath_));
    auto volumeTrash = volumeTrashFolder(topDirectory, uid_);
    if (!volumeTrash)
        throw TrashError(std::make_error_code(std::errc::cross_device_link), item.path,
                         "no Trash can be used on the volume mounted at " + topDirectory);
    return moveInto(item, *volumeTrash, date, *memory_);
}

}  // namespace novra
