#pragma once
// Decides whether the process at the other end of a connection may talk to the helper, before a byte of
// its request is read: it must run the one allowed client executable (root-owned, writable by nobody but
// root), not be traced, and still be the same process when checked again after its request was read.
//
// This is defence in depth, not the trust boundary: code running as the user can always steer a process
// of that user (preloading a library into it, or tracing it after it was admitted). The boundary is the
// socket's group: only users the administrator put in it can connect at all.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/fs/unique_fd.h"

namespace novra {

// A peer that passed the checks, pinned by a pidfd so a reused pid can never pass for it.
struct VerifiedPeer {
    pid_t pid = -1;
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
    UniqueFd pidfd;
};

class PeerVerifier {
public:
    // `allowedExecutable` is the canonical absolute path of the only client served.
    explicit PeerVerifier(std::string allowedExecutable);

    // The checked peer of the connected socket `fd`, or none when it is refused.
    std::optional<VerifiedPeer> admit(int fd) const;

    // The same checks again for a peer admitted earlier; false when anything changed or it has ended.
    bool stillAdmitted(const VerifiedPeer& peer) const;

    const std::string& allowedExecutable() const { return allowedExecutable_; }

private:
    bool passes(pid_t pid, int pidfd) const;

    std::string allowedExecutable_;
};

}  // namespace novra
