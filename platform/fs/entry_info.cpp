/*
 * Fills an EntryInfo from the kernel's metadata and compares identities built from it. Reads by
 * path, by name within a folder and by open descriptor all end in `read`, which tries statx first
 * and falls back to fstatat. The fallback is remembered in one process-wide flag. Both branches
 * must fill the same fields in the same units, since identities from either may be compared.
 */
#include "platform/fs/entry_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string_view>

namespace novra::fs {

namespace {

constexpr int kFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// Once statx is known to be missing (old kernel, filtered system call) every later call goes to fstatat.
std::atomic<bool> statxMissing{false};

EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regular;
    if (S_ISDIR(mode)) return EntryKind::directory;
    if (S_ISLNK(mode)) return EntryKind::symlink;
    return EntryKind::other;
}

// Seconds and nanoseconds are added first and then cut to Date's own resolution, so two times
// closer than that resolution compare equal.
Date dateOf(std::int64_t seconds, std::uint32_t nanoseconds) {
    auto since = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
    return Date(std::chrono::duration_cast<Date::duration>(since));
}

bool hiddenName(std::string_view name) {
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

// Takes what follows the last slash: "a/.b" gives ".b", and a path without a slash is returned
// whole.
std::string_view nameOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<EntryInfo> read(int dirFd, const char* path, std::string_view name, std::error_code& error,
                              int moreFlags = 0) {
    EntryInfo info;
    info.isHidden = hiddenName(name);
    if (!statxMissing.load(std::memory_order_relaxed)) {
        struct statx sx {};
        if (::statx(dirFd, path, kFlags | moreFlags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
            info.kind = kindOf(sx.stx_mode);
            info.logicalSize = sx.stx_size;
            // Blocks are counted in units of 512 bytes whatever the file system's block size: 8
            // blocks are 4096 bytes.
            info.allocatedSize = sx.stx_blocks * 512;
            info.modificationDate = dateOf(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
            // The kernel sets this bit only when it supplied a birth time; without the check a
            // zero date would pass for a real one.
            if (sx.stx_mask & STATX_BTIME)
                info.creationDate = dateOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
            info.changeDate = dateOf(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
            // statx gives the device in two halves; makedev joins them into the form of st_dev, so
            // both branches yield the same identity.
            info.identity = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
            info.linkCount = sx.stx_nlink;
            info.ownerUid = sx.stx_uid;
            info.mode = sx.stx_mode;
            error.clear();
            return info;
        }
        // Only ENOSYS means the call is missing; other errors concern this entry and are returned
        // without trying fstatat.
        if (errno != ENOSYS) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        // Relaxed order is enough: the flag guards no other data and only goes from false to true.
        // A thread that misses the change just makes one more failing call.
        statxMissing.store(true, std::memory_order_relaxed);
    }
    struct stat st {};
    if (::fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW | moreFlags) != 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    // struct stat has no birth time, so `creationDate` stays absent and origin() uses the inode's
    // last change.
    info.kind = kindOf(st.st_mode);
    info.logicalSize = static_cast<std::uint64_t>(st.st_size);
    info.allocatedSize = static_cast<std::uint64_t>(st.st_blocks) * 512;
    info.modificationDate = dateOf(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
    info.changeDate = dateOf(st.st_ctim.tv_sec, static_cast<std::uint32_t>(st.st_ctim.tv_nsec));
    info.identity = {st.st_dev, st.st_ino};
    info.linkCount = st.st_nlink;
    info.ownerUid = st.st_uid;
    info.mode = st.st_mode;
    error.clear();
    return info;
}

}  // namespace

std::optional<EntryInfo> entryInfo(const std::string& path, std::error_code& error) {
    // "link/" would make the kernel follow the link; the entry itself is what is asked for.
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    if (trimmed.size() == path.size()) return read(AT_FDCWD, path.c_str(), nameOf(trimmed), error);
    // A shortened view has no terminating zero at its end, so the system call needs a copy; an
    // untrimmed path is passed on as it is.
    std::string copy(trimmed);
    return read(AT_FDCWD, copy.c_str(), nameOf(trimmed), error);
}

std::optional<EntryInfo> entryInfoAt(int dirFd, const char* name, std::error_code& error) {
    return read(dirFd, name, nameOf(name), error);
}

std::optional<EntryInfo> openEntryInfo(int fd, std::error_code& error) {
    // AT_EMPTY_PATH makes the kernel describe the descriptor itself, so a later rename does not
    // matter.
    return read(fd, "", "", error, AT_EMPTY_PATH);
}

IdentityChange identityChange(const EntryIdentity& earlier, const EntryIdentity& now) {
    // Replacement is tested before rewriting, because content stamps only say something about the
    // same file.
    if (now.file != earlier.file || now.kind != earlier.kind) return IdentityChange::replaced;
    if (earlier.origin && now.origin != earlier.origin) return IdentityChange::replaced;
    if (!earlier.content) return IdentityChange::none;
    if (!now.content || now.content->size != earlier.content->size ||
        now.content->modification != earlier.content->modification)
        return IdentityChange::rewritten;
    // Catches a rewrite that kept the size and put the modification time back: both match above,
    // but the change time has moved on. A change time missing from `now` also counts as rewritten.
    if (earlier.content->change && now.content->change != earlier.content->change)
        return IdentityChange::rewritten;
    return IdentityChange::none;
}

std::optional<EntryIdentity> entryIdentity(const std::string& path) {
    std::error_code error;
    const std::optional<EntryInfo> info = entryInfo(path, error);
    // The error is dropped, so callers cannot tell a missing entry from one they may not examine.
    if (!info) return std::nullopt;
    return info->entryIdentity();
}

}  // namespace novra::fs
