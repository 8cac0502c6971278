/*
 * Turns cumulative CPU and process counters into percentages by comparing each reading with the
 * one kept from an earlier call, so a first call only sets a baseline and yields no usage.
 * snapshot() and cpuMetrics() share the CPU baseline, so each measures from whichever ran last;
 * topProcesses() keeps its own baseline and timestamp. These three calls hold one mutex while they
 * read and replace that state.
 */
#include "app/access/metrics/system_metrics_collector.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "app/core/language/localized.h"
#include "platform/sysinfo/memory_metrics.h"

namespace novra {

namespace {

// Unaffected by changes to the wall clock, which would distort the elapsed time between two
// process samples.
double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A counter that did not grow (or went back) contributes nothing.
std::uint64_t grown(std::uint64_t current, std::uint64_t previous) {
    return current > previous ? current - previous : 0;
}

double clampedPercent(double value) {
    if (!(value > 0)) return 0;
    return std::min(value, 100.0);
}

// Fills in only the clocks the caller left empty, so later code can call both without checking.
SystemMetricsSources withSystemClocks(SystemMetricsSources sources) {
    if (!sources.now) sources.now = [] { return std::chrono::system_clock::now(); };
    if (!sources.uptimeSeconds) sources.uptimeSeconds = monotonicSeconds;
    return sources;
}

}  // namespace

// The parameter has been moved from by the time the reader is built, hence sources_.root; sources_
// must therefore be initialised before processReader_.
SystemMetricsCollector::SystemMetricsCollector(DiskMetricsService diskMetrics, SystemMetricsSources sources)
    : diskMetrics_(std::move(diskMetrics)),
      sources_(withSystemClocks(std::move(sources))),
      processReader_(sources_.root) {}

SystemMetricsSnapshot SystemMetricsCollector::snapshot() {
    std::lock_guard lock(mutex_);
    SystemMetricsSnapshot snapshot;
    snapshot.cpu = cpuMetricsLocked();
    snapshot.memory = MemoryMetrics::read(sources_.root);
    snapshot.disk = diskMetrics_.snapshot();
    if (const auto boot = systemBootDate(sources_.root)) {
        const double seconds = std::chrono::duration<double>(sources_.now() - *boot).count();
        // A boot date at or after the current time, as after the clock was set back, leaves the
        // uptime untouched.
        if (seconds > 0) snapshot.uptimeSeconds = seconds;
    }
    snapshot.battery = BatteryMetrics::read(sources_.root);
    return snapshot;
}

std::optional<CPUMetrics> SystemMetricsCollector::cpuMetrics() {
    std::lock_guard lock(mutex_);
    return cpuMetricsLocked();
}

// Needs the mutex held by the caller. A failed read keeps the old baseline, so the next good one
// covers the longer interval.
std::optional<CPUMetrics> SystemMetricsCollector::cpuMetricsLocked() {
    auto current = readCPUTicks(sources_.root);
    if (!current) return std::nullopt;
    // With a different number of cores the indexes no longer pair up, so this reading becomes a
    // new baseline.
    if (!previousCPUTicks_ || previousCPUTicks_->size() != current->size()) {
        previousCPUTicks_ = std::move(current);
        return std::nullopt;
    }
    CPUMetrics metrics;
    metrics.perCoreUsagePercent.reserve(current->size());
    std::uint64_t busySum = 0;
    std::uint64_t totalSum = 0;
    for (std::size_t i = 0; i < current->size(); ++i) {
        const CoreTicks& now = (*current)[i];
        const CoreTicks& before = (*previousCPUTicks_)[i];
        // For example, user +30, system +10, nice +0 and idle +60 give 40 busy of 100 ticks, or 40
        // percent.
        const std::uint64_t busy =
            grown(now.user, before.user) + grown(now.system, before.system) + grown(now.nice, before.nice);
        const std::uint64_t total = busy + grown(now.idle, before.idle);
        busySum += busy;
        totalSum += total;
        if (total == 0) {
            // An empty entry keeps later cores at their own index and avoids dividing by zero.
            metrics.perCoreUsagePercent.push_back(std::nullopt);
        } else {
            metrics.perCoreUsagePercent.push_back(
                clampedPercent(static_cast<double>(busy) / static_cast<double>(total) * 100.0));
        }
    }
    // Uses summed ticks rather than the mean of the core percentages, so cores weigh in by the
    // ticks they counted.
    if (totalSum > 0)
        metrics.totalUsagePercent =
            clampedPercent(static_cast<double>(busySum) / static_cast<double>(totalSum) * 100.0);
    previousCPUTicks_ = std::move(current);
    return metrics;
}

std::optional<std::vector<ProcessSample>> SystemMetricsCollector::topProcesses(std::size_t limit) {
    std::lock_guard lock(mutex_);
    auto processes = processReader_.read();
    if (!processes || processes->empty()) return std::nullopt;
    const double now = sources_.uptimeSeconds();

    std::unordered_map<std::int32_t, ProcessCPUAccumulator>& current = currentProcessSamples_;
    current.clear();
    current.reserve(processes->size());
    for (ProcessStatisticsReader::Entry& process : *processes)
        current.emplace(process.pid, ProcessCPUAccumulator{std::move(process.statistics.name),
                                                           process.statistics.cpuTimeNanoseconds,
                                                           process.statistics.startTicks});

    std::optional<std::vector<ProcessSample>> result;
    const double elapsed = previousProcessSampledAt_ ? now - *previousProcessSampledAt_ : 0;
    if (!previousProcessSamples_.empty() && elapsed > 0) {
        std::vector<ProcessSample> samples;
        samples.reserve(current.size());
        for (const auto& [pid, sample] : current) {
            const auto previous = previousProcessSamples_.find(pid);
            // Skips processes without a comparable earlier sample: new ones, a pid reused by
            // another process (its start ticks differ), or CPU time that went back.
            if (previous == previousProcessSamples_.end() ||
                sample.startTicks != previous->second.startTicks ||
                sample.cpuTimeNanoseconds < previous->second.cpuTimeNanoseconds)
                continue;
            const double seconds =
                static_cast<double>(sample.cpuTimeNanoseconds - previous->second.cpuTimeNanoseconds) / 1e9;
            // A share of one core, not capped at 100: 3 CPU seconds over 2 elapsed seconds give
            // 150.
            double percent = seconds / elapsed * 100.0;
            if (!(percent >= 0)) percent = 0;
            samples.push_back(ProcessSample{pid, sample.name, percent});
        }
        // Fewer than two comparable processes give no result, though the reading still becomes the
        // baseline.
        if (samples.size() >= 2) {
            // Equal shares are ordered by pid, because the map's iteration order is unspecified.
            const auto byShare = [](const ProcessSample& a, const ProcessSample& b) {
                return a.cpuPercent != b.cpuPercent ? a.cpuPercent > b.cpuPercent : a.pid < b.pid;
            };
            const std::size_t kept = std::min(limit, samples.size());
            std::partial_sort(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(kept),
                              samples.end(), byShare);
            samples.resize(kept);
            // Done after trimming, so only the kept rows need a fallback name.
            for (ProcessSample& sample : samples)
                if (sample.name.empty()) sample.name = localized("Process %d", {sample.pid});
            result = std::move(samples);
        }
    }
    // Runs even without a result, so the next call can compare. The swap leaves the old map in the
    // scratch member, which the next call clears and refills.
    previousProcessSamples_.swap(current);
    previousProcessSampledAt_ = now;
    return result;
}

}  // namespace novra
