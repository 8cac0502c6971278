#include "helper/privileged_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

#include "shared/privileged/message_exchange.h"

namespace novra {
namespace {

// With SO_PASSCRED the kernel names the writer of every chunk the socket receives. Set on the listening
// socket, it also covers what a client writes before its connection is accepted.
void passCredentials(int fd) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
}

}  // namespace

PrivilegedServer::PrivilegedServer(UniqueFd listening, PeerVerifier verifier, PrivilegedService& service,
                                   Options options)
    : listening_(std::move(listening)),
      verifier_(std::move(verifier)),
      service_(service),
      options_(options),
      stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PrivilegedServer::~PrivilegedServer() {
    stop();
    joinAllConnections();
}

void PrivilegedServer::stop() {
    const std::uint64_t one = 1;
    (void)!::write(stop_.get(), &one, sizeof one);
}

bool PrivilegedServer::run() {
    if (!listening_.valid() || !stop_.valid()) return false;
    passCredentials(listening_.get());
    for (;;) {
        pollfd entries[2] = {{listening_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        const int ready = ::poll(entries, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (entries[1].revents != 0) return true;
        if (entries[0].revents & (POLLERR | POLLNVAL)) return false;
        UniqueFd connection(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.valid()) continue;  // the peer may have gone already; keep serving the others

        std::lock_guard lock(mutex_);
        collectFinishedConnections();
        Connection& entry = connections_.emplace_back();
        entry.thread = std::thread([this, &entry, fd = std::move(connection)]() mutable {
            serve(std::move(fd));
            entry.finished = true;
        });
    }
}

void PrivilegedServer::serve(UniqueFd connection) {
    passCredentials(connection.get());
    const auto peer = verifier_.admit(connection.get());
    if (!peer) return;
    if (options_.admitted) options_.admitted();

    const auto deadline = std::chrono::steady_clock::now() + options_.requestReadDeadline;
    const ReadMessage message =
        readMessageFrom(connection.get(), {peer->pid, peer->uid, peer->gid},
                        PrivilegedServiceInfo::kMaxRequestBytes, deadline);
    if (message.status != ReadMessage::Status::complete) return;
    const auto request = decodeRequest(message.bytes);
    if (!request) return;
    if (!verifier_.stillAdmitted(*peer)) return;

    const std::string reply = service_.handle(*request);
    // The client waits for the answer; give the writing the same bound as the reading.
    writeMessage(connection.get(), reply, std::chrono::steady_clock::now() + options_.requestReadDeadline);
}

void PrivilegedServer::collectFinishedConnections() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->finished) {
            it->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void PrivilegedServer::joinAllConnections() {
    std::list<Connection> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& connection : connections) connection.thread.join();
}

}  // namespace novra
