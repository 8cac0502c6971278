#pragma once
// The processes of the machine and the CPU time each has used, from the process folders
// (proc/<pid>/stat below a root folder).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// What the statistics line of one process says of it.
struct ProcessStatistics {
    std::string name;  // as in `ProcessCPUTime`
    char state = 0;    // 'R', 'S', … 'Z' for a zombie
    std::uint64_t cpuTimeNanoseconds = 0;
    // Clock ticks after boot at which the process started (field 22). With the pid it tells one process
    // from a later one that was given the same pid.
    std::uint64_t startTicks = 0;

    friend bool operator==(const ProcessStatistics&, const ProcessStatistics&) = default;
};

// The line "pid (name) state ppid …" of proc/<pid>/stat; nothing when it is garbled, ends before the start
// time (field 22) or the clock tick of this system is unknown.
std::optional<ProcessStatistics> parseProcessStatistics(std::string_view line);

// Reads every process's statistics again and again, as a sampler does once a second. Each process's
// statistics file stays open between readings and is read again from its start, which saves opening and
// closing it each time: a file is dropped when its process is no longer listed, when its process folder
// was replaced, or when it no longer reads (the kernel refuses to read the file of a process that ended,
// so a held file never shows a later process under the same pid). At most `heldLimit` files stay open;
// the others are opened at each reading. One reading at a time.
class ProcessStatisticsReader {
public:
    // By default at most 1024 files, and at most a quarter of this process's descriptor limit.
    explicit ProcessStatisticsReader(std::string root = "/",
                                     std::optional<std::size_t> heldLimit = std::nullopt);

    struct Entry {
        std::int32_t pid = 0;
        ProcessStatistics statistics;

        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // The processes listed now that could be read, in the folder's order; nothing when the process folder
    // cannot be listed.
    std::optional<std::vector<Entry>> read();

    std::size_t heldFileCount() const { return held_.size(); }

private:
    struct HeldFile {
        ino_t folder = 0;  // of proc/<pid>, as listed when the file was opened
        UniqueFd file;
    };

    std::string procPath_;
    std::size_t heldLimit_;
    std::unordered_map<std::int32_t, HeldFile> held_;
    std::unordered_map<std::int32_t, HeldFile> nextHeld_;  // reused between readings
};

// `ProcessDirectory(root).cpuTime(pid)`.
std::optional<ProcessCPUTime> readProcessCPUTime(std::int32_t pid, const std::string& root = "/");

// `text` with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string repairedUTF8(std::string_view text);

}  // namespace novra
