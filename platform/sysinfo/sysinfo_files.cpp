/*
 * Reads small kernel files and takes their text apart. The file readers open a descriptor, read
 * from it and give an absent value on failure. The parsers work on string views: nextLine and
 * takeUnsigned move the caller's view past what they took, so repeated calls walk through a text
 * without copying it. Those views stay valid only as long as the buffer behind them.
 */
#include "platform/sysinfo/sysinfo_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/fs/unique_fd.h"

namespace novra::sysinfo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (isBlank(text.front()) || text.front() == '\n')) text.remove_prefix(1);
    // A carriage return is dropped only at the back, where a "\r\n" line end leaves it.
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Reads `fd` until its end or `capacity` bytes; -1 on a read error.
long readAll(int fd, char* buffer, std::size_t capacity) {
    std::size_t total = 0;
    // One read may return less than asked before the end of the file, so only a read of 0 bytes
    // ends the loop early.
    while (total < capacity) {
        const ssize_t got = ::read(fd, buffer + total, capacity - total);
        if (got < 0) {
            // A signal interrupted the read before any byte arrived, so it is simply repeated.
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<long>(total);
}

}  // namespace

std::string underRoot(std::string_view root, std::string_view relative) {
    std::string path(root);
    // An empty root gets its slash here too, so "" and "proc/stat" give "/proc/stat".
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(relative);
    return path;
}

std::optional<std::string> readTextFile(const std::string& path, std::size_t limit) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    std::string content;
    std::size_t chunk = 4096;
    while (content.size() < limit) {
        const std::size_t before = content.size();
        const std::size_t want = std::min(chunk, limit - before);
        content.resize(before + want);
        const long got = readAll(fd.get(), content.data() + before, want);
        if (got < 0) return std::nullopt;
        content.resize(before + static_cast<std::size_t>(got));
        // readAll stops short only at the end of the file. For 5000 bytes, the first round fills
        // 4096, the second asks for 8192 and gets 904, and the loop ends.
        if (static_cast<std::size_t>(got) < want) break;
        chunk *= 2;
    }
    return content;
}

std::optional<std::string> readFirstLine(const std::string& path) {
    // Only the first 512 bytes are looked at; a longer line comes back cut.
    char buffer[512];
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    const long got = readAll(fd.get(), buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    std::string_view text(buffer, static_cast<std::size_t>(got));
    std::string_view line;
    // An empty file gives an empty string, which callers can tell from a file that could not be
    // read.
    if (!nextLine(text, line)) return std::string();
    return std::string(trimmed(line));
}

std::optional<std::size_t> readFileAt(int dirFd, const char* relative, char* buffer, std::size_t capacity) {
    const UniqueFd fd(::openat(dirFd, relative, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    ssize_t got;
    do {
        got = ::read(fd.get(), buffer, capacity);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::nullopt;
    return static_cast<std::size_t>(got);
}

std::optional<std::uint64_t> takeUnsigned(std::string_view& text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    std::uint64_t value = 0;
    // For an unsigned type from_chars accepts no sign, so "-5" gives nothing. From "  42 7" it
    // takes 42 and leaves " 7".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must reach the end of the text: "-12" passes, "12 kB" does not.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

bool nextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    const std::size_t end = text.find('\n');
    // A last line without a line feed still counts, while "a\n" gives "a" and no empty line after
    // it.
    if (end == std::string_view::npos) {
        line = text;
        text = {};
    } else {
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    return true;
}

}  // namespace novra::sysinfo
