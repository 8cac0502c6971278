#include "app/core/home/real_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/env/sandbox.h"

namespace novra {

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> passwordDatabaseHomeDirectory() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!result || !result->pw_dir || !*result->pw_dir) return std::nullopt;
    return std::string(result->pw_dir);
}

std::string processHomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    return passwordDatabaseHomeDirectory().value_or("/");
}

std::string realHomeDirectoryPath(bool sandboxed, const std::optional<std::string>& passwordDatabaseHome,
                                  const std::string& processHome) {
    if (sandboxed && passwordDatabaseHome && !passwordDatabaseHome->empty())
        return withoutTrailingSlash(*passwordDatabaseHome);
    return withoutTrailingSlash(processHome);
}

std::string realHomeDirectoryPath() {
    bool sandboxed = isSandboxed();
    return realHomeDirectoryPath(sandboxed, sandboxed ? passwordDatabaseHomeDirectory() : std::nullopt,
                                 processHomeDirectory());
}

std::string realHomeDirectoryURL() { return realHomeDirectoryPath(); }

std::string downloadsFolderURL() {
    std::string home = realHomeDirectoryPath();
    return (home == "/" ? std::string() : home) + "/Downloads";
}

}  // namespace novra
