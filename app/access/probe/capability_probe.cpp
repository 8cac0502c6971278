/*
 * Tries out each source of system data the application relies on and records for each a verdict
 * and a short sample. run() calls the checks one after another in a fixed order and collects their
 * results; a check turns its own failure into a result, so one blocked source does not keep the
 * rest from being tried. System paths are resolved below Sources::root while the results show the
 * plain path, which lets a prepared tree stand for the machine. The report is then counted or
 * turned into text without reading anything again.
 */
#include "app/access/probe/capability_probe.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>

#include "app/access/roots/granted_root.h"
#include "app/core/language/localized.h"
#include "platform/env/sandbox.h"
#include "platform/process/running_applications.h"
#include "platform/sysinfo/sysinfo_files.h"
#include "platform/sysinfo/system_readings.h"

// Where each check reads, as its `api` names it, and how its verdict is reached:
//
// clang-format off
// #  | id                 | api                            | verdict
// ---|--------------------|--------------------------------|------------------------------------------------
// 1  | cpu.percore        | /proc/stat                     | processors listed: works; none: degraded;
//    |                    |                                | unreadable: blocked, "errno N"
// 2  | memory             | /proc/meminfo                  | MemFree in pages: works; else blocked, "errno N"
// 3  | memory.pressure    | /proc/pressure/memory          | a level: works; none (no PSI): blocked
// 4  | swap               | /proc/meminfo SwapTotal        | the swap lines: works; else blocked
// 5  | uptime             | /proc/stat btime               | a boot date: works; else blocked
// 6  | loadavg            | /proc/loadavg                  | three averages: works; else blocked
// 7  | thermal            | /sys/class/thermal             | always works; "unknown" without zones
// 8  | battery            | /sys/class/power_supply        | an internal battery: works; else not applicable
// 9  | network            | /proc/net/dev                  | counters: works; else blocked
// 10 | disk.io            | /proc/diskstats                | a whole disk: works; else blocked ("errno N"
//    |                    |                                | when the file cannot be opened)
// 11 | cpu.perprocess     | /proc/1/stat                   | readable: works; else blocked, "errno N"
// 12 | apps.open          | /proc/*/exe                    | an application bundle running: works; else
//    |                    |                                | degraded
// 13 | fs.home            | the home folder                | the folder rule
// 14 | fs.config          | <home>/.config                 | the folder rule
// 15 | fs.cache           | <home>/.cache                  | the folder rule
// 16 | fs.data            | <home>/.local/share            | the folder rule
// 17 | fs.applications    | /usr/share/applications        | the folder rule
// 18 | fs.systemCaches    | /var/cache                     | the folder rule
// 19 | fs.packages        | /var/cache/apt/archives        | the folder rule
// 20 | fs.flatpak         | /var/lib/flatpak               | the folder rule; only when it exists
// 21 | fs.snap            | /snap                          | the folder rule; only when it exists
// 22 | fs.homebrew        | the Homebrew folder            | only when it is a folder: readable and
//    |                    |                                | writable: works; readable only: degraded;
//    |                    |                                | unreadable: blocked
// clang-format on

namespace novra {

namespace {

using Outcome = CapabilityProbe::Outcome;
using Result = CapabilityProbe::Result;

// Twelve system checks, seven folder checks that always run and three that depend on the folder
// being there: 12 + 7 + 3 = 22. It only sizes the reservation, so a new check would still fit, at
// the cost of a reallocation.
constexpr std::size_t kMostChecks = 22;
constexpr std::string_view kMiddleDot = "\u00B7";

// The title is translated here, so the checks pass the English text. The id, api and sample stay
// as given, and a result without a sample has nothing after its api in the text report.
Result makeResult(std::string id, std::string_view title, std::string api, Outcome outcome,
                  std::optional<std::string> sample = std::nullopt) {
    return Result{std::move(id), localized(title), std::move(api), outcome, std::move(sample)};
}

std::string errnoSample(int number) { return "errno " + std::to_string(number); }

// Shifting by 20 divides by 1,048,576 and drops the remainder: 1,572,864 bytes read "1", and
// anything below one unit reads "0".
std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20); }

