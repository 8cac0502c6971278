#include "helper/peer_verifier.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string_view>

#include "platform/process/process_handle.h"

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace novra {
namespace {

// The peer's pidfd. Kernels that hand it out with the socket pin the very process that connected; older
// ones only give its pid, opened here, which leaves a small window in which that pid could be reused.
UniqueFd peerPidfd(int fd, pid_t pid) {
    int pidfd = -1;
    socklen_t length = sizeof pidfd;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) == 0 && pidfd >= 0)
        return UniqueFd(pidfd);
    return openPidfd(pid);
}

std::optional<std::string> readLink(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// The pid of the tracer from /proc/<pid>/status; none when it cannot be read.
std::optional<long> tracerPid(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    constexpr std::string_view kKey = "TracerPid:";
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with(kKey)) continue;
        try {
            return std::stol(line.substr(kKey.size()));
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

PeerVerifier::PeerVerifier(std::string allowedExecutable)
    : allowedExecutable_(std::move(allowedExecutable)) {}

std::optional<VerifiedPeer> PeerVerifier::admit(int fd) const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0) {
        return std::nullopt;
    }
    VerifiedPeer peer{credentials.pid, credentials.uid, credentials.gid, peerPidfd(fd, credentials.pid)};
    if (!peer.pidfd.valid() || !passes(peer.pid, peer.pidfd.get())) return std::nullopt;
    return peer;
}

bool PeerVerifier::stillAdmitted(const VerifiedPeer& peer) const {
    return peer.pidfd.valid() && passes(peer.pid, peer.pidfd.get());
}

bool PeerVerifier::passes(pid_t pid, int pidfd) const {
    // The allowed client itself: a regular file, not a link, that only root can change.
    struct stat allowed {};
    if (::lstat(allowedExecutable_.c_str(), &allowed) != 0 || !S_ISREG(allowed.st_mode)) return false;
    if (allowed.st_uid != 0 || (allowed.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;

    // The peer runs that very file, under that very name.
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    struct stat running {};
    if (::stat(exe.c_str(), &running) != 0) return false;
    if (running.st_dev != allowed.st_dev || running.st_ino != allowed.st_ino) return false;
    if (readLink(exe) != allowedExecutable_) return false;

    // Nothing traces it, so nobody else steers it.
    if (tracerPid(pid) != 0L) return false;

    // Read last: the /proc entries read above belonged to the pinned process only if it is still running.
    return !processHasEnded(pidfd);
}

}  // namespace novra
