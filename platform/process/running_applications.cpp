#include "platform/process/running_applications.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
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

std::optional<std::string> readLinkAt(int folder, const char* relative) {
    char target[PATH_MAX];
    ssize_t length = ::readlinkat(folder, relative, target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

// The state letter and the start time (field 22) of "<folder>/stat"; none when it cannot be read.
struct ProcessStatFields {
    char state = 0;
    std::uint64_t startTicks = 0;
};

std::optional<ProcessStatFields> statFieldsOf(const std::string& statPath) {
    std::ifstream stat(statPath);
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Fields from the third on, after the name that may hold blanks and parentheses.
    std::string_view rest = std::string_view(line).substr(close + 1);
    ProcessStatFields fields;
    int field = 2;
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view value = rest.substr(0, end);
        ++field;
        if (field == 3) fields.state = value.empty() ? char{0} : value.front();
        if (field == 22) {
            std::uint64_t ticks = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return std::nullopt;
                ticks = ticks * 10 + static_cast<std::uint64_t>(c - '0');
            }
            fields.startTicks = ticks;
            return fields;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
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

std::vector<RunningBundleProcess> runningApplicationProcesses(const std::string& procRoot, uid_t uid) {
    std::vector<RunningBundleProcess> processes;
    DIR* proc = ::opendir(procRoot.c_str());
    if (!proc) return processes;
    while (dirent* entry = ::readdir(proc)) {
        if (!isProcessId(entry->d_name)) continue;
        // The executable first, relative to the open folder: most processes run from no bundle, and
        // their status is then never read.
        char exeLink[64];
        std::snprintf(exeLink, sizeof exeLink, "%s/exe", entry->d_name);
        auto executable = readLinkAt(::dirfd(proc), exeLink);
        if (!executable) continue;
        auto bundle = bundlePathOfExecutable(*executable);
        if (!bundle) continue;
        const std::string processFolder = procRoot + "/" + entry->d_name;
        if (realUserOf(processFolder + "/status") != uid) continue;
        const auto stat = statFieldsOf(processFolder + "/stat");
        if (!stat || stat->state == 'Z' || stat->state == 'X') continue;
        long pid = 0;
        try {
            pid = std::stol(entry->d_name);
        } catch (...) {
            continue;
        }
        processes.push_back({static_cast<pid_t>(pid), std::move(*bundle), stat->startTicks});
    }
    ::closedir(proc);
    std::sort(processes.begin(), processes.end(),
              [](const RunningBundleProcess& a, const RunningBundleProcess& b) { return a.pid < b.pid; });
    return processes;
}

std::set<std::string> runningApplicationBundlePaths() {
    return runningApplicationBundlePaths("/proc", ::getuid());
}

}  // namespace novra
