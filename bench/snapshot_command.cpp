/*
 * Times three readings in each round, all below one root folder: a snapshot, the top processes and
 * the list of open applications. With no argument that root is a temporary folder filled with
 * generated proc and sys files and a home with desktop entries and programs; with an argument the
 * given root is read as it is. The generated files are written once, before the rounds, so their
 * counters stand still and every round reads the same values. The temporary folder is removed
 * before the medians are printed.
 */
#include "bench/snapshot_command.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/access/metrics/system_metrics_collector.h"
#include "app/core/apps/desktop_applications.h"
#include "app/features/monitoring/model/open_applications.h"
#include "bench/bench_clock.h"
#include "platform/sysinfo/process_cpu_time.h"

namespace novra {

namespace {

constexpr int kProcesses = 500;
constexpr int kProcessors = 8;
constexpr int kSamples = 200;
// One process in this many runs an application's program, as an open application does; every other one of
// those in the unit its desktop launched it in.
constexpr int kProcessesPerApplication = 10;

// Gives false when the parent folder cannot be made or the file cannot be opened. Making the
// parents here lets callers write their paths in any order.
bool writeFile(const std::filesystem::path& path, const std::string& content) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    return !error && file.good();
}

// The files a running kernel would offer, for kProcesses processes and kProcessors processors.
bool writeMachine(const std::filesystem::path& root) {
    std::string stat = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (int cpu = 0; cpu < kProcessors; ++cpu)
        stat += "cpu" + std::to_string(cpu) + " 81234 120 30456 912345 1234 0 321 0 0 0\n";
    stat += "intr 123456 0 0\nctxt 987654\nbtime 1700000000\nprocesses 23456\n";
    // From here on a write runs only while `ok` holds, so the first failure stops the rest and
    // reaches the caller as false.
    bool ok = writeFile(root / "proc/stat", stat);
    ok = ok && writeFile(root / "proc/meminfo",
                         "MemTotal:       16318256 kB\nMemFree:         1223456 kB\n"
                         "MemAvailable:    9123456 kB\nBuffers:          312345 kB\n"
                         "Cached:          7123456 kB\nSwapCached:         1234 kB\n"
                         "Unevictable:       12345 kB\nSwapTotal:       2097148 kB\n"
                         "SwapFree:        2000000 kB\nZswap:              4567 kB\n"
                         "KernelStack:       23456 kB\nPageTables:        45678 kB\n"
                         "SUnreclaim:       123456 kB\n");
    ok = ok && writeFile(root / "proc/pressure/memory",
                         "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"
                         "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    const std::filesystem::path supplies = root / "sys/class/power_supply";
    ok = ok && writeFile(supplies / "AC/type", "Mains\n") && writeFile(supplies / "AC/online", "1\n");
    // The first element names std::pair so that the list's type can be deduced; the bare braces
    // after it take that type. The values agree with each other: 30000000 of 60000000 is the 50
    // percent in `capacity`.
    for (const auto& [name, value] : {std::pair{"type", "Battery"},
                                      {"status", "Charging"},
                                      {"energy_now", "30000000"},
                                      {"energy_full", "60000000"},
                                      {"power_now", "15000000"},
                                      {"capacity", "50"}})
        ok = ok && writeFile(supplies / "BAT0" / name, std::string(value) + "\n");
    for (int pid = 1; ok && pid <= kProcesses; ++pid) {
        const std::string id = std::to_string(pid);
        // The two products are the user and system ticks, so the processes differ in load: pid 10
        // gets 70 and 30, pid 500 gets 3500 and 1500. The first Uid is that of the running user,
        // the one the application list is asked for later.
        ok = writeFile(root / "proc" / id / "stat",
                       id + " (worker-" + id + ") S 1 " + id + " " + id + " 0 -1 4194560 1200 0 3 0 " +
                           std::to_string(pid * 7) + " " + std::to_string(pid * 3) +
                           " 0 0 20 0 1 0 4242 10485760 300 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 "
                           "0 17 2 0 0 0 0 0\n") &&
             writeFile(root / "proc" / id / "comm", "worker-" + id + "\n") &&
             writeFile(root / "proc" / id / "status",
                       "Name:\tworker-" + id + "\nUid:\t" + std::to_string(::getuid()) + "\t0\t0\t0\n");
        std::filesystem::path executable = "/usr/bin/worker";
        // Pids 10, 20 and so on up to 500 give 50 applications. The entry's Exec and the process's
        // exe link name the same program file.
        if (ok && pid % kProcessesPerApplication == 0) {
            executable = root / "home/.local/opt" / ("app" + id) / "app";
            ok = writeFile(root / "home/.local/share/applications" / ("org.example.app" + id + ".desktop"),
                           "[Desktop Entry]\nType=Application\nName=App " + id +
                               "\nIcon=app\nExec=" + executable.string() + " %U\n") &&
                 writeFile(executable, "");
            std::error_code modeError;
            std::filesystem::permissions(executable, std::filesystem::perms::owner_all, modeError);
            // Every second application also gets a cgroup file: pid 20 is put in
            // app-gnome-org.example.app20-20.scope, which carries the name of its desktop entry,
            // while pid 10 gets none.
            if (pid % (2 * kProcessesPerApplication) == 0)
                ok = ok && writeFile(root / "proc" / id / "cgroup",
                                     "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                     "app-gnome-org.example.app" +
                                         id + "-" + id + ".scope\n");
        }
        std::error_code error;
        // The link needs no existing target, but its parent folder must exist, which the writes
        // above have seen to.
        std::filesystem::create_symlink(executable, root / "proc" / id / "exe", error);
        ok = ok && !error;
    }
    return ok;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int runSnapshotCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1) {
        std::fprintf(stderr, "usage: novra-bench snapshot [ROOT]\n");
        return 2;
    }
    std::optional<std::filesystem::path> generated;
    std::string root;
    if (arguments.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "novra-bench-machine-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "novra-bench: cannot make a temporary folder\n");
            return 1;
        }
        // mkdtemp has filled in the X's of `pattern` by now; a copy taken earlier would name no
        // folder.
        generated = pattern;
        root = pattern;
        if (!writeMachine(*generated)) {
            std::fprintf(stderr, "novra-bench: cannot write the generated machine\n");
            std::filesystem::remove_all(*generated);
            return 1;
        }
    } else {
        root = arguments[0];
    }

