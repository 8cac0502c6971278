#pragma once
// The readings of one sample of the machine, as the monitor, the menu-bar panel and the widgets show
// them. Every reading that may be missing is optional.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sysinfo/battery_metrics.h"
#include "platform/sysinfo/memory_metrics.h"
#include "platform/sysinfo/volume_space.h"

namespace novra {

struct CPUMetrics {
    std::optional<double> totalUsagePercent = std::nullopt;  // 0 to 100
    // One per processor in the kernel's order, 0 to 100; absent for a processor on which no tick elapsed.
    std::vector<std::optional<double>> perCoreUsagePercent;

    friend bool operator==(const CPUMetrics&, const CPUMetrics&) = default;
};

struct SystemMetricsSnapshot {
    std::optional<CPUMetrics> cpu = std::nullopt;
    std::optional<MemoryMetrics> memory = std::nullopt;
    // Always filled by the collector; its own fields may be absent.
    std::optional<DiskSnapshot> disk = std::nullopt;
    std::optional<double> uptimeSeconds = std::nullopt;
    std::optional<BatteryMetrics> battery = std::nullopt;  // absent without an internal battery

    friend bool operator==(const SystemMetricsSnapshot&, const SystemMetricsSnapshot&) = default;
};

struct ProcessSample {
    std::int32_t pid = 0;
    std::string name;
    // 100 is one processor fully busy, so a process that keeps several busy goes above 100.
    double cpuPercent = 0;

    friend bool operator==(const ProcessSample&, const ProcessSample&) = default;
};

}  // namespace novra
