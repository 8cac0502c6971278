#pragma once
// Where the privileged helper listens and how it is installed, and the limits of one exchange with it:
// the facts the application and the helper daemon must agree on.

#include <chrono>
#include <cstddef>
#include <string_view>

namespace novra {

struct PrivilegedServiceInfo {
    PrivilegedServiceInfo() = delete;

    // The Unix stream socket the systemd socket unit opens, in a folder only root may write.
    static constexpr std::string_view kSocketPath = "/run/novra/privileged.sock";
    static constexpr std::string_view kSocketUnit = "novra-privileged.socket";
    static constexpr std::string_view kServiceUnit = "novra-privileged.service";
    // Members of this group may connect to the socket (mode 0660, owner root).
    static constexpr std::string_view kSocketGroup = "novra-privileged";

    // Below the install prefix: the units, the daemon and the step that registers it.
    static constexpr std::string_view kUnitFolder = "lib/systemd/system";
    static constexpr std::string_view kHelperFolder = "libexec/novra";
    static constexpr std::string_view kDaemonExecutableName = "novra-privileged-service";
    static constexpr std::string_view kSetupExecutableName = "novra-privileged-setup";

    static constexpr std::string_view kHelperVersion = "1.0";

    // One request and one reply per connection, each capped; anything larger is refused unanswered.
    static constexpr std::size_t kMaxRequestBytes = 4096;
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

    // How long the client waits for the whole exchange.
    static constexpr std::chrono::milliseconds kClientDeadline{90'000};
    // How long the daemon waits for a request before it closes a silent connection.
    static constexpr std::chrono::milliseconds kRequestReadDeadline{5'000};
    // How long one tool may run before the answer is a time-out.
    static constexpr std::chrono::milliseconds kToolDeadline{60'000};
    // How long a timed-out tool has to end after it was asked to before it is killed.
    static constexpr std::chrono::milliseconds kTerminationGrace{5'000};
};

}  // namespace novra
