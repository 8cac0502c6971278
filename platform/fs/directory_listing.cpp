/*
 * Reads one folder through a descriptor, pulling raw records from the kernel and examining each
 * name relative to that descriptor. The lower functions hand entries to callbacks in directory
 * order; listDirectory collects and sorts them, and listVisibleNames filters that result. The walk
 * tolerates single entries that fail, while listDirectory turns the first such failure into its
 * own.
 */
#include "platform/fs/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>

#include "platform/fs/unique_fd.h"

namespace novra::fs {

namespace {

constexpr std::size_t kBufferSize = 32 * 1024;

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

int openDirectoryAt(int dirFd, const char* name, std::error_code& error) {
    int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
    } else {
        error.clear();
    }
    return fd;
}

bool readDirectoryAt(int dirFd, bool skipHidden,
                     const std::function<void(std::string_view name, const EntryInfo& info)>& onEntry,
                     const std::function<void(std::string_view name, std::error_code error)>& onEntryError,
                     std::error_code& error) {
    // One buffer per folder; the records are walked in place.
    auto buffer = std::make_unique<char[]>(kBufferSize);
    for (;;) {
        // Each call continues where the previous one stopped and returns as many whole records as
        // fit; 0 marks the end of the folder.
        ssize_t filled = ::getdents64(dirFd, buffer.get(), kBufferSize);
        if (filled == 0) break;
        if (filled < 0) {
            error = lastError();
            return false;
        }
        for (ssize_t offset = 0; offset < filled;) {
            const auto* record = reinterpret_cast<const dirent64*>(buffer.get() + offset);
            // Records vary in length, so the step comes from the record itself. It is taken before
            // the `continue` lines below, which would otherwise loop on the same record forever.
            offset += record->d_reclen;
            const char* name = record->d_name;
            // Matches exactly "." and "..": a name such as "..." or ".x" passes on to the hidden
            // check.
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            if (skipHidden && name[0] == '.') continue;
            std::error_code entryError;
            std::optional<EntryInfo> info = entryInfoAt(dirFd, name, entryError);
            if (info) {
                // The name points into the buffer, which the next getdents64 call overwrites, so a
                // callback that keeps it must copy it.
                onEntry(name, *info);
            } else if (entryError != std::errc::no_such_file_or_directory && onEntryError) {
                onEntryError(name, entryError);
            }
        }
    }
    error.clear();
    return true;
}

std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& path, std::error_code& error) {
    // A trailing slash would make the kernel follow a final link despite O_NOFOLLOW.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const UniqueFd descriptor(openDirectoryAt(AT_FDCWD, trimmed.c_str(), error));
    const int fd = descriptor.get();
    if (fd < 0) return std::nullopt;
    std::vector<DirectoryEntry> entries;
    std::error_code firstEntryError;
    bool read = readDirectoryAt(
        fd, false,
        [&](std::string_view name, const EntryInfo& info) {
            entries.push_back({std::string(name), info});
        },
        [&](std::string_view, std::error_code entryError) {
            // Reading goes on after a failed entry, but the first error is the one returned.
            if (!firstEntryError) firstEntryError = entryError;
        },
        error);
    if (!read) return std::nullopt;
    // readDirectoryAt cleared `error` on success, so the entry's error has to be put back.
    if (firstEntryError) {
        error = firstEntryError;
        return std::nullopt;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

std::optional<std::vector<std::string>> listVisibleNames(const std::string& path) {
    std::error_code error;
    std::optional<std::vector<DirectoryEntry>> entries = listDirectory(path, error);
    if (!entries) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(entries->size());
    for (DirectoryEntry& entry : *entries) {
        // The listing is local and discarded afterwards, so its strings are moved out rather than
        // copied.
        if (!entry.name.starts_with('.')) names.push_back(std::move(entry.name));
    }
    return names;
}

}  // namespace novra::fs
