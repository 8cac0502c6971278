#pragma once
// The processes as quitting an application needs them: this process's pid and user, and any other process
// pinned so that what it is is read and its one signal sent while it cannot be replaced. Tests give a table
// of their own.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/process/process_handle.h"

namespace novra {

struct PinnedProcessFacts {
    std::string executablePath;  // as /proc/<pid>/exe names it
    uid_t uid = 0;               // its real user
    // Clock ticks after boot at which it started: with the pid, it tells this process from a later one.
    std::uint64_t startTicks = 0;

    friend bool operator==(const PinnedProcessFacts&, const PinnedProcessFacts&) = default;
};

class PinnedProcess {
public:
    virtual ~PinnedProcess() = default;
    // What the pinned process is; none when it has ended (a zombie included) or cannot be read.
    virtual std::optional<PinnedProcessFacts> facts() const = 0;
    virtual SignalOutcome send(int signal) = 0;
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    virtual pid_t ownPid() const = 0;
    // The real user running this program: the only user whose processes it may signal.
    virtual uid_t ownUid() const = 0;
    // The process with `pid`, pinned; nullptr when there is none.
    virtual std::unique_ptr<PinnedProcess> pin(pid_t pid) const = 0;
};

// The running system, read below `procRoot` (/proc; a fixture folder only pairs with real pids).
class SystemProcessTable : public ProcessTable {
public:
    explicit SystemProcessTable(std::string procRoot = "/proc") : procRoot_(std::move(procRoot)) {}
    pid_t ownPid() const override;
    uid_t ownUid() const override;
    std::unique_ptr<PinnedProcess> pin(pid_t pid) const override;

private:
    std::string procRoot_;
};

}  // namespace novra
