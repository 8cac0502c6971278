#pragma once
// The size and the free space of the volume that holds a path (statvfs).

#include <cstdint>
#include <optional>
#include <string>

namespace novra {

struct DiskSnapshot {
    std::optional<std::int64_t> totalBytes = std::nullopt;
    // What an ordinary user may still write: the blocks kept back for the superuser do not count.
    std::optional<std::int64_t> freeBytes = std::nullopt;

    friend bool operator==(const DiskSnapshot&, const DiskSnapshot&) = default;
};

// Both fields absent when the volume of `path` cannot be queried (for example when `path` is missing).
DiskSnapshot readVolumeSpace(const std::string& path);

}  // namespace novra
