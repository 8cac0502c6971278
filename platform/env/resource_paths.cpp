/*
 * Finds the resource folder by trying the environment variable, then folders placed relative to
 * the running executable, then the install prefix. resourceDirectory gathers these inputs from the
 * process and leaves the choice to resourceDirectoryFrom, which depends only on its arguments and
 * on which folders exist.
 */
#include "platform/env/resource_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// The build may pass its configured prefix; an unconfigured build uses the usual default.
#ifndef NOVRA_INSTALL_PREFIX
#define NOVRA_INSTALL_PREFIX "/usr/local"
#endif

namespace novra {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string executableDirectory() {
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminating zero and cuts a long path silently. A result that fills the
    // buffer may therefore be incomplete and counts as unknown, like a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
    buffer.resize(static_cast<std::size_t>(length));
    const auto slash = buffer.rfind('/');
    if (slash == std::string::npos) return {};
    // "/usr/bin/app" gives "/usr/bin"; for "/app" the root slash must be kept, or the result would
    // be empty.
    return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

// /proc/self/exe is already free of links, so removing ".." lexically cannot change the folder meant.
std::string joined(const std::string& directory, const char* relative) {
    // For example, "/usr/bin" with "../share/novra" becomes "/usr/share/novra".
    std::string path = (std::filesystem::path(directory) / relative).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string installPrefix() { return NOVRA_INSTALL_PREFIX; }

std::vector<std::string> resourceDirectoryCandidates(const std::string& executableDirectory,
                                                     const std::string& installPrefix) {
    std::vector<std::string> candidates;
    // An unknown folder is left out, since joining to an empty path would search relative to the
    // working directory.
    if (!executableDirectory.empty()) {
        candidates.push_back(joined(executableDirectory, "../share/novra"));
        candidates.push_back(joined(executableDirectory, "share/novra"));
    }
    // Added unconditionally and last: resourceDirectoryFrom relies on the list never being empty
    // and on its last entry being the prefix's folder.
    candidates.push_back(joined(installPrefix, "share/novra"));
    return candidates;
}

std::string resourceDirectoryFrom(const std::optional<std::string>& environmentValue,
                                  const std::string& executableDirectory, const std::string& installPrefix) {
    if (environmentValue && !environmentValue->empty()) return *environmentValue;
    const auto candidates = resourceDirectoryCandidates(executableDirectory, installPrefix);
    for (const auto& candidate : candidates) {
        if (isDirectory(candidate)) return candidate;
    }
    return candidates.back();
}

std::string resourceDirectory() {
    const char* fromEnvironment = std::getenv("NOVRA_RESOURCE_DIR");
    // A std::string cannot be built from a null pointer, so an unset variable is passed on as an
    // absent value.
    return resourceDirectoryFrom(fromEnvironment ? std::optional<std::string>(fromEnvironment) : std::nullopt,
                                 executableDirectory(), installPrefix());
}

}  // namespace novra
