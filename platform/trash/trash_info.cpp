/*
 * Finds where a trashed item came from by reading the .trashinfo file that belongs to it.
 * readTrashItemOriginalPath works out the Trash, the info file and the volume's top folder from
 * the item's path alone, then hands the text to trashInfoOriginalPath, which parses it without
 * touching the file system. Input that fails a check gives an absent result, not an error code.
 */
#include "platform/trash/trash_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"
#include "platform/text/percent_decoding.h"

namespace novra {

namespace {

constexpr std::size_t kMostInfoBytes = 64 * 1024;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // A "\r" is dropped from the end alone, where a file with CRLF line ends leaves it.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> trashInfoOriginalPath(std::string_view text, std::string_view topDirectory) {
    bool inGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            // Another group's header ends this one, so a Path= below it does not count.
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != "Path") continue;
        std::optional<std::string> path = percentDecoded(trimmed(line.substr(equals + 1)));
        // Checked after decoding, so "%00" and "%0A" are caught too; the length 3 keeps the
        // leading NUL in the set. The first Path= line decides: a bad one is not skipped in favour
        // of a later one.
        if (!path || path->empty() || path->find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos)
            return std::nullopt;
        if (path->front() == '/') return path;
        if (topDirectory.empty() || topDirectory.front() != '/') return std::nullopt;
        return fs::appendingPathComponent(topDirectory, *path);
    }
    return std::nullopt;
}

std::optional<std::string> readTrashItemOriginalPath(std::string_view itemPath) {
    const std::string name = fs::lastPathComponent(itemPath);
    const std::string files = fs::deletingLastPathComponent(itemPath);
    if (name.empty() || name == "." || name == ".." || fs::lastPathComponent(files) != "files")
        return std::nullopt;
    const std::string trash = fs::deletingLastPathComponent(files);
    // Only a Trash folder: the home one ("…/Trash") or a volume's (".Trash-<uid>", ".Trash/<uid>").
    const std::string trashName = fs::lastPathComponent(trash);
    const std::string above = fs::deletingLastPathComponent(trash);
    const bool volumeTrash = trashName.starts_with(".Trash-") || fs::lastPathComponent(above) == ".Trash";
    if (trashName != "Trash" && !volumeTrash) return std::nullopt;
    const std::string info = trash + "/info/" + name + ".trashinfo";

    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; fstat then
    // checks the very file that was opened.
    const UniqueFd fd(::open(info.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::string text;
    char buffer[4096];
    // Reads past the limit by at most one buffer, enough to tell a file of exactly 65536 bytes,
    // which is accepted, from a longer one.
    while (text.size() <= kMostInfoBytes) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (text.size() > kMostInfoBytes) return std::nullopt;

    // A volume's Trash names paths below the volume's top folder.
    std::string top;
    // "/media/usb/.Trash-1000" gives "/media/usb", and so does "/media/usb/.Trash/1000", which is
    // one level deeper. For the home Trash the top stays empty, so a relative path is refused.
    if (trashName.starts_with(".Trash-"))
        top = above;
    else if (volumeTrash)
        top = fs::deletingLastPathComponent(above);
    return trashInfoOriginalPath(text, top);
}

}  // namespace novra
