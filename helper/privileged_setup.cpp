/*
 * Turns pkexec's user id into a login name and builds the command lines that register the helper.
 * It starts nothing itself; the caller runs the lines in order.
 */
#include "helper/privileged_setup.h"

#include <pwd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "shared/privileged/privileged_service_info.h"

namespace novra {

std::optional<std::string> invokingUserName(const char* pkexecUid) {
    if (pkexecUid == nullptr || *pkexecUid == '\0') return std::nullopt;
    // strtoul alone would take a sign, leading blanks or trailing text, so "-1" and "1e3" are
    // turned away first.
    for (const char* c = pkexecUid; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
    }
    errno = 0;
    const unsigned long uid = std::strtoul(pkexecUid, nullptr, 10);
    // errno catches overflow of unsigned long; the bound excludes 4294967295, the uid_t form of
    // -1.
    if (errno != 0 || uid > static_cast<unsigned long>(static_cast<uid_t>(-1) - 1)) return std::nullopt;
    const passwd* entry = ::getpwuid(static_cast<uid_t>(uid));
    if (entry == nullptr || entry->pw_name == nullptr || *entry->pw_name == '\0') return std::nullopt;
    return std::string(entry->pw_name);
}

std::vector<std::vector<std::string>> setupCommands(const std::string& userName, bool socketGroupExists) {
    const std::string group(PrivilegedServiceInfo::kSocketGroup);
    std::vector<std::vector<std::string>> commands;
    if (!socketGroupExists) commands.push_back({"/usr/sbin/groupadd", "--system", group});
    // Appending keeps the user's other groups, and "--" stops a name starting with a dash from
    // being read as an option.
    commands.push_back({"/usr/sbin/usermod", "--append", "--groups", group, "--", userName});
    commands.push_back(
        {"/usr/bin/systemctl", "enable", "--now", std::string(PrivilegedServiceInfo::kSocketUnit)});
    return commands;
}

}  // namespace novra
