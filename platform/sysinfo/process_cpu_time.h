#pragma once
// The processes of the machine and the CPU time each has used, from the process folders
// (proc/<pid>/stat below a root folder).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/unique_fd.h"

namespace novra {

struct ProcessCPUTime {
    // The kernel's short name of the process (at most 15 bytes), invalid UTF-8 repaired; empty when the
    // kernel gives none.
    std::string name;
    // User plus system time, in nanoseconds; wraps rather than fails.
    std::uint64_t cpuTimeNanoseconds = 0;

    friend bool operator==(const ProcessCPUTime&, const ProcessCPUTime&) = default;
};

// One open process folder, for readers that visit every process: each read is relative to it.
class ProcessDirectory {
public:
    explicit ProcessDirectory(const std::string& root = "/");

    bool isOpen() const { return fd_.valid(); }
    // The identifiers greater than 0 listed at this moment, in the folder's order; empty when the folder
    // cannot be read.
    std::vector<std::int32_t> processIds() const;
    // Nothing when the process is gone, its statistics cannot be read or are garbled, or the clock tick
    // of this system is unknown.
    std::optional<ProcessCPUTime> cpuTime(std::int32_t pid) const;

private:
    UniqueFd fd_;
};

// `ProcessDirectory(root).cpuTime(pid)`.
std::optional<ProcessCPUTime> readProcessCPUTime(std::int32_t pid, const std::string& root = "/");

// `text` with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string repairedUTF8(std::string_view text);

}  // namespace novra
