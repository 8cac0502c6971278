/*
 * Answers two questions about mounts: which mount point a path lies below, and which mount an open
 * file or a folder entry lies on. The first is settled by text alone: mountinfo is parsed into a
 * list, and the longest mount point containing the path wins. The second asks the kernel through
 * statx and falls back to the descriptor's entry in /proc. A failed lookup gives an empty list or
 * an absent value, so callers must handle both.
 */
#include "platform/trash/mount_table.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/whole_file.h"

namespace novra {

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

std::string decodeOctalEscapes(std::string_view field) {
    std::string decoded;
    decoded.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is kept as it is. For "\040" the digits
        // give 0 << 6 | 4 << 3 | 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            decoded += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                         (field[i + 3] - '0'));
            i += 3;
        } else {
            decoded += field[i];
        }
    }
    return decoded;
}

std::optional<std::uint64_t> statxMountId(int dirFd, const char* name, int flags) {
    struct statx info {};
    // The call can succeed without filling in the mount id, so the returned mask is checked before
    // the field is used.
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &info) != 0 ||
        !(info.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return info.stx_mnt_id;
}

// Where statx gives no mount id (a kernel before 5.8, a filtered system call), the descriptor's entry in
// /proc names it.
std::optional<std::uint64_t> fdInfoMountId(int fd) {
    const std::optional<std::string> text = fs::readWholeFile("/proc/self/fdinfo/" + std::to_string(fd));
    if (!text) return std::nullopt;
    constexpr std::string_view kKey = "mnt_id:";
    std::size_t at = text->find(kKey);
    // The key counts only at the start of a line, not inside another field's name.
    if (at == std::string::npos || (at > 0 && (*text)[at - 1] != '\n')) return std::nullopt;
    const char* digits = text->c_str() + at + kKey.size();
    char* end = nullptr;
    const unsigned long long id = std::strtoull(digits, &end, 10);
    // strtoull skips the blank space after the colon; when no digit follows, it leaves end at the
    // start.
    if (end == digits) return std::nullopt;
    return id;
}

}  // namespace

std::vector<std::string> parseMountPoints(std::string_view mountInfo) {
    std::vector<std::string> mountPoints;
    std::size_t lineStart = 0;
    while (lineStart < mountInfo.size()) {
        std::size_t lineEnd = mountInfo.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = mountInfo.size();
        std::string_view line = mountInfo.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        // Fields: id, parent id, major:minor, root, mount point, options, ..., "-", type, source, options.
        std::vector<std::string_view> fields;
        std::size_t pos = 0;
        // The mount point is the fifth field, so the rest of the line need not be split. In "36 35
        // 98:0 / /mnt/a\040b rw" it is fields[4], decoded to "/mnt/a b".
        while (pos < line.size() && fields.size() < 5) {
            std::size_t end = line.find(' ', pos);
            if (end == std::string_view::npos) end = line.size();
            if (end > pos) fields.push_back(line.substr(pos, end - pos));
            pos = end + 1;
        }
        // The colon of major:minor in the third field serves as the test that this is a mountinfo
        // line.
        if (fields.size() < 5 || fields[2].find(':') == std::string_view::npos) continue;
        // Decoding comes after the split, since a decoded space would otherwise end the field
        // early.
        std::string mountPoint = decodeOctalEscapes(fields[4]);
        if (mountPoint.empty() || mountPoint.front() != '/') continue;
        mountPoints.push_back(std::move(mountPoint));
    }
    return mountPoints;
}

std::vector<std::string> readMountPoints(const std::string& mountInfoPath) {
    const std::optional<std::string> text = fs::readWholeFile(mountInfoPath);
    return text ? parseMountPoints(*text) : std::vector<std::string>{};
}

std::string mountPointContaining(std::string_view absolutePath, const std::vector<std::string>& mountPoints) {
    std::string best = "/";
    for (const auto& mountPoint : mountPoints) {
        // For "/home/user/x" with "/home" and "/home/user" mounted, the longer one wins in either
        // order of the list.
        if (mountPoint.size() > best.size() && fs::isSameOrDescendant(absolutePath, mountPoint))
            best = mountPoint;
    }
    return best;
}

std::optional<std::uint64_t> mountIdOf(int fd) {
    // With AT_EMPTY_PATH the empty name makes statx describe the descriptor itself.
    if (std::optional<std::uint64_t> id = statxMountId(fd, "", AT_EMPTY_PATH)) return id;
    return fdInfoMountId(fd);
}

std::optional<std::uint64_t> mountIdAt(int dirFd, const char* name) {
    if (std::optional<std::uint64_t> id = statxMountId(dirFd, name, 0)) return id;
    // O_PATH opens the entry without needing read permission on it, and with O_NOFOLLOW a symbolic
    // link is itself opened. The descriptor must stay open while its /proc entry is read.
    const UniqueFd entry(::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return entry.valid() ? fdInfoMountId(entry.get()) : std::nullopt;
}

}  // namespace novra
