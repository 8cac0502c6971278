#pragma once
// A stand-in for the privileged helper's socket that speaks its protocol: it takes each connection's
// request and answers a fixed reply, or keeps the connection open without a word until it is destroyed
// (so only the client's own deadline ends the call). Header-only: its users link the shared protocol
// code anyway.

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "shared/privileged/message_exchange.h"
#include "shared/privileged/privileged_message_coding.h"

namespace novra::test {

class FakePrivilegedHelper {
public:
    // Listens on `socketPath` and answers every request with `reply`, or with nothing when it is none.
    FakePrivilegedHelper(const std::string& socketPath, std::optional<MaintenanceResult> reply)
        : reply_(reply ? std::optional<std::string>(encodeMaintenanceReply(*reply)) : std::nullopt) {
        listening_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        bound_ = ::bind(listening_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listening_.get(), 8) == 0;
        if (bound_) thread_ = std::thread([this] { serve(); });
    }
    ~FakePrivilegedHelper() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        ::shutdown(listening_.get(), SHUT_RDWR);  // ends the accept that waits
        if (thread_.joinable()) thread_.join();
    }
    FakePrivilegedHelper(const FakePrivilegedHelper&) = delete;
    FakePrivilegedHelper& operator=(const FakePrivilegedHelper&) = delete;

    bool bound() const { return bound_; }
    // The requests received so far, decoded; an unreadable one is left out.
    std::vector<PrivilegedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        for (;;) {
            UniqueFd connection(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection.valid()) return;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            const ReadMessage request = readMessage(connection.get(), 4096, deadline);
            std::unique_lock lock(mutex_);
            if (auto decoded = decodeRequest(request.bytes)) requests_.push_back(*decoded);
            if (reply_) {
                lock.unlock();
                writeMessage(connection.get(), *reply_, deadline);
                continue;
            }
            released_.wait(lock, [this] { return stopping_; });
            return;
        }
    }

    std::optional<std::string> reply_;
    UniqueFd listening_;
    bool bound_ = false;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::vector<PrivilegedRequest> requests_;
    std::thread thread_;
};

}  // namespace novra::test