    SystemMetricsCollector collector(DiskMetricsService{root}, SystemMetricsSources{.root = root});
    collector.snapshot();
    collector.topProcesses(5);  // the baselines
    std::vector<double> snapshotMs, topMs, appsMs, sampleMs;
    std::size_t applications = 0;
    // The desktop of the generated machine, or of the one whose /proc is read.
    DesktopRoots roots = DesktopRoots::fromEnvironment();
    if (generated) {
        // Points the lookup at the generated home instead of the one of the user running the
        // benchmark. The `share` and `dpkg` paths below the root are not created by writeMachine.
        roots = DesktopRoots::forHome(root + "/home");
        roots.dataDirs = {root + "/share"};
        roots.dpkgInfo = root + "/dpkg";
        roots.flatpakSystem = {};
    }
    // The lambda copies `roots`, so the changes above must come before it.
    OpenApplicationLister lister([roots] { return desktopApplicationLookup(roots); });
    for (int i = 0; i < kSamples; ++i) {
        const auto start = std::chrono::steady_clock::now();
        collector.snapshot();
        const double snapshot = millisecondsSince(start);
        const auto topStart = std::chrono::steady_clock::now();
        collector.topProcesses(5);
        const double top = millisecondsSince(topStart);
        const auto appsStart = std::chrono::steady_clock::now();
        applications = lister.list(root + "/proc", ::getuid()).size();
        const double apps = millisecondsSince(appsStart);
        snapshotMs.push_back(snapshot);
        topMs.push_back(top);
        appsMs.push_back(apps);
        // Summed per round, so its median can differ from the sum of the separate medians: rounds
        // of 1+5, 2+1 and 9+1 have a median total of 6, while the separate medians 2 and 1 add up
        // to 3.
        sampleMs.push_back(snapshot + top + apps);
    }
    // Counted before the removal below, which would leave nothing to count in a generated root.
    const std::size_t processes = ProcessDirectory(root).processIds().size();
    if (generated) std::filesystem::remove_all(*generated);
    std::printf(
        "{\"processes\": %zu, \"openApplications\": %zu, \"samples\": %d, \"snapshotMs\": %.4f, "
        "\"topProcessesMs\": %.4f, \"openApplicationsMs\": %.4f, \"sampleMs\": %.4f}\n",
        processes, applications, kSamples, median(snapshotMs), median(topMs), median(appsMs),
        median(sampleMs));
    return 0;
}

}  // namespace novra
