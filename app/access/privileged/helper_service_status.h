#pragma once
// Whether the privileged helper is registered with systemd and usable by this user, read from the unit
// files (no process is started): the socket unit missing is notFound; present but not enabled is
// notRegistered; enabled is enabled, or requiresApproval while the user is not in the socket's group
// (which takes effect only at the user's next login); a masked unit is unknown.

#include <functional>
#include <string>
#include <string_view>

namespace novra {

enum class HelperServiceStatus { notRegistered, enabled, requiresApproval, notFound, unknown };

// "notRegistered", "enabled", "requiresApproval", "notFound", "unknown".
std::string_view statusName(HelperServiceStatus status);

class HelperServiceStatusSource {
public:
    virtual ~HelperServiceStatusSource() = default;
    virtual HelperServiceStatus status() const = 0;
};

class SystemdHelperStatus final : public HelperServiceStatusSource {
public:
    // `root` is the folder the system's unit folders are looked up in ("/" on a running system);
    // `userInSocketGroup` answers whether this process may open the socket through its group.
    SystemdHelperStatus(std::string root, std::function<bool()> userInSocketGroup);
    // The running system's unit folders and this process's groups.
    SystemdHelperStatus();

    HelperServiceStatus status() const override;

private:
    std::string root_;
    std::function<bool()> userInSocketGroup_;
};

// Whether this process runs as root or carries the socket's group among its groups.
bool processInSocketGroup();

}  // namespace novra
