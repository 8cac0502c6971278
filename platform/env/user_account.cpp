/*
 * Looks up the user's home folder and name. The home comes from the environment first and the
 * password database second; the name goes the other way round.
 */
#include "platform/env/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace novra {

namespace {

// Calls `read` with the current real user's entry, or with nullptr when there is none.
template <typename Read>
auto withPasswordEntry(Read read) {
    // The system may give no size (-1), so a default is used; either is only a first guess,
    // doubled below while the entry does not fit.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // The entry's strings point into the local buffer, so `read` must copy what it needs before it
    // returns.
    return read(static_cast<const passwd*>(result));
}

}  // namespace

std::optional<std::string> passwordDatabaseHomeDirectory() {
    return withPasswordEntry([](const passwd* entry) -> std::optional<std::string> {
        if (!entry || !entry->pw_dir || !*entry->pw_dir) return std::nullopt;
        return std::string(entry->pw_dir);
    });
}

std::string processHomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    return passwordDatabaseHomeDirectory().value_or("/");
}

std::string currentUserName() {
    std::string name = withPasswordEntry([](const passwd* entry) {
        return entry && entry->pw_name ? std::string(entry->pw_name) : std::string();
    });
    if (!name.empty()) return name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

}  // namespace novra
