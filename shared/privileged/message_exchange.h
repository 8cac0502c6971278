#pragma once
// Reading and writing the one message each side sends on a connection to the privileged helper: the
// sender writes it and shuts its side down; the reader takes everything up to the end of the stream. Both
// directions are capped in size and bounded by a deadline, so a silent or flooding peer cannot hold
// either side.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace novra {

struct ReadMessage {
    enum class Status { complete, tooLarge, timedOut, failed };
    Status status = Status::failed;
    std::string bytes;  // what was read; the whole message only when complete
    int error = 0;      // errno when failed
};

// Reads from `fd` until the peer ends its side. Stops as tooLarge as soon as more than `maxBytes` arrived,
// and as timedOut when the stream has not ended by `deadline`. `fd` may be blocking or not.
ReadMessage readMessage(int fd, std::size_t maxBytes, std::chrono::steady_clock::time_point deadline);

// The process that must have written every byte of a message, as the kernel names the writer of each
// chunk a socket with SO_PASSCRED receives.
struct MessageWriter {
    pid_t pid = -1;
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
};

// readMessage for a socket with SO_PASSCRED set, where every chunk must come from `writer`: a chunk that
// another process wrote (one the socket was handed to, or that inherited it) ends the reading as failed
// with EPERM, before the message is complete.
ReadMessage readMessageFrom(int fd, const MessageWriter& writer, std::size_t maxBytes,
                            std::chrono::steady_clock::time_point deadline);

// Writes all of `bytes` to `fd` by `deadline`, then shuts the writing side down. Never raises SIGPIPE.
// Returns 0, or the errno that stopped it (ETIMEDOUT when the deadline passed).
int writeMessage(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline);

}  // namespace novra
