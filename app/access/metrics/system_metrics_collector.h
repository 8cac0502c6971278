#pragma once
// Samples the machine for one owner (the monitor, the menu-bar panel): keeps the previous CPU ticks and
// the previous CPU time of every process, because CPU shares are differences between two samples. Each
// owner has its own collector, so their baselines are independent.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/access/metrics/disk_metrics_service.h"
#include "app/access/metrics/system_metrics_snapshot.h"
#include "platform/sysinfo/proc_stat.h"
#include "platform/sysinfo/process_cpu_time.h"
#include "platform/time/date.h"

namespace novra {

// Where the collector reads from and the clocks it uses; tests give a fixture tree and fake clocks.
struct SystemMetricsSources {
    std::string root = "/";  // below it: proc/ and sys/
    // Wall clock, for the time since boot; the system's when empty.
    std::function<Date()> now = nullptr;
    // Monotonic seconds, for the process shares; the system's when empty.
    std::function<double()> uptimeSeconds = nullptr;
};

class SystemMetricsCollector {
public:
    explicit SystemMetricsCollector(DiskMetricsService diskMetrics, SystemMetricsSources sources = {});

    // CPU (see `cpuMetrics`), memory, the disk, the time since boot and the battery. Never fails: what
    // cannot be read is absent. The first call after creation has no `cpu`.
    SystemMetricsSnapshot snapshot();

    // The CPU shares since the previous call (of this or of `snapshot`), and the new baseline. Nothing
    // on the first call, when the processor count changed (the baseline restarts), or when the ticks
    // cannot be read (the baseline is kept). `snapshot` calls it, so a caller of `snapshot` should not.
    std::optional<CPUMetrics> cpuMetrics();

    // The busiest processes since the previous call: at most `limit`, by CPU share (highest first, equal
    // shares by lower pid). Nothing on the first call, when the processes cannot be listed (the baseline
    // is kept), when no time passed, or when fewer than two processes could be measured. A process seen
    // for the first time is not measured, nor one under a reused pid (another start time, or a CPU time
    // that went down). A process without a name is listed as "Process <pid>" in the interface language.
    std::optional<std::vector<ProcessSample>> topProcesses(std::size_t limit);

private:
    struct ProcessCPUAccumulator {
        std::string name;  // as the kernel gives it; empty when it gives none
        std::uint64_t cpuTimeNanoseconds = 0;
        std::uint64_t startTicks = 0;
    };

    std::optional<CPUMetrics> cpuMetricsLocked();

    const DiskMetricsService diskMetrics_;
    const SystemMetricsSources sources_;
    // One call at a time, so a baseline is never read and written at once.
    std::mutex mutex_;
    std::optional<std::vector<CoreTicks>> previousCPUTicks_;
    // Keeps each process's statistics file open between two calls of `topProcesses`.
    ProcessStatisticsReader processReader_;
    std::unordered_map<std::int32_t, ProcessCPUAccumulator> previousProcessSamples_;
    std::unordered_map<std::int32_t, ProcessCPUAccumulator> currentProcessSamples_;  // reused between calls
    std::optional<double> previousProcessSampledAt_;
};

}  // namespace novra
