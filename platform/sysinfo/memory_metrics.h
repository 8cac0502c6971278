#pragma once
// The machine's memory use (proc/meminfo below a root folder) and the memory pressure the kernel
// reports (proc/pressure/memory).

#include <cstdint>
#include <optional>
#include <string>

namespace novra {

enum class MemoryPressureLevel { normal, warning, critical };

// From the share of the last 10 seconds in which some task stalled on memory ("some avg10", percent):
// under 10 normal, under 40 warning, else critical. Nothing without pressure accounting (the file is
// missing) or when the line cannot be read.
std::optional<MemoryPressureLevel> readMemoryPressureLevel(const std::string& root = "/");

struct MemoryMetrics {
    std::optional<std::int64_t> totalBytes = std::nullopt;  // physical memory; absent when reported as 0
    // In use: applications + wired + compressed, so never below the sum of the two last. Absent when 0.
    std::optional<std::int64_t> usedBytes = std::nullopt;
    std::optional<std::int64_t> wiredBytes = std::nullopt;
    std::optional<std::int64_t> compressedBytes = std::nullopt;
    // Both swap fields are absent when the swap lines are missing.
    std::optional<std::int64_t> swapUsedBytes = std::nullopt;
    std::optional<std::int64_t> swapTotalBytes = std::nullopt;
    std::optional<MemoryPressureLevel> pressureLevel = std::nullopt;

    friend bool operator==(const MemoryMetrics&, const MemoryMetrics&) = default;

    // Nothing when the memory statistics cannot be read or lack the total or the available memory.
    static std::optional<MemoryMetrics> read(const std::string& root = "/");
};

}  // namespace novra
