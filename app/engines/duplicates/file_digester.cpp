#include "app/engines/duplicates/file_digester.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace novra {

std::string hexString(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return text;
}

OpenListedFile::OpenListedFile(const std::string& path, const ListedFile& listed)
    : OpenListedFile(AT_FDCWD, path.c_str(), listed) {}

OpenListedFile::OpenListedFile(int folderFd, const char* name, const ListedFile& listed)
    : listedSize_(listed.size) {
    // No link is followed and opening never waits: a FIFO or device put in the file's place is refused by
    // the checks below without having blocked the worker.
    fd_.reset(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd_.valid()) return;
    struct stat st {};
    const bool same = ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) &&
                      static_cast<std::uint64_t>(st.st_dev) == listed.identity.device &&
                      static_cast<std::uint64_t>(st.st_ino) == listed.identity.inode &&
                      static_cast<std::uint64_t>(st.st_size) == listed.size;
    if (!same) fd_.reset();
}

bool OpenListedFile::keepsListedSize() const {
    struct stat st {};
    return fd_.valid() && ::fstat(fd_.get(), &st) == 0 &&
           static_cast<std::uint64_t>(st.st_size) == listedSize_;
}

bool readFully(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t got = ::pread(fd, buffer, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buffer += got;
        count -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

FileDigester::FileDigester(std::size_t chunkSize)
    : chunkSize_(std::max<std::size_t>(chunkSize, 1)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize_)) {}

std::optional<Sha256Digest> FileDigester::partial(const std::string& path, const Listed& listed,
                                                  std::uint64_t limit, std::stop_token stop,
                                                  const ReadReport& report) {
    OpenListedFile file(path, listed);
    if (file.fd() < 0 || !state_.reset()) return std::nullopt;
    const std::uint64_t size = listed.size;
    if (limit < size) {
        const std::uint64_t tail = std::min(size - limit, limit);
        if (!feed(file.fd(), 0, limit, false, stop, report)) return std::nullopt;
        if (!feed(file.fd(), size - tail, tail, false, stop, report)) return std::nullopt;
    } else if (!feed(file.fd(), 0, size, false, stop, report)) {
        return std::nullopt;
    }
    return state_.finish();
}

std::optional<Sha256Digest> FileDigester::full(const std::string& path, const Listed& listed,
                                               std::stop_token stop, const ReadReport& report) {
    OpenListedFile file(path, listed);
    if (file.fd() < 0 || !state_.reset()) return std::nullopt;
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!feed(file.fd(), 0, 0, true, stop, report)) return std::nullopt;
    return state_.finish();
}

// Reads `count` bytes from `offset` (or everything from `offset` when `toEnd`) into the digest.
bool FileDigester::feed(int fd, std::uint64_t offset, std::uint64_t count, bool toEnd,
                        const std::stop_token& stop, const ReadReport& report) {
    while (toEnd || count > 0) {
        if (stop.stop_requested()) return false;
        const std::size_t wanted =
            toEnd ? chunkSize_ : static_cast<std::size_t>(std::min<std::uint64_t>(count, chunkSize_));
        const ssize_t got = ::pread(fd, buffer_.get(), wanted, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        if (!state_.update(buffer_.get(), static_cast<std::size_t>(got))) return false;
        const auto read = static_cast<std::uint64_t>(got);
        if (report) report(read);
        offset += read;
        if (!toEnd) count -= read;
    }
    return true;
}

}  // namespace novra
