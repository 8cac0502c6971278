/*
 * Opens listed files and turns chosen stretches of them into SHA-256 digests, one file at a time
 * or two in step. The public calls translate their request into spans and hand them to digest,
 * which wraps each file in a Stream, alternates between reading a chunk and hashing it, and
 * finishes the state once no stream has bytes left. The read buffers and hashing states belong to
 * the digester and are reused from call to call, so one digester can run only one call at a time.
 */
#include "app/engines/duplicates/file_digester.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

namespace novra {

namespace {

// The cast drops whatever is finer than Date's own tick. The constructor below compares for exact
// equality, so a listed time matches only if it was converted with the same rounding.
Date modificationOf(const struct stat& st) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                           std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

}  // namespace

std::string hexString(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // The high half of the byte comes first, the order sha256sum prints: 0xAF gives 10 and 15,
        // hence "af".
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return text;
}

// AT_FDCWD makes a relative path start at the working directory; an absolute path ignores it.
OpenListedFile::OpenListedFile(const std::string& path, const ListedFile& listed)
    : OpenListedFile(AT_FDCWD, path.c_str(), listed) {}

OpenListedFile::OpenListedFile(int folderFd, const char* name, const ListedFile& listed)
    : listedSize_(listed.size) {
    // No link is followed and opening never waits: a FIFO or device put in the file's place is refused by
    // the checks below without having blocked the worker.
    fd_.reset(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd_.valid()) return;
    struct stat st {};
    // The checks ask the open descriptor, not the path, so what is checked is what will be read
    // even if the name is given to another file afterwards. Without a listed time, the time is not
    // compared.
    const bool same = ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) &&
                      static_cast<std::uint64_t>(st.st_dev) == listed.identity.device &&
                      static_cast<std::uint64_t>(st.st_ino) == listed.identity.inode &&
                      static_cast<std::uint64_t>(st.st_size) == listed.size &&
                      (!listed.modifiedAt || modificationOf(st) == *listed.modifiedAt);
    // Closing here makes a negative fd() the one signal for both a failed open and a file that is
    // not the listed one.
    if (!same) fd_.reset();
}

// Asks the descriptor again, so it sees growth or truncation since the opening, but not a rewrite
// that kept the size. False too when nothing is open.
bool OpenListedFile::keepsListedSize() const {
    struct stat st {};
    return fd_.valid() && ::fstat(fd_.get(), &st) == 0 &&
           static_cast<std::uint64_t>(st.st_size) == listedSize_;
}

