/*
 * Turns the block counts of statvfs into byte counts, with both fields absent when the call fails.
 */
#include "platform/sysinfo/volume_space.h"

#include <sys/statvfs.h>

#include <limits>

namespace novra {

namespace {

std::int64_t bytesOfBlocks(std::uint64_t blocks, std::uint64_t blockSize) {
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Dividing first finds an overflow before the product can wrap; such a size is held at the
    // largest int64 value.
    if (blockSize != 0 && blocks > kLargest / blockSize) return static_cast<std::int64_t>(kLargest);
    return static_cast<std::int64_t>(blocks * blockSize);
}

}  // namespace

DiskSnapshot readVolumeSpace(const std::string& path) {
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0) return {};
    // The counts are in units of f_frsize; f_bsize serves only when that is 0.
    const std::uint64_t blockSize = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
    return DiskSnapshot{
        .totalBytes = bytesOfBlocks(volume.f_blocks, blockSize),
        .freeBytes = bytesOfBlocks(volume.f_bavail, blockSize),
    };
}

}  // namespace novra
