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

// A regular file's size in bytes, modification time and, when read, the last change of its inode: the same
// file rewritten in place keeps its device and inode, not these (putting its size and modification time back
// is itself a change of the inode).
struct ContentStamp {
    ContentStamp() = default;
    ContentStamp(std::uint64_t size, Date modification, std::optional<Date> change = std::nullopt)
        : size(size), modification(modification), change(change) {}

    std::uint64_t size = 0;
    Date modification{};
    std::optional<Date> change;  // absent when not read: then not compared

    friend bool operator==(const ContentStamp&, const ContentStamp&) = default;
};

// When the entry came to be: its birth time where the file system keeps one, else the last change of its
// inode. A new entry that was handed a freed inode never shares it with the entry that had the inode before.
struct EntryOrigin {
    enum class Clock { birth, change };
    Clock clock = Clock::birth;
    Date time{};

    friend bool operator==(const EntryOrigin&, const EntryOrigin&) = default;
};

// What stands at a path: the entry's device and inode, its kind and origin, and for a regular file its
// content stamp. Another entry put at the path (a new inode, or a freed inode handed to a new entry, a file
// where a folder was, a link in place of the item) has another identity; a file rewritten in place keeps
// `file`, `kind` and `origin` but not `content`.
struct EntryIdentity {
    EntryIdentity() = default;
    EntryIdentity(FileIdentity file, EntryKind kind, std::optional<ContentStamp> content = std::nullopt,
                  std::optional<EntryOrigin> origin = std::nullopt)
        : file(file), kind(kind), content(content), origin(origin) {}

    FileIdentity file;
    EntryKind kind = EntryKind::other;
    std::optional<ContentStamp> content;  // regular files only; absent when not known
    std::optional<EntryOrigin> origin;    // absent when not known: then not compared

    friend bool operator==(const EntryIdentity&, const EntryIdentity&) = default;
};

// How the entry standing at a path now differs from the one an earlier reading saw there.
enum class IdentityChange {
    none,       // the same entry, as far as the earlier reading can tell
    replaced,   // another entry: another device, inode, kind or origin
    rewritten,  // the same regular file with another content stamp
};

// Compares `now` with `earlier`; a part `earlier` did not record (an origin, a content stamp or its change
// time) is not compared, so identities kept from before those parts existed are judged as they were then.
IdentityChange identityChange(const EntryIdentity& earlier, const EntryIdentity& now);

struct EntryInfo {
    EntryKind kind = EntryKind::other;
    std::uint64_t logicalSize = 0;  // bytes as read; for a link, the length of its target text
    std::uint64_t allocatedSize =
        0;  // blocks × 512: what the entry occupies on disk (0 for a hole-only file)
    Date modificationDate{};
    std::optional<Date> creationDate;  // absent when the file system keeps no birth time
    Date changeDate{};                 // the last change of the inode (ctime)
    FileIdentity identity;
    std::uint64_t linkCount = 0;
    bool isHidden = false;  // the name starts with "."
    uid_t ownerUid = 0;
    mode_t mode = 0;  // st_mode: file-type and permission bits

    bool isDirectory() const { return kind == EntryKind::directory; }
    bool isSymlink() const { return kind == EntryKind::symlink; }
    bool isRegularFile() const { return kind == EntryKind::regular; }
    // The birth time where the file system keeps one, else the inode's last change.
    EntryOrigin origin() const {
        return creationDate ? EntryOrigin{EntryOrigin::Clock::birth, *creationDate}
                            : EntryOrigin{EntryOrigin::Clock::change, changeDate};
    }
    EntryIdentity entryIdentity() const {
        return {identity, kind,
                isRegularFile() ? std::optional(ContentStamp{logicalSize, modificationDate, changeDate})
                                : std::nullopt,
                origin()};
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
