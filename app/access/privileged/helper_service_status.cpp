/*
 * Works out the helper's registration state from file metadata alone. status() looks for the
 * socket unit through the unit folders, then for its link in sockets.target.wants, and asks the
 * injected predicate about the group last. Each step settles an outcome before the next runs, so
 * the group is not consulted for a unit that is missing, masked or not enabled. Nothing is cached:
 * a later call sees what changed in between.
 */
#include "app/access/privileged/helper_service_status.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <vector>

#include "shared/privileged/privileged_service_info.h"

namespace novra {
namespace {

// The system unit folders in systemd's order of precedence.
constexpr std::array<std::string_view, 5> kUnitFolders = {"etc/systemd/system", "run/systemd/system",
                                                          "usr/local/lib/systemd/system",
                                                          "usr/lib/systemd/system", "lib/systemd/system"};

// Adds a slash only where the root lacks one: "/" gives "/etc/...", and "/tmp/x" gives
// "/tmp/x/etc/...".
std::string joined(const std::string& root, std::string_view relative) {
    std::string path = root;
    if (path.empty() || path.back() != '/') path += '/';
    path += relative;
    return path;
}

// readlink fails on anything but a symbolic link, so a plain unit file counts as unmasked. It
// writes no terminator, hence the view built from the returned length.
bool isMasked(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == "/dev/null";
}

}  // namespace

std::string_view statusName(HelperServiceStatus status) {
    switch (status) {
        case HelperServiceStatus::notRegistered:
            return "notRegistered";
        case HelperServiceStatus::enabled:
            return "enabled";
        case HelperServiceStatus::requiresApproval:
            return "requiresApproval";
        case HelperServiceStatus::notFound:
            return "notFound";
        case HelperServiceStatus::unknown:
            return "unknown";
    }
    return "unknown";
}

SystemdHelperStatus::SystemdHelperStatus(std::string root, std::function<bool()> userInSocketGroup)
    : root_(std::move(root)), userInSocketGroup_(std::move(userInSocketGroup)) {}

SystemdHelperStatus::SystemdHelperStatus() : SystemdHelperStatus("/", processInSocketGroup) {}

HelperServiceStatus SystemdHelperStatus::status() const {
    const std::string unit(PrivilegedServiceInfo::kSocketUnit);
    bool found = false;
    for (std::string_view folder : kUnitFolders) {
        const std::string path = joined(root_, std::string(folder) + "/" + unit);
        struct stat info {};
        // lstat looks at the entry itself, so a link whose target is absent under root_ still
        // counts as present.
        if (::lstat(path.c_str(), &info) != 0) continue;
        // The first folder that holds the unit decides, as for systemd.
        if (isMasked(path)) return HelperServiceStatus::unknown;
        found = true;
        break;
    }
    if (!found) return HelperServiceStatus::notFound;

    struct stat link {};
    const std::string wanted = joined(root_, "etc/systemd/system/sockets.target.wants/" + unit);
    if (::lstat(wanted.c_str(), &link) != 0) return HelperServiceStatus::notRegistered;
    // An empty predicate counts as not being in the group.
    return userInSocketGroup_ && userInSocketGroup_() ? HelperServiceStatus::enabled
                                                      : HelperServiceStatus::requiresApproval;
}

bool processInSocketGroup() {
    if (::geteuid() == 0) return true;
    const std::string name(PrivilegedServiceInfo::kSocketGroup);
    const group* entry = ::getgrnam(name.c_str());
    if (entry == nullptr) return false;
    // The effective group is compared separately because getgroups need not include it.
    if (::getegid() == entry->gr_gid) return true;
    // With size 0, getgroups only reports how many groups there are; the second call fills the
    // vector. Should that one fail it returns -1, and the loop is skipped.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int filled = ::getgroups(count, groups.data());
    for (int index = 0; index < filled; ++index) {
        if (groups[static_cast<std::size_t>(index)] == entry->gr_gid) return true;
    }
    return false;
}

}  // namespace novra
