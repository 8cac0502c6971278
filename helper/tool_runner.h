#pragma once
// Runs the system tools of the maintenance operations as root: only executables on a fixed allow-list,
// with a fixed argument list and environment, working folder "/", standard streams on /dev/null and no
// other inherited descriptor, each within a deadline.
//
// A tool still running at its deadline is answered at once with the time-out sentence and asked to end
// (SIGTERM); it is killed after a grace period and always reaped, by a thread of this runner, so the
// long-lived daemon collects no zombies. When no such thread can be started, the tool is killed at once
// and reaped before the answer.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "helper/thread_starter.h"
#include "platform/fs/unique_fd.h"
#include "shared/privileged/privileged_message_coding.h"
#include "shared/privileged/privileged_service_info.h"

namespace novra {

struct ToolCommand {
    std::string executable;  // absolute path
    std::vector<std::string> arguments;

    bool operator==(const ToolCommand&) const = default;
};

class ToolRunner {
public:
    struct Limits {
        std::chrono::milliseconds deadline = PrivilegedServiceInfo::kToolDeadline;
        std::chrono::milliseconds terminationGrace = PrivilegedServiceInfo::kTerminationGrace;
    };

    // `startThread` starts the threads that stop timed-out tools (std::thread when empty).
    ToolRunner(std::set<std::string> allowedExecutables, Limits limits, ThreadStarter startThread = {});
    // Kills every timed-out tool still being stopped and reaps it.
    ~ToolRunner();
    ToolRunner(const ToolRunner&) = delete;
    ToolRunner& operator=(const ToolRunner&) = delete;

    // Runs `command` and answers with `successMessage` when it exits with status 0; every failure is an
    // answer with one of the fixed sentences, never an exception. Safe from several threads at once.
    MaintenanceResult run(const ToolCommand& command, std::optional<std::string> successMessage);

    // Whether `path` is on the allow-list (exact text).
    bool isAllowedExecutable(const std::string& path) const;

    // Blocks until every tool that ran past its deadline has ended and been reaped.
    void waitForStoppedTools();

private:
    struct Stopping;
    void stopLater(pid_t pid, UniqueFd pidfd);
    void collectFinishedStoppers();

    const std::set<std::string> allowedExecutables_;
    const Limits limits_;
    const ThreadStarter startThread_;
    UniqueFd shutdown_;  // eventfd: readable once the runner goes away

    std::mutex mutex_;
    std::vector<std::unique_ptr<Stopping>> stopping_;
};

}  // namespace novra
