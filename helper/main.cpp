// novra-privileged-service: the helper daemon. systemd's socket unit hands it the listening socket; it
// serves the installed application only, with this machine's tools. It takes no arguments and no
// setting: the allowed client, the tools and the limits are fixed when it is built.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "helper/peer_verifier.h"
#include "helper/privileged_server.h"
#include "helper/privileged_service.h"
#include "helper/tool_runner.h"

#ifndef NOVRA_ALLOWED_CLIENT
#error "NOVRA_ALLOWED_CLIENT names the installed application"
#endif

namespace {

constexpr int kFirstPassedDescriptor = 3;

// The one listening socket systemd passed (LISTEN_PID/LISTEN_FDS); -1 without it.
int passedListeningSocket() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    if (pid == nullptr || count == nullptr) return -1;
    if (std::strtol(pid, nullptr, 10) != static_cast<long>(::getpid()) ||
        std::strtol(count, nullptr, 10) != 1) {
        return -1;
    }
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(kFirstPassedDescriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
        type != SOCK_STREAM) {
        return -1;
    }
    ::fcntl(kFirstPassedDescriptor, F_SETFD, FD_CLOEXEC);
    return kFirstPassedDescriptor;
}

}  // namespace

int main() {
    ::signal(SIGPIPE, SIG_IGN);
    const int listening = passedListeningSocket();
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    if (listening < 0) {
        std::fputs("novra-privileged-service: start it through novra-privileged.socket\n", stderr);
        return EXIT_FAILURE;
    }

    novra::ToolRunner runner(novra::installedAllowedExecutables(), {});
    novra::PrivilegedService service(runner, novra::installedCommandTable());
    novra::PrivilegedServer server(novra::UniqueFd(listening), novra::PeerVerifier(NOVRA_ALLOWED_CLIENT),
                                   service, {});
    return server.run() ? EXIT_SUCCESS : EXIT_FAILURE;
}
