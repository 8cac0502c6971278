/*
 * Moves one whole message over a stream socket in either direction, waiting with poll and
 * transferring with non-blocking calls so that the deadline holds even on a blocking descriptor.
 * Both readers share one loop that appends chunks until the peer ends its side; they differ only
 * in whether the credentials of each chunk are checked. The end of the stream is the sole message
 * boundary, so a reader reports complete only after the writer has shut its side down.
 */
#include "shared/privileged/message_exchange.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace novra {
namespace {

// Waits until `fd` is ready for `events` or the deadline passes: 1 ready, 0 timed out, -1 error (errno).
int waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Rounding up keeps the last fraction of a millisecond usable: 0.3 ms left becomes a 1 ms
        // poll, where rounding down would give 0 and report a time-out early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd entry{fd, events, 0};
        // A deadline 90,000 ms away polls for 60,000 ms, then the loop recomputes the 30,000 ms
        // left; the cap also keeps the value within an int.
        const int timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) return 1;
        if (ready < 0 && errno != EINTR) return -1;
    }
}

// Receives one chunk into `buffer`; with `writer`, a chunk whose credentials are missing or name another
// process is refused (-1, errno EPERM).
ssize_t receiveChunk(int fd, char* buffer, std::size_t size, const MessageWriter* writer) {
    if (writer == nullptr) return ::recv(fd, buffer, size, MSG_DONTWAIT);
    iovec data{buffer, size};
    // There is room for one ucred, so a chunk that brings more control data than fits is marked
    // MSG_CTRUNC and refused below.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got <= 0) return got;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    bool fromWriter = false;
    if (header != nullptr && (message.msg_flags & MSG_CTRUNC) == 0 && header->cmsg_level == SOL_SOCKET &&
        header->cmsg_type == SCM_CREDENTIALS && header->cmsg_len == CMSG_LEN(sizeof(ucred))) {
        ucred credentials{};
        std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
        fromWriter = credentials.pid == writer->pid && credentials.uid == writer->uid &&
                     credentials.gid == writer->gid;
    }
    if (!fromWriter) {
        errno = EPERM;
        return -1;
    }
    return got;
}

ReadMessage readChunks(int fd, const MessageWriter* writer, std::size_t maxBytes,
                       std::chrono::steady_clock::time_point deadline) {
    ReadMessage message;
    char buffer[16 * 1024];
    for (;;) {
        const int ready = waitFor(fd, POLLIN, deadline);
        if (ready == 0) {
            message.status = ReadMessage::Status::timedOut;
            return message;
        }
        if (ready < 0) {
            message.error = errno;
            return message;
        }
        // Never ask for more than one byte past the cap, so a flood is noticed without being taken in.
        const std::size_t room = std::min(sizeof buffer, maxBytes + 1 - message.bytes.size());
        // At least one byte is requested, since the stored size never exceeds maxBytes here; a
        // zero-sized receive would return 0 and pass for the end of the stream.
        const ssize_t got = receiveChunk(fd, buffer, room, writer);
        if (got == 0) {
            message.status = ReadMessage::Status::complete;
            return message;
        }
        if (got < 0) {
            // Readiness may be gone by the time of the receive; looping goes back through waitFor,
            // which still enforces the deadline.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            message.error = errno;
            return message;
        }
        message.bytes.append(buffer, static_cast<std::size_t>(got));
        if (message.bytes.size() > maxBytes) {
            message.status = ReadMessage::Status::tooLarge;
            return message;
        }
    }
}

}  // namespace

ReadMessage readMessage(int fd, std::size_t maxBytes, std::chrono::steady_clock::time_point deadline) {
    return readChunks(fd, nullptr, maxBytes, deadline);
}

ReadMessage readMessageFrom(int fd, const MessageWriter& writer, std::size_t maxBytes,
                            std::chrono::steady_clock::time_point deadline) {
    return readChunks(fd, &writer, maxBytes, deadline);
}

int writeMessage(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
    while (!bytes.empty()) {
        const int ready = waitFor(fd, POLLOUT, deadline);
        if (ready == 0) return ETIMEDOUT;
        if (ready < 0) return errno;
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    // Empty bytes come straight here. Only the sending half is closed, so the peer sees the end of
    // the message while a reply can still arrive on fd.
    if (::shutdown(fd, SHUT_WR) != 0) return errno;
    return 0;
}

}  // namespace novra
