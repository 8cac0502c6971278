#include "shared/privileged/message_exchange.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace novra {
namespace {

// Waits until `fd` is ready for `events` or the deadline passes: 1 ready, 0 timed out, -1 error (errno).
int waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd entry{fd, events, 0};
        const int timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) return 1;
        if (ready < 0 && errno != EINTR) return -1;
    }
}

}  // namespace

ReadMessage readMessage(int fd, std::size_t maxBytes, std::chrono::steady_clock::time_point deadline) {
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
        const ssize_t got = ::recv(fd, buffer, room, MSG_DONTWAIT);
        if (got == 0) {
            message.status = ReadMessage::Status::complete;
            return message;
        }
        if (got < 0) {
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
    if (::shutdown(fd, SHUT_WR) != 0) return errno;
    return 0;
}

}  // namespace novra
