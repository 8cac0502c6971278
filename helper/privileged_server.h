#pragma once
// The helper daemon's socket server: accepts connections on a listening Unix stream socket, refuses
// every peer the verifier does not admit before reading from it, reads one size-capped request within a
// deadline, every byte of it written by the admitted process itself, checks the peer again, and writes
// one reply. A refused peer, an unreadable, oversized or missing request, or one written by another
// process (one the socket was handed to after it connected) are closed without a reply. Each connection
// is served on its own thread, so a slow tool on one does not hold up another.
//
// Limits: at most `maxConnections` connections are served at once; at the cap the server takes no more
// from the listen queue until one ends, so they wait there in order (the kernel refuses beyond the
// queue's length) and a burst cannot exhaust the daemon's descriptors or threads. One process gets at
// most `maxConnectionsPerPeer` at once; its further ones are closed as they come. When accepting fails
// for lack of descriptors or memory, or no thread can be started, the server waits a little longer
// after each failure before it tries again; no resource error stops it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "helper/peer_verifier.h"
#include "helper/privileged_service.h"
#include "helper/thread_starter.h"
#include "platform/fs/unique_fd.h"
#include "shared/privileged/privileged_service_info.h"

namespace novra {

class PrivilegedServer {
public:
    // Far above what the application uses (one connection at a time), well within the unit's
    // LimitNOFILE (two descriptors a connection, a few more while a tool runs) and TasksMax.
    static constexpr std::size_t kMaxConnections = 64;
    static constexpr std::size_t kMaxConnectionsPerPeer = 4;
    // The wait after the first failure to accept or to start a thread, doubled after each further one.
    static constexpr std::chrono::milliseconds kFirstBackOff{10};
    static constexpr std::chrono::milliseconds kLongestBackOff{1000};

    struct Options {
        std::chrono::milliseconds requestReadDeadline = PrivilegedServiceInfo::kRequestReadDeadline;
        // Called on the connection's thread when a peer passed the first check, before its request is
        // read; lets a test change the peer in between.
        std::function<void()> admitted;
        std::size_t maxConnections = kMaxConnections;
        std::size_t maxConnectionsPerPeer = kMaxConnectionsPerPeer;
        // Starts each connection's thread (std::thread when empty).
        ThreadStarter startThread;
        // Called on the accepting thread with the errno of each failed accept.
        std::function<void(int)> acceptFailed;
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

    // How many connections are being served now.
    std::size_t connectionsServed() const;

private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    // Starts serving an accepted connection, or closes it; false when no thread could be started.
    bool startServing(UniqueFd connection);
    void serve(UniqueFd connection);
    void finishServing(Connection& connection, pid_t peer);
    void collectFinishedConnections();
    void joinAllConnections();

    UniqueFd listening_;
    PeerVerifier verifier_;
    PrivilegedService& service_;
    const Options options_;
    UniqueFd stop_;   // eventfd: readable once stop was called
    UniqueFd ended_;  // eventfd: readable once a connection ended since it was last read

    mutable std::mutex mutex_;
    std::list<Connection> connections_;
    std::size_t served_ = 0;                // connections not finished yet
    std::map<pid_t, std::size_t> perPeer_;  // the same, by the pid that connected
};

}  // namespace novra