// Formats in UTC, so the text does not depend on the machine's time zone. A time that gmtime_r
// cannot represent gives an empty string; a four-digit year takes 20 characters of the 32.
std::string isoDate(Date date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    if (!::gmtime_r(&seconds, &parts)) return {};
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, length);
}

// No state is a normal answer here, since a machine may offer no thermal zones; thermal() reports
// it as "unknown" and still counts the check as working.
std::string_view thermalName(std::optional<ThermalState> state) {
    if (!state) return "unknown";
    switch (*state) {
        case ThermalState::nominal:
            return "nominal";
        case ThermalState::fair:
            return "fair";
        case ThermalState::serious:
            return "serious";
        case ThermalState::critical:
            return "critical";
    }
    return "unknown";
}

std::string_view pressureName(MemoryPressureLevel level) {
    switch (level) {
        case MemoryPressureLevel::normal:
            return "normal";
        case MemoryPressureLevel::warning:
            return "warning";
        case MemoryPressureLevel::critical:
            return "critical";
    }
    return "normal";
}

// The entry count of a folder, or the error number of listing it.
struct Listing {
    std::size_t entries = 0;
    // 0 when the folder was read to its end.
    int errorNumber = 0;
};

Listing listFolder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return {0, errno};
    Listing listing;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It
    // has to be cleared first, or a value left by an earlier call would pass for a failure.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // These two exist in a folder without content as well; leaving them out lets an empty
        // folder count 0, on which folderCheck bases its degraded verdict.
        if (name != "." && name != "..") ++listing.entries;
    }
    // Saved before closedir, which may change errno.
    listing.errorNumber = errno;
    ::closedir(dir);
    return listing;
}

// The reader says only that it got nothing, so the file is tried again to learn why. An error
// number of 0 means that it opens but listed no processor, which is degraded rather than blocked.
Result cpuPerCore(const std::string& root) {
    const std::string api = "/proc/stat";
    if (const auto ticks = readCPUTicks(root))
        return makeResult("cpu.percore", "CPU per core", api, Outcome::works,
                          std::to_string(ticks->size()) + " cores");
    const int error = openErrorNumber(sysinfo::underRoot(root, "proc/stat"));
    if (error == 0) return makeResult("cpu.percore", "CPU per core", api, Outcome::degraded, "0 cores");
    return makeResult("cpu.percore", "CPU per core", api, Outcome::blocked, errnoSample(error));
}

Result memory(const std::string& root) {
    const std::string api = "/proc/meminfo";
    if (const auto pages = readFreeMemoryPages(root))
        return makeResult("memory", "Memory", api, Outcome::works,
                          "free " + std::to_string(*pages) + " pages");
    return makeResult("memory", "Memory", api, Outcome::blocked,
                      errnoSample(openErrorNumber(sysinfo::underRoot(root, "proc/meminfo"))));
}

// No level carries no error number, because a kernel without pressure information is an expected
// reason for it.
Result memoryPressure(const std::string& root) {
    const std::string api = "/proc/pressure/memory";
    if (const auto level = readMemoryPressureLevel(root))
        return makeResult("memory.pressure", "Memory pressure", api, Outcome::works,
                          std::string(pressureName(*level)));
    return makeResult("memory.pressure", "Memory pressure", api, Outcome::blocked);
}

Result swap(const std::string& root) {
    const std::string api = "/proc/meminfo SwapTotal";
    const auto metrics = MemoryMetrics::read(root);
    // Tests that the total is present, not that it is above zero: a machine without swap reports 0
    // and works, with "total 0 MB".
    if (metrics && metrics->swapTotalBytes) {
        // A negative total is raised to 0 before the conversion, which would otherwise turn it
        // into an enormous unsigned number.
        const auto total = static_cast<std::uint64_t>(std::max<std::int64_t>(*metrics->swapTotalBytes, 0));
        return makeResult("swap", "Swap", api, Outcome::works, "total " + megabytes(total) + " MB");
    }
    return makeResult("swap", "Swap", api, Outcome::blocked);
}

