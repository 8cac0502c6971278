#pragma once
// The helper daemon's socket server: accepts connections on a listening Unix stream socket, refuses
// every peer the verifier does not admit before reading from it, reads one size-capped request within a
// deadline, every byte of it written by the admitted process itself, checks the peer again, and writes
// one reply. A refused peer, an unreadable, oversized or missing request, or one written by another
// process (one the socket was handed to after it connected) are closed without a reply. Each connection is served on its own thread, so a slow
// tool on one does not hold up another.

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "helper/peer_verifier.h"
#include "helper/privileged_service.h"
#include "platform/fs/unique_fd.h"
#include "shared/privileged/privileged_service_info.h"

namespace novra {

class PrivilegedServer {
public:
    struct Options {
        std::chrono::milliseconds requestReadDeadline = PrivilegedServiceInfo::kRequestReadDeadline;
        // Called on the connection's thread when a peer passed the first check, before its request is
        // read; lets a test change the peer in between.
        std::function<void()> admitted;
    };

    // `listening` is a bound, listening Unix stream socket; `service` must outlive the server.
    PrivilegedServer(UniqueFd listening, PeerVerifier verifier, PrivilegedService& service, Options options);
    // Stops and waits for the connections being served.
    ~PrivilegedServer();
    PrivilegedServer(const PrivilegedServer&) = delete;
    PrivilegedServer& operator=(const PrivilegedServer&) = delete;

    // Accepts and serves connections until `stop` is called; returns false when the socket failed.
    bool run();
    // Makes `run` return; safe from any thread, also before `run` started.
    void stop();

private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void serve(UniqueFd connection);
    void collectFinishedConnections();
    void joinAllConnections();

    UniqueFd listening_;
    PeerVerifier verifier_;
    PrivilegedService& service_;
    const Options options_;
    UniqueFd stop_;  // eventfd: readable once stop was called

    std::mutex mutex_;
    std::list<Connection> connections_;
};

}  // namespace novra
