/*
 * Reads a regular file into a string, up to a byte limit, and reports failure through an error
 * code and an empty optional. The size from fstat serves for an early refusal and a first
 * reservation, while the read loop enforces the limit on the bytes that really arrive. The shorter
 * overloads pass on to the full one.
 */
#include "platform/fs/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/fs/unique_fd.h"

namespace novra::fs {

namespace {

// The most set aside before the first read: a file's claimed size is outside input (a sparse file says
// terabytes), so beyond this the content grows as it is really read.
constexpr std::size_t kLargestReservation = 1024 * 1024;

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, std::error_code& error,
                                         std::size_t maxBytes) {
    error.clear();
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, so the type check below
    // gets its turn.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the type and size belong to the file that is
    // read.
    if (::fstat(fd.get(), &status) != 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    const auto claimed = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
    if (claimed > maxBytes) {
        error = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
    }
    try {
        std::string content;
        content.reserve(std::min(claimed, kLargestReservation));
        char buffer[64 * 1024];
        for (;;) {
            // One byte past the cap tells a file that grew beyond it from one that ends there.
            const std::size_t left = maxBytes - content.size();
            // With 10 bytes left it asks for 11, and a count of 11 means too large. Adding one
            // only below the buffer size also avoids overflow when the cap is the largest size_t.
            const std::size_t room = left < sizeof buffer ? left + 1 : sizeof buffer;
            const ssize_t count = ::read(fd.get(), buffer, room);
            // A signal interrupted the read before data came, so it is tried again.
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                error = std::error_code(errno, std::generic_category());
                return std::nullopt;
            }
            if (count == 0) break;
            if (static_cast<std::size_t>(count) > left) {
                error = std::make_error_code(std::errc::file_too_large);
                return std::nullopt;
            }
            content.append(buffer, static_cast<std::size_t>(count));
        }
        return content;
    } catch (const std::bad_alloc&) {
        error = std::make_error_code(std::errc::not_enough_memory);
    } catch (const std::length_error&) {
        error = std::make_error_code(std::errc::not_enough_memory);
    }
    return std::nullopt;
}

// The largest size_t as cap means no practical limit.
std::optional<std::string> readWholeFile(const std::string& path, std::error_code& error) {
    return readWholeFile(path, error, std::numeric_limits<std::size_t>::max());
}

// Drops the reason for a failure; an empty file still gives an empty string, not nullopt.
std::optional<std::string> readWholeFile(const std::string& path) {
    std::error_code error;
    return readWholeFile(path, error);
}

}  // namespace novra::fs
