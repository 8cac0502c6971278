#pragma once
// What the file system says about one entry itself: a final symbolic link is described, never followed.
// Read with statx (falling back to lstat where statx is missing), either by path or relative to an open
// folder.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "platform/time/date.h"

namespace novra::fs {

enum class EntryKind { regular, directory, symlink, other };

// Device + inode: the same file under every name and hard link, as long as it exists.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A regular file's size in bytes and modification time: the same file rewritten in place keeps its device
// and inode, not these.
struct ContentStamp {
    std::uint64_t size = 0;
    Date modification{};

    friend bool operator==(const ContentStamp&, const ContentStamp&) = default;
};

// What stands at a path: the entry's device and inode and its kind, and for a regular file its content
// stamp. Another file put at the path (a new inode, a file where a folder was, a link in place of the item)
// has another identity; a file rewritten in place keeps `file` and `kind` but not `content`.
struct EntryIdentity {
    EntryIdentity() = default;
    EntryIdentity(FileIdentity file, EntryKind kind, std::optional<ContentStamp> content = std::nullopt)
        : file(file), kind(kind), content(content) {}

    FileIdentity file;
    EntryKind kind = EntryKind::other;
    std::optional<ContentStamp> content;  // regular files only; absent when not known

    // The same entry, its content aside: the same device, inode and kind.
    bool sameEntry(const EntryIdentity& other) const { return file == other.file && kind == other.kind; }

    friend bool operator==(const EntryIdentity&, const EntryIdentity&) = default;
};

struct EntryInfo {
    EntryKind kind = EntryKind::other;
    std::uint64_t logicalSize = 0;  // bytes as read; for a link, the length of its target text
    std::uint64_t allocatedSize =
        0;  // blocks × 512: what the entry occupies on disk (0 for a hole-only file)
    Date modificationDate{};
    std::optional<Date> creationDate;  // absent when the file system keeps no birth time
    FileIdentity identity;
    std::uint64_t linkCount = 0;
    bool isHidden = false;  // the name starts with "."
    uid_t ownerUid = 0;
    mode_t mode = 0;  // st_mode: file-type and permission bits

    bool isDirectory() const { return kind == EntryKind::directory; }
    bool isSymlink() const { return kind == EntryKind::symlink; }
    bool isRegularFile() const { return kind == EntryKind::regular; }
    EntryIdentity entryIdentity() const {
        return {identity, kind,
                isRegularFile() ? std::optional(ContentStamp{logicalSize, modificationDate}) : std::nullopt};
    }
};

// The entry at `path`; trailing slashes are ignored so "link/" still describes the link. On failure returns
// nothing and sets `error` (ENOENT when nothing is there); on success clears `error`.
std::optional<EntryInfo> entryInfo(const std::string& path, std::error_code& error);

// The identity of the entry at `path` (never followed); nothing when it cannot be examined.
std::optional<EntryIdentity> entryIdentity(const std::string& path);

// The file an open descriptor refers to, as it is now: what was opened, whatever the path names since.
std::optional<EntryInfo> openEntryInfo(int fd, std::error_code& error);

// The entry `name` inside the open folder `dirFd` (one component, no "/"), for walkers that hold descriptors.
std::optional<EntryInfo> entryInfoAt(int dirFd, const char* name, std::error_code& error);

}  // namespace novra::fs

template <>
struct std::hash<novra::fs::FileIdentity> {
    std::size_t operator()(const novra::fs::FileIdentity& id) const noexcept {
        std::uint64_t h = id.inode * 0x9E3779B97F4A7C15ull;
        h ^= id.device + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};
