#pragma once
// SHA-256 digests of file contents for the duplicate finder's workers. One digester per worker thread: it
// owns the read buffer and the hashing state and reuses both for every file.
//
// A file is opened without following a final link and without blocking, and is digested only while it is
// still the regular file the scan listed (same device, inode and size, and modification time when listed),
// so a FIFO or device swapped in under the same name is never read and a file replaced or modified since the
// listing gets no digest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/engines/duplicates/sha256_state.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/unique_fd.h"

namespace novra {

// Each byte as two lower-case hexadecimal digits: 64 characters.
std::string hexString(const Sha256Digest& digest);

// What the listing saw of a file.
struct ListedFile {
    fs::FileIdentity identity;
    std::uint64_t size = 0;
    // The modification time the listing saw; when known, a file modified since is not the listed one.
    std::optional<Date> modifiedAt{};
};

// A read-only descriptor of a listed file, open only while the file at the path is still that regular file
// (same device, inode and size, and the listed modification time when known); closed when the object goes
// away.
class OpenListedFile {
public:
    OpenListedFile(const std::string& path, const ListedFile& listed);
    // The file `name` (one component) of the open folder `folderFd`.
    OpenListedFile(int folderFd, const char* name, const ListedFile& listed);

    // -1 when the file could not be opened or is not the listed one.
    int fd() const { return fd_.get(); }
    // Whether the open file still has the listed size (it may have changed while it was read).
    bool keepsListedSize() const;

private:
    UniqueFd fd_;
    std::uint64_t listedSize_ = 0;
};

// Reads exactly `count` bytes at `offset` (retrying short reads); false on an error or an early end of file.
bool readFully(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset);
// readFully for the last `count` bytes of a file, which must end right after them: `buffer` has room for
// one byte more, which the read asks for, so that one read usually both fills it and finds the end. False
// also when the file goes on.
bool readToEnd(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset);

class FileDigester {
public:
    using Listed = ListedFile;
    // Called with the byte count of each successful read.
    using ReadReport = std::function<void(std::uint64_t bytes)>;

    // `chunkSize` is the largest single read (at least 1).
    explicit FileDigester(std::size_t chunkSize);
    FileDigester(const FileDigester&) = delete;
    FileDigester& operator=(const FileDigester&) = delete;

    // The digest of the first `limit` bytes followed by the last min(size − limit, limit) bytes; of the
    // first `size` bytes when size ≤ limit. A read that finds the end early ends that part early.
    // Nothing when the file cannot be opened or read, is not the listed file, or `stop` is requested
    // before a read.
    std::optional<Sha256Digest> partial(const std::string& path, const Listed& listed, std::uint64_t limit,
                                        std::stop_token stop, const ReadReport& report);

    // The digest of everything up to the end of the file; nothing in the same cases as `partial`.
    std::optional<Sha256Digest> full(const std::string& path, const Listed& listed, std::stop_token stop,
                                     const ReadReport& report);

    // One file of a pair digested together.
    struct Request {
        const std::string& path;
        const Listed& listed;
    };
    using DigestPair = std::pair<std::optional<Sha256Digest>, std::optional<Sha256Digest>>;
    // `partial` and `full` of two files at once, each digest as the call for its file alone gives it: the
    // files are read chunk by chunk in turn and their digests fed two at a time (SHA-256 of two streams
    // together costs little more than of one where the processor interleaves them). Nothing for either
    // when `stop` is requested before the last read.
    DigestPair partialPair(const Request& a, const Request& b, std::uint64_t limit, std::stop_token stop,
                           const ReadReport& report);
    DigestPair fullPair(const Request& a, const Request& b, std::stop_token stop, const ReadReport& report);

private:
    // A stretch of a file to digest: `count` bytes from `offset`, or everything from `offset` when `toEnd`.
    struct Span {
        std::uint64_t offset = 0;
        std::uint64_t count = 0;
        bool toEnd = false;
    };
    struct Stream;

    // The spans `partial` digests of a file of `size` bytes.
    static std::vector<Span> endSpans(std::uint64_t size, std::uint64_t limit);
    // Digests the spans of one file, or of two side by side when `second` is given.
    DigestPair digest(const Request& first, std::vector<Span> firstSpans, const Request* second,
                      std::vector<Span> secondSpans, bool sequential, const std::stop_token& stop,
                      const ReadReport& report);

    std::size_t chunkSize_;
    std::unique_ptr<std::uint8_t[]> buffers_[2];  // the second made when a pair is first digested
    Sha256State states_[2];
};

}  // namespace novra
