#include "helper/privileged_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>

#include "shared/privileged/message_exchange.h"

namespace novra {
namespace {

using Clock = std::chrono::steady_clock;

// Accept failures that pass once descriptors or memory are given back: worth a pause, never an end.
bool isShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Failures that say the listening socket itself is unusable.
bool isBrokenSocket(int error) {
    return error == EBADF || error == EINVAL || error == ENOTSOCK || error == EOPNOTSUPP || error == EFAULT;
}

std::chrono::milliseconds longer(std::chrono::milliseconds backOff) {
    if (backOff.count() == 0) return PrivilegedServer::kFirstBackOff;
    return std::min(backOff * 2, PrivilegedServer::kLongestBackOff);
}

// With SO_PASSCRED the kernel names the writer of every chunk the socket receives. Set on the listening
// socket, it also covers what a client writes before its connection is accepted.
void passCredentials(int fd) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
}

void signal(int eventFd) {
    const std::uint64_t one = 1;
    (void)!::write(eventFd, &one, sizeof one);
}

void drain(int eventFd) {
    std::uint64_t count = 0;
    (void)!::read(eventFd, &count, sizeof count);
}

}  // namespace

PrivilegedServer::PrivilegedServer(UniqueFd listening, PeerVerifier verifier, PrivilegedService& service,
                                   Options options)
    : listening_(std::move(listening)),
      verifier_(std::move(verifier)),
      service_(service),
      options_(std::move(options)),
      stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      ended_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PrivilegedServer::~PrivilegedServer() {
    stop();
    joinAllConnections();
}

void PrivilegedServer::stop() { signal(stop_.get()); }

std::size_t PrivilegedServer::connectionsServed() const {
    std::lock_guard lock(mutex_);
    return served_;
}

bool PrivilegedServer::run() {
    if (!listening_.valid() || !stop_.valid() || !ended_.valid()) return false;
    passCredentials(listening_.get());
    // Accepting never blocks, so the loop always sees a stop.
    const int flags = ::fcntl(listening_.get(), F_GETFL);
    if (flags < 0 || ::fcntl(listening_.get(), F_SETFL, flags | O_NONBLOCK) != 0) return false;

    std::chrono::milliseconds backOff{0};
    Clock::time_point retryAt{};
    for (;;) {
        const auto now = Clock::now();
        const bool waiting = now < retryAt;
        const bool full = connectionsServed() >= options_.maxConnections;
        const bool accepting = !waiting && !full;
        int timeout = -1;
        if (waiting && !full) {
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(retryAt - now).count());
        }
        pollfd entries[3] = {
            {stop_.get(), POLLIN, 0}, {ended_.get(), POLLIN, 0}, {listening_.get(), POLLIN, 0}};
        const int ready = ::poll(entries, accepting ? 3 : 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            // Out of memory for the poll itself: wait without it.
            backOff = longer(backOff);
            std::this_thread::sleep_for(backOff);
            continue;
        }
        if (entries[0].revents != 0) return true;
        if (entries[1].revents != 0) {
            drain(ended_.get());
            retryAt = {};  // a connection ended and gave its descriptors back
        }
        if (!accepting || entries[2].revents == 0) continue;
        if (entries[2].revents & (POLLERR | POLLNVAL)) return false;

        UniqueFd connection(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.valid()) {
            const int error = errno;
            if (options_.acceptFailed) options_.acceptFailed(error);
            if (isBrokenSocket(error)) return false;
            if (isShortage(error)) {
                backOff = longer(backOff);
                retryAt = Clock::now() + backOff;
            }
            continue;  // else the peer may have gone already; keep serving the others
        }
        if (startServing(std::move(connection))) {
            backOff = {};
        } else {
            backOff = longer(backOff);
            retryAt = Clock::now() + backOff;
        }
    }
}

bool PrivilegedServer::startServing(UniqueFd connection) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return true;
    const pid_t peer = credentials.pid;

    std::lock_guard lock(mutex_);
    collectFinishedConnections();
    try {
        std::size_t& count = perPeer_[peer];
        if (count >= options_.maxConnectionsPerPeer) return true;  // closed unanswered
        Connection& entry = connections_.emplace_back();
        const int fd = connection.get();
        try {
            entry.thread = startThread(options_.startThread, [this, &entry, fd, peer] {
                try {
                    serve(UniqueFd(fd));
                } catch (const std::exception&) {
                    // Out of memory while serving: the connection is closed unanswered.
                }
                finishServing(entry, peer);
            });
        } catch (...) {
            connections_.pop_back();
            if (count == 0) perPeer_.erase(peer);
            throw;
        }
        (void)connection.release();  // the thread owns it now
        ++count;
        ++served_;
        return true;
    } catch (const std::exception&) {
        return false;  // no thread or no memory: the connection is closed unanswered
    }
}

void PrivilegedServer::finishServing(Connection& connection, pid_t peer) {
    {
        std::lock_guard lock(mutex_);
        --served_;
        if (const auto it = perPeer_.find(peer); it != perPeer_.end() && --it->second == 0)
            perPeer_.erase(it);
        connection.finished = true;
    }
    signal(ended_.get());
}

void PrivilegedServer::serve(UniqueFd connection) {
    passCredentials(connection.get());
    const auto peer = verifier_.admit(connection.get());
    if (!peer) return;
    if (options_.admitted) options_.admitted();

    const auto deadline = Clock::now() + options_.requestReadDeadline;
    const ReadMessage message = readMessageFrom(connection.get(), {peer->pid, peer->uid, peer->gid},
                                                PrivilegedServiceInfo::kMaxRequestBytes, deadline);
    if (message.status != ReadMessage::Status::complete) return;
    const auto request = decodeRequest(message.bytes);
    if (!request) return;
    if (!verifier_.stillAdmitted(*peer)) return;

    const std::string reply = service_.handle(*request);
    // The client waits for the answer; give the writing the same bound as the reading.
    writeMessage(connection.get(), reply, Clock::now() + options_.requestReadDeadline);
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
