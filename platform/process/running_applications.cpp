#include "platform/process/running_applications.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>

#include "platform/sysinfo/process_cpu_time.h"
#include "platform/sysinfo/sysinfo_files.h"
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

std::optional<std::string> readLinkAt(int folder, const char* relative) {
    char target[PATH_MAX];
    ssize_t length = ::readlinkat(folder, relative, target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

// The real user id on the "Uid:" line of a process's status text; none when it has none.
std::optional<uid_t> realUserIn(std::string_view status) {
    std::string_view line;
    while (sysinfo::nextLine(status, line)) {
        if (!line.starts_with("Uid:")) continue;
        line.remove_prefix(4);
        const auto uid = sysinfo::takeUnsigned(line);
        if (!uid || *uid > std::numeric_limits<uid_t>::max()) return std::nullopt;
        return static_cast<uid_t>(*uid);
    }
    return std::nullopt;
}

// The real user of process `pidName` in the open process folder; none when its status cannot be read.
std::optional<uid_t> realUserAt(int folder, const char* pidName) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/status", pidName);
    char status[4096];  // a status text is about 1.5 kB, its "Uid:" line in the first few hundred bytes
    const auto size = sysinfo::readFileAt(folder, path, status, sizeof status);
    if (!size) return std::nullopt;
    return realUserIn(std::string_view(status, *size));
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
    char path[64];
    while (dirent* entry = ::readdir(proc)) {
        if (!isProcessId(entry->d_name)) continue;
        if (realUserAt(::dirfd(proc), entry->d_name) != uid) continue;
        std::snprintf(path, sizeof path, "%s/exe", entry->d_name);
        auto executable = readLinkAt(::dirfd(proc), path);
        if (!executable) continue;
        if (auto bundle = bundlePathOfExecutable(*executable)) bundles.insert(std::move(*bundle));
    }
    ::closedir(proc);
    return bundles;
}

std::vector<RunningBundleProcess> runningApplicationProcesses(const std::string& procRoot, uid_t uid) {
    return RunningApplicationReader(procRoot).read(uid);
}

std::vector<RunningBundleProcess> RunningApplicationReader::read(uid_t uid) {
    std::vector<RunningBundleProcess> processes;
    DIR* proc = ::opendir(procRoot_.c_str());
    if (!proc) return processes;
    const int folder = ::dirfd(proc);
    nextKnown_.clear();
    char path[64];
    char buffer[2048];  // a statistics line is below 1 kB
    while (dirent* entry = ::readdir(proc)) {
        if (!isProcessId(entry->d_name)) continue;
        std::string_view digits(entry->d_name);
        const auto number = sysinfo::takeUnsigned(digits);
        if (!number || *number == 0 ||
            *number > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
            continue;
        const auto pid = static_cast<pid_t>(*number);
        // The executable first: most processes run from no bundle, and nothing else of them is read. A
        // zombie has none.
        std::snprintf(path, sizeof path, "%s/exe", entry->d_name);
        auto executable = readLinkAt(folder, path);
        if (!executable) continue;
        auto bundle = bundlePathOfExecutable(*executable);
        if (!bundle) continue;

        Known known;
        const auto found = known_.find(pid);
        if (found != known_.end() && found->second.folder == entry->d_ino &&
            found->second.executable == *executable) {
            known = std::move(found->second);
        } else {
            const auto user = realUserAt(folder, entry->d_name);
            if (!user) continue;
            std::snprintf(path, sizeof path, "%s/stat", entry->d_name);
            const auto size = sysinfo::readFileAt(folder, path, buffer, sizeof buffer);
            if (!size) continue;
            const auto stat = parseProcessStatistics(std::string_view(buffer, *size));
            if (!stat || stat->state == 'Z' || stat->state == 'X') continue;
            known = Known{entry->d_ino, std::move(*executable), *user, stat->startTicks};
        }
        if (known.uid == uid) processes.push_back({pid, std::move(*bundle), known.startTicks});
        nextKnown_.emplace(pid, std::move(known));
    }
    ::closedir(proc);
    // Processes no longer listed are forgotten.
    known_.swap(nextKnown_);
    nextKnown_.clear();
    std::sort(processes.begin(), processes.end(),
              [](const RunningBundleProcess& a, const RunningBundleProcess& b) { return a.pid < b.pid; });
    return processes;
}

std::set<std::string> runningApplicationBundlePaths() {
    return runningApplicationBundlePaths("/proc", ::getuid());
}

}  // namespace novra
