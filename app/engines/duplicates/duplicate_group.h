#pragma once
// What the duplicate finder reports: groups of files with identical content.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/model/uuid.h"
#include "platform/fs/entry_info.h"
#include "platform/time/date.h"

namespace novra {

struct DuplicateFile {
    Uuid id = Uuid::random();      // new for each file of each scan
    std::string url;               // as the folder listing gave it, not standardised
    std::int64_t sizeInBytes = 0;  // logical size
    std::optional<Date> createdAt;
    std::optional<Date> modifiedAt;
    // The file as the scan read it (device, inode, size and modification time, checked on the descriptor
    // each read opened): a file put at the path or modified since is not the one compared. Absent when
    // not known.
    std::optional<fs::EntryIdentity> identity{};

    friend bool operator==(const DuplicateFile&, const DuplicateFile&) = default;
};

struct DuplicateGroup {
    Uuid id = Uuid::random();
    std::string hexHash;               // SHA-256 of the content, 64 lower-case hexadecimal digits
    std::int64_t sizeInBytes = 0;      // of each file, not their sum
    std::vector<DuplicateFile> files;  // two or more, ascending by path; hard links of one file appear once

    // (files − 1) × size: what removing all copies but one would free.
    std::uint64_t wastedBytes() const;

    friend bool operator==(const DuplicateGroup&, const DuplicateGroup&) = default;
};

}  // namespace novra

template <>
struct std::hash<novra::DuplicateFile> {
    std::size_t operator()(const novra::DuplicateFile& file) const noexcept;
};

template <>
struct std::hash<novra::DuplicateGroup> {
    std::size_t operator()(const novra::DuplicateGroup& group) const noexcept;
};
