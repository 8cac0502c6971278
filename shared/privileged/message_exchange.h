#pragma once
// Reading and writing the one message each side sends on a connection to the privileged helper: the
// sender writes it and shuts its side down; the reader takes everything up to the end of the stream. Both
// directions are capped in size and bounded by a deadline, so a silent or flooding peer cannot hold
// either side.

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

// Writes all of `bytes` to `fd` by `deadline`, then shuts the writing side down. Never raises SIGPIPE.
// Returns 0, or the errno that stopped it (ETIMEDOUT when the deadline passed).
int writeMessage(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline);

}  // namespace novra