Result uptime(const std::string& root) {
    const std::string api = "/proc/stat btime";
    if (const auto boot = systemBootDate(root))
        return makeResult("uptime", "Uptime", api, Outcome::works, "boot " + isoDate(*boot));
    return makeResult("uptime", "Uptime", api, Outcome::blocked);
}

Result loadAverage(const std::string& root) {
    const std::string api = "/proc/loadavg";
    const auto averages = readLoadAverages(root);
    if (!averages) return makeResult("loadavg", "Load average", api, Outcome::blocked);
    char text[96];
    // snprintf returns the length the full text would have had, which can exceed the buffer, or a
    // negative number on error. Clamping to 0..95 keeps the string inside the 96 bytes and leaves
    // out the terminator. Averages of 0.5, 1.25 and 2 give "0.50 1.25 2.00".
    const int length =
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f", (*averages)[0], (*averages)[1], (*averages)[2]);
    return makeResult("loadavg", "Load average", api, Outcome::works,
                      std::string(text, static_cast<std::size_t>(std::clamp(length, 0, 95))));
}

Result thermal(const std::string& root) {
    return makeResult("thermal", "Thermal pressure", "/sys/class/thermal", Outcome::works,
                      std::string(thermalName(readThermalState(root))));
}

Result battery(const std::string& root) {
    const std::string api = "/sys/class/power_supply";
    const auto reading = BatteryMetrics::read(root);
    // Having no battery is normal for a desktop machine, so it does not count among the blocked
    // checks.
    if (!reading) return makeResult("battery", "Battery", api, Outcome::notApplicable);
    // A hair above the product, so that a fraction such as 0.57 (56.99999… × 100) still reads 57.
    const std::string percent =
        reading->percent
            ? std::to_string(static_cast<long long>(std::floor(*reading->percent * 100.0 + 1e-9))) + "%"
            : "?";
    // A reading may lack its percentage and still works: the sample then begins with "?". With
    // 0.57 on mains power it is "57% · AC true".
    return makeResult(
        "battery", "Battery", api, Outcome::works,
        percent + " " + std::string(kMiddleDot) + " AC " + (reading->isOnAC ? "true" : "false"));
}

Result network(const std::string& root) {
    const std::string api = "/proc/net/dev";
    const auto counters = NetworkThroughput::readCounters(std::chrono::system_clock::now(), root);
    if (!counters) return makeResult("network", "Network counters", api, Outcome::blocked);
    return makeResult("network", "Network counters", api, Outcome::works,
                      "in " + megabytes(counters->bytesIn) + " MB " + std::string(kMiddleDot) + " out " +
                          megabytes(counters->bytesOut) + " MB");
}

Result diskIO(const std::string& root) {
    const std::string api = "/proc/diskstats";
    if (const auto bytes = readFirstDiskBytesRead(root))
        return makeResult("disk.io", "Disk I/O", api, Outcome::works, "read " + megabytes(*bytes) + " MB");
    // Separates two ways of being blocked: a file that cannot be opened shows its error number,
    // while one that opens but names no whole disk has no sample.
    const int error = openErrorNumber(sysinfo::underRoot(root, "proc/diskstats"));
    if (error != 0) return makeResult("disk.io", "Disk I/O", api, Outcome::blocked, errnoSample(error));
    return makeResult("disk.io", "Disk I/O", api, Outcome::blocked);
}

// Process 1 normally belongs to root, so reading its times shows whether processes of other users
// are visible, which a restricted /proc can prevent.
Result cpuPerProcess(const std::string& root) {
    const std::string api = "/proc/1/stat";
    if (readProcessCPUTime(1, root))
        return makeResult("cpu.perprocess", "Per-process CPU", api, Outcome::works, "readable");
    return makeResult("cpu.perprocess", "Per-process CPU", api, Outcome::blocked,
                      errnoSample(openErrorNumber(sysinfo::underRoot(root, "proc/1/stat"))));
}

