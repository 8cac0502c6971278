/*
 * Makes files, folders and links with plain POSIX calls and turns a refusal by the file system
 * into an exception. The builder methods share one path: create the parents, join the relative
 * name to the root, make the entry, return its absolute path. Regular files pass through
 * createFile, which insists on a new name, then get their bytes or length and a checked close.
 * Requested times come last, because a write would move the modification time again. The free
 * functions at the end take a path as given and need no builder.
 */
#include "tests/support/fixture_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace novra::test {

namespace {

// The message ends with the text of the current errno, so call this before anything else can
// overwrite it.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " +
                             std::error_code(errno, std::generic_category()).message());
}

timespec toTimespec(Date date) {
    auto sinceEpoch = date.time_since_epoch();
    // Rounds down, not towards zero: a quarter second before the epoch becomes -1 s and
    // 750,000,000 ns, which keeps the nanoseconds in the 0 to 999,999,999 that the system accepts.
    auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

// Opens a new file (replacing none) with exactly `mode`.
int createFile(const std::string& path, mode_t mode) {
    // O_EXCL makes a name used twice in one tree an error instead of a silent overwrite. The
    // descriptor stays writable after the chmod below, so even mode 0000 can be filled.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) fail("cannot create", path);
    if (fchmod(fd, mode) != 0) {
        ::close(fd);
        fail("cannot chmod", path);
    }
    return fd;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        // A signal may interrupt the call before a byte is written; the same range is then tried
        // again. A short write just moves the start forward.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot write", path);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Some file systems report a failed write only at close, so the result counts.
void closeChecked(int fd, const std::string& path) {
    if (::close(fd) != 0) fail("cannot close", path);
}

}  // namespace

FixtureTree::FixtureTree(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

void FixtureTree::makeParents(const std::string& relative) const {
    // For "a/b/c" this makes "a", then "a/b"; the last part is left to the caller.
    for (auto slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
        std::string parent = path(relative.substr(0, slash));
        if (::mkdir(parent.c_str(), 0755) == 0) {
            // Only a folder made just now gets its mode set, since the umask may have narrowed it.
            // One that already existed keeps its own, such as 0700 from an earlier folder() call.
            setPermissions(parent, 0755);
        } else if (errno != EEXIST) {
            fail("cannot create", parent);
        }
    }
}

std::string FixtureTree::file(const std::string& relative, const FileOptions& options) const {
    // An empty pattern would divide by zero below.
    if (options.pattern.empty()) throw std::invalid_argument("FileOptions.pattern must not be empty");
    // Times are applied only when `modified` is present, so a lone `accessed` would be ignored
    // silently.
    if (options.accessed && !options.modified)
        throw std::invalid_argument("FileOptions.accessed needs FileOptions.modified");
    makeParents(relative);
    std::string target = path(relative);
    int fd = createFile(target, options.mode);
    // Whole repetitions only, so every chunk continues the pattern where the last one stopped: up to 64 KiB,
    // and no more than the file needs (most fixture files are small).
    const std::uint64_t chunkBytes = std::min<std::uint64_t>(options.size, 65536);
    // For 70001 bytes of "abc", 65536 / 3 gives 21845 repetitions, a chunk of 65535 bytes; the
    // loop below writes that and then 4466 more. The minimum of one covers a size of zero and a
    // pattern longer than the file.
    const std::size_t repetitions = std::max<std::size_t>(1, chunkBytes / options.pattern.size());
    std::string chunk;
    chunk.reserve(repetitions * options.pattern.size());
    for (std::size_t i = 0; i < repetitions; ++i) chunk += options.pattern;
    for (std::uint64_t left = options.size; left > 0;) {
        auto size = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        writeAll(fd, chunk.data(), size, target);
        left -= size;
    }
    closeChecked(fd, target);
    if (options.modified) setTimes(target, *options.modified, options.accessed);
    return target;
}

std::string FixtureTree::fileWithContent(const std::string& relative, std::string_view content,
                                         mode_t mode) const {
    makeParents(relative);
    std::string target = path(relative);
    int fd = createFile(target, mode);
    writeAll(fd, content.data(), content.size(), target);
    closeChecked(fd, target);
    return target;
}

std::string FixtureTree::folder(const std::string& relative, mode_t mode) const {
    makeParents(relative);
    std::string target = path(relative);
    // An existing folder is accepted and, unlike a parent, has its mode changed to the requested
    // one.
    if (::mkdir(target.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create", target);
    setPermissions(target, mode);
    return target;
}

std::string FixtureTree::symlink(const std::string& relative, const std::string& target) const {
    makeParents(relative);
    std::string link = path(relative);
    if (::symlink(target.c_str(), link.c_str()) != 0) fail("cannot create the link", link);
    return link;
}

std::string FixtureTree::hardLink(const std::string& relative, const std::string& existingRelative) const {
    makeParents(relative);
    std::string link = path(relative);
    // Both names are resolved against the root, whereas a symbolic link's target is stored
    // untouched.
    if (::link(path(existingRelative).c_str(), link.c_str()) != 0) fail("cannot create the hard link", link);
    return link;
}

std::string FixtureTree::sparseFile(const std::string& relative, std::uint64_t apparentSize) const {
    makeParents(relative);
    std::string target = path(relative);
    int fd = createFile(target, 0644);
    // Extending an empty file leaves a hole that reads as zeros.
    if (ftruncate(fd, static_cast<off_t>(apparentSize)) != 0) {
        ::close(fd);
        fail("cannot extend", target);
    }
    closeChecked(fd, target);
    return target;
}

void setTimes(const std::string& path, Date modified, std::optional<Date> accessed) {
    timespec times[2];
    // UTIME_OMIT tells the system to leave the access time as it is.
    times[0] = accessed ? toTimespec(*accessed) : timespec{0, UTIME_OMIT};
    times[1] = toTimespec(modified);
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        fail("cannot set the times of", path);
}

void setPermissions(const std::string& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0) fail("cannot chmod", path);
}

std::string readFileContent(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open", path);
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The close may change errno, so the reason for the failed read is kept for the
            // message.
            int error = errno;
            ::close(fd);
            errno = error;
            fail("cannot read", path);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

void writeFile(const std::string& path, std::string_view content) {
    std::error_code error;
    // The error is dropped on purpose: if the folder is not there, opening the file fails and the
    // check at the end throws.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a late write failure shows in the stream's state before it is
    // checked.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace novra::test
