#pragma once
// What the helper daemon does for one request: the dispatch of an operation to its command lines, run in
// order through the tool runner, and the version answer.

#include <map>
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
    MaintenanceResult performMaintenance(std::string_view rawOperation);

    static std::string_view helperVersion();

private:
    ToolRunner& runner_;
    const CommandTable commands_;
};

// The command lines this machine's tools run for each operation, and the allow-list they come from.
CommandTable installedCommandTable();
std::set<std::string> installedAllowedExecutables();

}  // namespace novra