Result openApps(const std::string& root) {
    // The applications the desktop started: one per application unit or sandbox.
    std::set<std::string> launched;
    for (const UserProcess& process : userProcesses(sysinfo::underRoot(root, "proc"), ::getuid())) {
        if (!process.unit.empty()) launched.insert(process.unit);
        if (!process.flatpakApplication.empty())
            launched.insert(process.flatpakApplication + "/" + process.flatpakInstance);
    }
    const std::size_t count = launched.size();
    // None found is only degraded, as the user may simply have no application open.
    return makeResult("apps.open", "Open apps", "/proc/*/cgroup",
                      count > 0 ? Outcome::works : Outcome::degraded, std::to_string(count) + " apps");
}

// Follows links, so a link to a folder counts. When stat fails the answer is no, and the caller
// leaves the check out of the report instead of listing it as blocked.
bool isProbedFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reading is tried by listing the folder, writing only by asking access(), so the probe leaves
// nothing behind in it. Being unreadable decides first, even if the folder is writable; readable
// but not writable gives degraded with "readable true · writable false".
Result homebrew(const std::string& prefix) {
    const bool readable = listFolder(prefix).errorNumber == 0;
    const bool writable = ::access(prefix.c_str(), W_OK) == 0;
    const Outcome outcome = !readable ? Outcome::blocked : writable ? Outcome::works : Outcome::degraded;
    return makeResult("fs.homebrew", "Homebrew folder", prefix, outcome,
                      std::string("readable ") + (readable ? "true" : "false") + " " +
                          std::string(kMiddleDot) + " writable " + (writable ? "true" : "false"));
}

}  // namespace

// Degraded and not applicable results are in neither this count nor blockedCount(), so the two
// need not add up to the number of results.
std::size_t CapabilityProbe::Report::worksCount() const {
    return static_cast<std::size_t>(std::count_if(
        results.begin(), results.end(), [](const Result& r) { return r.outcome == Outcome::works; }));
}

std::size_t CapabilityProbe::Report::blockedCount() const {
    return static_cast<std::size_t>(std::count_if(
        results.begin(), results.end(), [](const Result& r) { return r.outcome == Outcome::blocked; }));
}

