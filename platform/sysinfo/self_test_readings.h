#pragma once
// Readings that only the capability self-test takes, below a root folder ("/" on a running system, a
// fixture tree in tests): the free memory, the load averages, the bytes read from the first disk and the
// machine's thermal state. Each returns nothing when its file cannot be read or holds no usable value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace novra {

// The "MemFree" memory of proc/meminfo counted in pages of this system's page size.
std::optional<std::uint64_t> readFreeMemoryPages(const std::string& root = "/");

// The 1, 5 and 15 minute load averages of proc/loadavg; nothing unless all three are there.
std::optional<std::array<double, 3>> readLoadAverages(const std::string& root = "/");

// The bytes read since boot (sectors read × 512) from the first whole disk that proc/diskstats lists:
// a device that sys/block also lists, other than a loop, RAM or compressed-RAM device (partitions and
// those are not disks of their own).
std::optional<std::uint64_t> readFirstDiskBytesRead(const std::string& root = "/");

enum class ThermalState { nominal, fair, serious, critical };

// The worst state over the thermal zones of sys/class/thermal: a zone at or above a "critical" or "hot"
// trip point is critical, at or above a "passive" one (the kernel throttles) serious, at or above an
// "active" one (fans run) fair, else nominal. Nothing when no zone reports a temperature.
std::optional<ThermalState> readThermalState(const std::string& root = "/");

// The error number of opening the file at `path` for reading; 0 when it opens. Tells a reader's caller
// why a reading failed: a file that could not be opened, or one that held nothing usable.
int openErrorNumber(const std::string& path);

}  // namespace novra
