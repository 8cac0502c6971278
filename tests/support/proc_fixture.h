#pragma once
// Writes the kernel files that the system readers parse (proc/stat, proc/<pid>/stat, …) below a fixture
// root, and rewrites them between two readings, as a running kernel would.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace novra::test {

// Writes `content` to `relative` below `root`, creating the folders above it and replacing what was
// there. Throws std::runtime_error naming the path when the file system refuses.
void writeKernelFile(const std::string& root, const std::string& relative, std::string_view content);

// The statistics line of one process as proc/<pid>/stat has it, with `userTicks` and `systemTicks` of
// CPU time in fields 14 and 15 and the start time `startTicks` in field 22. `name` is written between the
// parentheses as given.
std::string processStatLine(std::int32_t pid, std::string_view name, std::uint64_t userTicks,
                            std::uint64_t systemTicks, std::uint64_t startTicks = 4242);

// proc/<pid>/stat (and proc/<pid>/comm) below `root`, rewriting the process's earlier files in place.
void writeProcess(const std::string& root, std::int32_t pid, std::string_view name, std::uint64_t userTicks,
                  std::uint64_t systemTicks, std::uint64_t startTicks = 4242);

// One process of a fixture process table.
struct FixtureProcess {
    std::int32_t pid = 0;
    std::int32_t parent = 1;
    uid_t uid = 0;
    // The target of proc/<pid>/exe; empty: no link (a kernel thread).
    std::string executable = {};
    std::uint64_t startTicks = 4242;
    char state = 'S';
    // proc/<pid>/cgroup and proc/<pid>/root/.flatpak-info; empty: not written.
    std::string cgroup = {};
    std::string flatpakInfo = {};
};

// proc/<pid>/{status,stat,exe,cgroup,root/.flatpak-info} below `root`, replacing what was there.
void writeUserProcess(const std::string& root, const FixtureProcess& process);

}  // namespace novra::test
