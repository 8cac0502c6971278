#pragma once
// A process pinned by a pidfd: what is read about it while it is pinned, and the one signal sent to it,
// concern that process and never another that later takes over its pid. Shared by the application (quitting
// an application) and the privileged helper (its peers and its tools); header-only, so the helper links
// nothing more for it.

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
// This C library's header lacks the C linkage block.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>

#include "platform/fs/unique_fd.h"

namespace novra {

enum class SignalOutcome {
    sent,
    gone,     // the process has ended (a zombie included): nothing was sent
    refused,  // the kernel refused (no permission, or an unknown signal)
};

// A pidfd for `pid`; invalid when no process has that pid or it cannot be pinned.
inline UniqueFd openPidfd(pid_t pid) {
    if (pid <= 0) return UniqueFd();
    return UniqueFd(::pidfd_open(pid, 0));
}

// Whether the process behind `pidfd` has ended: an ended process (also one not yet reaped) makes its pidfd
// readable. An invalid descriptor counts as ended.
inline bool processHasEnded(int pidfd) {
    if (pidfd < 0) return true;
    pollfd entry{pidfd, POLLIN, 0};
    return ::poll(&entry, 1, 0) != 0;
}

// Sends `signal` to the process behind `pidfd`.
inline SignalOutcome sendSignal(int pidfd, int signal) {
    if (pidfd < 0) return SignalOutcome::gone;
    if (::pidfd_send_signal(pidfd, signal, nullptr, 0) == 0) return SignalOutcome::sent;
    return errno == ESRCH ? SignalOutcome::gone : SignalOutcome::refused;
}

}  // namespace novra
