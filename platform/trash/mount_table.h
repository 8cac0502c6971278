#pragma once
// The mount points of this process, read from /proc/self/mountinfo, the volume a path lies on, and the
// mount an entry lies on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

inline constexpr const char* kSelfMountInfoPath = "/proc/self/mountinfo";

// The mount points named in mountinfo text, in the order of its lines, with the kernel's octal escapes
// ("\040" for a space) decoded. Lines that do not have the mountinfo shape are skipped.
std::vector<std::string> parseMountPoints(std::string_view mountInfo);

// The mount points of the mountinfo file at `mountInfoPath`; none when it cannot be read.
std::vector<std::string> readMountPoints(const std::string& mountInfoPath = kSelfMountInfoPath);

// The longest mount point that is `absolutePath` or one of its ancestors; "/" when none is.
// The path should have its symbolic links resolved.
std::string mountPointContaining(std::string_view absolutePath, const std::vector<std::string>& mountPoints);

// The id of the mount the open file `fd` lies on. Two folders share it exactly when no mount point stands
// between them: a bind mount of a folder of the same file system has an id of its own, where the device
// number stays the same. Nothing when it cannot be told.
std::optional<std::uint64_t> mountIdOf(int fd);

// The same for the entry `name` of the open folder `dirFd` (AT_FDCWD: a path), a final symbolic link
// described, not followed, and no automount triggered.
std::optional<std::uint64_t> mountIdAt(int dirFd, const char* name);

}  // namespace novra