std::string CapabilityProbe::Report::textReport() const {
    std::string text = "Novra \u2014 capability probe\nsandboxed: ";
    text += isSandboxed ? "true" : "false";
    text += "\n";
    // Each result begins with a line break instead of ending with one. Together with the break
    // after the sandbox line this leaves one blank line under the header and none at the end. A
    // result reads, for example, "[WORKS] Memory (/proc/meminfo) — free 1000 pages".
    for (const Result& result : results) {
        std::string raw(rawValue(result.outcome));
        // Takes an unsigned char because toupper is undefined for negative values, which a plain
        // char can hold.
        std::transform(raw.begin(), raw.end(), raw.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        text += "\n[" + raw + "] " + result.title + " (" + result.api + ")";
        if (result.sample) text += " \u2014 " + *result.sample;
    }
    return text;
}

CapabilityProbe::Report CapabilityProbe::run(const ProbeCapabilities& capabilities) {
    return run(capabilities, Sources{});
}

CapabilityProbe::Report CapabilityProbe::run(const ProbeCapabilities& capabilities, const Sources& sources) {
    const std::string& root = sources.root;
    std::vector<Result> results;
    results.reserve(kMostChecks);
    // The order of these calls is the order of the report, since nothing sorts the results later.
    results.push_back(cpuPerCore(root));
    results.push_back(memory(root));
    results.push_back(memoryPressure(root));
    results.push_back(swap(root));
    results.push_back(uptime(root));
    results.push_back(loadAverage(root));
    results.push_back(thermal(root));
    results.push_back(battery(root));
    results.push_back(network(root));
    results.push_back(diskIO(root));
    results.push_back(cpuPerProcess(root));
    results.push_back(openApps(root));
    const std::string& home = capabilities.homeURL;
    // Avoids a doubled slash: "/home/u" and "/home/u/" both give "/home/u/.config". An empty home
    // gives "/.config".
    const auto inHome = [&home](std::string_view below) {
        return home.empty() || home.back() != '/' ? home + "/" + std::string(below)
                                                  : home + std::string(below);
    };
    // The home folders are read exactly where `capabilities` places them, not below `root`, so the
    // path shown and the path read are the same. The system folders that follow differ in the two
    // when `root` is not "/".
    results.push_back(folderCheck("fs.home", "Home folder", home, home));
    results.push_back(folderCheck("fs.config", "Settings folder", inHome(".config"), inHome(".config")));
    results.push_back(folderCheck("fs.cache", "Cache folder", inHome(".cache"), inHome(".cache")));
    results.push_back(folderCheck("fs.data", "Data folder", inHome(".local/share"), inHome(".local/share")));
    results.push_back(folderCheck("fs.applications", "Installed applications", "/usr/share/applications",
                                  sysinfo::underRoot(root, "usr/share/applications")));
    results.push_back(
        folderCheck("fs.systemCaches", "System caches", "/var/cache", sysinfo::underRoot(root, "var/cache")));
    results.push_back(folderCheck("fs.packages", "Package downloads", "/var/cache/apt/archives",
                                  sysinfo::underRoot(root, "var/cache/apt/archives")));
    // Software kept in folders of their own is tested only where it is installed.
    if (const std::string flatpak = sysinfo::underRoot(root, "var/lib/flatpak"); isProbedFolder(flatpak))
        results.push_back(folderCheck("fs.flatpak", "Flatpak applications", "/var/lib/flatpak", flatpak));
    if (const std::string snap = sysinfo::underRoot(root, "snap"); isProbedFolder(snap))
        results.push_back(folderCheck("fs.snap", "Snap applications", "/snap", snap));
    // The prefix from `sources` takes precedence when a function is set; otherwise the platform's
    // own lookup is used. An empty prefix must be ruled out along with one that is no folder, and
    // either way the report has no Homebrew entry.
    if (const std::string prefix = sources.homebrewPrefix ? sources.homebrewPrefix() : homebrewPrefix();
        !prefix.empty() && isProbedFolder(prefix))
        results.push_back(homebrew(prefix));
    // Describes the running process itself and does not depend on `root`.
    return Report{std::move(results), isSandboxed()};
}

// Fixed names that stay the same in every language, for the text report; localizedTitle() gives
// the wording for display. In both, a value outside the enumeration falls back to blocked.
std::string_view CapabilityProbe::rawValue(Outcome outcome) {
    switch (outcome) {
        case Outcome::works:
            return "works";
        case Outcome::degraded:
            return "degraded";
        case Outcome::blocked:
            return "blocked";
        case Outcome::notApplicable:
            return "notApplicable";
    }
    return "blocked";
}

std::string CapabilityProbe::localizedTitle(Outcome outcome) {
    switch (outcome) {
        case Outcome::works:
            return localized("Works");
        case Outcome::degraded:
            return localized("Degraded");
        case Outcome::blocked:
            return localized("Blocked");
        case Outcome::notApplicable:
            return localized("Not applicable");
    }
    return localized("Blocked");
}

// Lists `path` but shows `api`, so a redirected root does not appear in the result. The verdict
// comes from an actual listing, not from permission bits. A folder with 12 entries works with "12
// entries", an empty one is degraded with "0 entries", and one that denies access is blocked with
// "error 13", Linux's number for EACCES.
CapabilityProbe::Result CapabilityProbe::folderCheck(std::string id, std::string_view title, std::string api,
                                                     const std::string& path) {
    const Listing listing = listFolder(path);
    // A folder this machine does not have is no failure: it does not apply, and no error is shown.
    if (listing.errorNumber == ENOENT)
        return makeResult(std::move(id), title, std::move(api), Outcome::notApplicable);
    // Also covers a listing that broke off midway: the entries counted until then are discarded,
    // since a partial count would look like a complete one.
    if (listing.errorNumber != 0) {
        return makeResult(std::move(id), title, std::move(api), Outcome::blocked,
                          "error " + std::to_string(listing.errorNumber));
    }
    return makeResult(std::move(id), title, std::move(api),
                      listing.entries > 0 ? Outcome::works : Outcome::degraded,
                      std::to_string(listing.entries) + " entries");
}

}  // namespace novra
