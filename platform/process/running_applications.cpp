#include "platform/process/running_applications.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "platform/text/ascii_lowercase.h"

namespace novra {

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";
constexpr std::string_view kMacOSFolder = "/Contents/MacOS/";

bool isProcessId(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (c < '0' || c > '9') return false;
    return true;
}

bool endsWithAppExtension(std::string_view component) {
    if (component.size() <= 4) return false;
    return asciiLowercased(component.substr(component.size() - 4)) == ".app";
}

std::optional<uid_t> realUserOf(const std::string& statusPath) {
    std::ifstream status(statusPath);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::size_t start = line.find_first_of("0123456789", 4);
        if (start == std::string::npos) return std::nullopt;
        std::size_t end = line.find_first_not_of("0123456789", start);
        try {
            return static_cast<uid_t>(std::stoul(line.substr(start, end - start)));
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> readLink(const std::string& path) {
    char target[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

}  // namespace

std::optional<std::string> bundlePathOfExecutable(std::string_view executablePath) {
    std::string_view path = executablePath;
    if (path.size() > kDeletedMark.size() && path.substr(path.size() - kDeletedMark.size()) == kDeletedMark)
        path.remove_suffix(kDeletedMark.size());
    std::size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string_view::npos || lastSlash + 1 == path.size()) return std::nullopt;
    std::string_view folder = path.substr(0, lastSlash + 1);
    if (folder.size() < kMacOSFolder.size() ||
        folder.substr(folder.size() - kMacOSFolder.size()) != kMacOSFolder)
        return std::nullopt;
    std::string_view bundle = folder.substr(0, folder.size() - kMacOSFolder.size());
    std::size_t bundleSlash = bundle.rfind('/');
    if (bundleSlash == std::string_view::npos || !endsWithAppExtension(bundle.substr(bundleSlash + 1)))
        return std::nullopt;
    return std::string(bundle);
}

std::set<std::string> runningApplicationBundlePaths(const std::string& procRoot, uid_t uid) {
    std::set<std::string> bundles;
    DIR* proc = ::opendir(procRoot.c_str());
    if (!proc) return bundles;
    while (dirent* entry = ::readdir(proc)) {
        if (!isProcessId(entry->d_name)) continue;
        std::string processFolder = procRoot + "/" + entry->d_name;
        if (realUserOf(processFolder + "/status") != uid) continue;
        auto executable = readLink(processFolder + "/exe");
        if (!executable) continue;
        if (auto bundle = bundlePathOfExecutable(*executable)) bundles.insert(std::move(*bundle));
    }
    ::closedir(proc);
    return bundles;
}

std::set<std::string> runningApplicationBundlePaths() {
    return runningApplicationBundlePaths("/proc", ::getuid());
}

}  // namespace novra