bool readFully(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        // pread takes its own offset and leaves the descriptor's position alone. After a short
        // read the rest is asked for: 1000 of 4096 bytes at 0 leads to a request for 3096 at 1000.
        const ssize_t got = ::pread(fd, buffer, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // A 0 here means the file ended with bytes still owed, since the loop runs only while
        // count is above 0; a count of 0 succeeds without a read.
        if (got <= 0) return false;
        buffer += got;
        count -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool readToEnd(int fd, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    std::size_t got = 0;
    for (;;) {
        // With count 4000 at offset 1000, a file of 5000 bytes fills 4000 of the 4001 asked for
        // and succeeds. One of 5001 fills all 4001 and fails; one of 4999 gives 3999, then 0, and
        // fails.
        const ssize_t n = ::pread(fd, buffer + got, count + 1 - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return got == count;
        got += static_cast<std::size_t>(n);
        if (got > count) return false;
        // A regular file gives fewer bytes than asked for only where it ends.
        if (got == count) return true;
    }
}

FileDigester::FileDigester(std::size_t chunkSize)
    : chunkSize_(std::max<std::size_t>(chunkSize, 1)),
      buffers_{std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize_), nullptr} {}

// One file being digested: its open descriptor, the spans left to read and how far the current one has come.
struct FileDigester::Stream {
    Stream(const Request& request, std::vector<Span> spansToRead, Sha256State& digestState,
           std::uint8_t* readBuffer)
        : file(request.path, request.listed),
          spans(std::move(spansToRead)),
          state(digestState),
          buffer(readBuffer),
          ok(file.fd() >= 0 && state.reset()) {
        if (!spans.empty()) {
            offset = spans.front().offset;
            left = spans.front().count;
        }
    }

    // Reads the next chunk of at most `chunkSize` bytes into `buffer`: its length, or 0 once every span is
    // read or the stream failed (`ok` tells which). A read that finds the end early ends that span early.
    std::size_t read(std::size_t chunkSize, const ReadReport& report) {
        while (ok && span < spans.size()) {
            const bool toEnd = spans[span].toEnd;
            const std::size_t wanted =
                toEnd ? chunkSize : static_cast<std::size_t>(std::min<std::uint64_t>(left, chunkSize));
            // The span's count is used up, or was 0 from the start, as for an empty file.
            if (wanted == 0) {
                nextSpan();
                continue;
            }
            const ssize_t got = ::pread(file.fd(), buffer, wanted, static_cast<off_t>(offset));
            if (got < 0) {
                if (errno == EINTR) continue;
                ok = false;
                return 0;
            }
            // For a span that runs to the end this is the normal finish; for a counted one the
            // file was shorter than expected, which is not treated as an error.
            if (got == 0) {
                nextSpan();
                continue;
            }
            const auto length = static_cast<std::size_t>(got);
            offset += length;
            if (!toEnd) left -= length;
            // Reported before the bytes are hashed, and only for reads that returned data.
            if (report) report(length);
            return length;
        }
        return 0;
    }

    std::optional<Sha256Digest> result() { return ok ? state.finish() : std::nullopt; }

    OpenListedFile file;
    std::vector<Span> spans;
    Sha256State& state;
    std::uint8_t* buffer;
    // Once false, it stays false for this stream: no more reads, and no digest. digest clears it
    // as well when hashing fails.
    bool ok;
    std::size_t span = 0;
    std::uint64_t offset = 0;
    // Bytes still owed by the current counted span; not consulted for one that runs to the end.
    std::uint64_t left = 0;

private:
    void nextSpan() {
        if (++span < spans.size()) {
            offset = spans[span].offset;
            left = spans[span].count;
        }
    }
};

std::vector<FileDigester::Span> FileDigester::endSpans(std::uint64_t size, std::uint64_t limit) {
    if (limit >= size) return {{0, size, false}};
    // The tail is cut so that it never overlaps the head and no byte is digested twice. With a
    // limit of 2500, a size of 3000 gives 0–2500 and 2500–3000, while 7300 gives 0–2500 and
    // 4800–7300.
    const std::uint64_t tail = std::min(size - limit, limit);
    return {{0, limit, false}, {size - tail, tail, false}};
}

std::optional<Sha256Digest> FileDigester::partial(const std::string& path, const Listed& listed,
                                                  std::uint64_t limit, std::stop_token stop,
                                                  const ReadReport& report) {
    return digest({path, listed}, endSpans(listed.size, limit), nullptr, {}, false, stop, report).first;
}

std::optional<Sha256Digest> FileDigester::full(const std::string& path, const Listed& listed,
                                               std::stop_token stop, const ReadReport& report) {
    // The span ignores the listed size and runs to wherever the file ends when the reading gets
    // there.
    return digest({path, listed}, {{0, 0, true}}, nullptr, {}, true, stop, report).first;
}

FileDigester::DigestPair FileDigester::partialPair(const Request& a, const Request& b, std::uint64_t limit,
                                                   std::stop_token stop, const ReadReport& report) {
    // Each file gets spans from its own size, so the two may differ in number and length.
    return digest(a, endSpans(a.listed.size, limit), &b, endSpans(b.listed.size, limit), false, stop, report);
}

FileDigester::DigestPair FileDigester::fullPair(const Request& a, const Request& b, std::stop_token stop,
                                                const ReadReport& report) {
    return digest(a, {{0, 0, true}}, &b, {{0, 0, true}}, true, stop, report);
}

FileDigester::DigestPair FileDigester::digest(const Request& first, std::vector<Span> firstSpans,
                                              const Request* second, std::vector<Span> secondSpans,
                                              bool sequential, const std::stop_token& stop,
                                              const ReadReport& report) {
    Stream a(first, std::move(firstSpans), states_[0], buffers_[0].get());
    std::optional<Stream> b;
    if (second) {
        if (!buffers_[1]) buffers_[1] = std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize_);
        b.emplace(*second, std::move(secondSpans), states_[1], buffers_[1].get());
    }
    // A pair is read in quarter chunks, so that both chunks of a step are still in the processor's cache
    // when they are digested.
    const std::size_t chunk = second ? std::max<std::size_t>(chunkSize_ / 4, 1) : chunkSize_;
    if (sequential) {
        // Only a hint to the kernel, so its result is ignored. Partial digests go without it
        // because they may jump over the middle of the file.
        if (a.ok) ::posix_fadvise(a.file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
        if (b && b->ok) ::posix_fadvise(b->file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    for (;;) {
        // Checked before each round of reads; a stop drops the work done so far for both files.
        if (stop.stop_requested()) return {};
        // A stream that is finished or has failed keeps returning 0, so the other can go on alone
        // through the single updates below.
        const std::size_t readA = a.read(chunk, report);
        const std::size_t readB = b ? b->read(chunk, report) : 0;
        if (readA > 0 && readB > 0) {
            // One result covers both states, so a failure cannot be pinned on either file and both
            // lose their digest.
            if (!Sha256State::updatePair(a.state, a.buffer, readA, b->state, b->buffer, readB))
                a.ok = b->ok = false;
        } else if (readA > 0) {
            a.ok = a.state.update(a.buffer, readA);
        } else if (readB > 0) {
            b->ok = b->state.update(b->buffer, readB);
        } else {
            break;
        }
    }
    return {a.result(), b ? b->result() : std::nullopt};
}

}  // namespace novra
