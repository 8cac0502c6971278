#pragma once
// What the helper daemon does for one request: the dispatch of an operation to its command lines, run in
// order through the tool runner, and the version answer.
//
// An operation runs once at a time: a request for an operation that is running already waits for that
// run and gets its answer, so a burst of requests starts the operation's tools once, not once each.
// Different operations run side by side.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "helper/tool_runner.h"
#include "shared/privileged/privileged_message_coding.h"
#include "shared/privileged/privileged_operation.h"

namespace novra {

// The command lines of each operation, run in order; a failing line ends the operation with its answer.
using CommandTable = std::map<PrivilegedOperation, std::vector<ToolCommand>>;

class PrivilegedService {
public:
    // `runner` must outlive the service.
    PrivilegedService(ToolRunner& runner, CommandTable commands);

    // The answer to one request: always a reply, every failure included.
    std::string handle(const PrivilegedRequest& request);

    // "operação desconhecida" for anything but the exact raw value of an operation; nothing runs then.
    // Safe from several threads at once.
    MaintenanceResult performMaintenance(std::string_view rawOperation);

    static std::string_view helperVersion();

private:
    struct Run {
        bool finished = false;
        MaintenanceResult result;
    };

    MaintenanceResult runLines(PrivilegedOperation operation, const std::vector<ToolCommand>& lines);

    ToolRunner& runner_;
    const CommandTable commands_;

    std::mutex mutex_;
    std::condition_variable finished_;
    std::map<PrivilegedOperation, std::shared_ptr<Run>> running_;
};

// The command lines this machine's tools run for each operation, and the allow-list they come from.
CommandTable installedCommandTable();
std::set<std::string> installedAllowedExecutables();

}  // namespace novra
