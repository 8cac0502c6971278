/*
 * Turns a decoded request into an encoded reply, running the tools listed for a maintenance
 * operation. A version request is answered directly; a maintenance request is looked up in the
 * command table and its lines run in order. Requests for an operation already under way share that
 * run and its result through a map guarded by a mutex, while different operations can run side by
 * side.
 */
#include "helper/privileged_service.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "shared/privileged/privileged_messages.h"
#include "shared/privileged/privileged_service_info.h"

namespace novra {

PrivilegedService::PrivilegedService(ToolRunner& runner, CommandTable commands)
    : runner_(runner), commands_(std::move(commands)) {}

std::string PrivilegedService::handle(const PrivilegedRequest& request) {
    if (request.method == PrivilegedRequest::Method::helperVersion)
        return encodeVersionReply(helperVersion());
    return encodeMaintenanceReply(performMaintenance(request.operation));
}

MaintenanceResult PrivilegedService::performMaintenance(std::string_view rawOperation) {
    const auto operation = privilegedOperationFromRawValue(rawOperation);
    // An unrecognised name and an operation absent from the table both give the end iterator, so
    // one test below refuses them.
    const auto commands = operation ? commands_.find(*operation) : commands_.end();
    if (commands == commands_.end() || commands->second.empty()) {
        return {false, std::string(privileged_messages::kUnknownOperation)};
    }

    std::shared_ptr<Run> run;
    {
        std::unique_lock lock(mutex_);
        if (const auto running = running_.find(*operation); running != running_.end()) {
            // The copied pointer keeps the run alive after its starter erased it from the map: two
            // simultaneous purges run the tools once and share one result.
            run = running->second;
            finished_.wait(lock, [&run] { return run->finished; });
            return run->result;
        }
        run = std::make_shared<Run>();
        running_.emplace(*operation, run);
    }

    MaintenanceResult result;
    try {
        // Runs without the lock, so other operations can start. An escaping exception would leave
        // the entry in the map and its waiters blocked.
        result = runLines(*operation, commands->second);
    } catch (const std::exception&) {
        result = {false, privileged_messages::cannotRun(std::strerror(ENOMEM))};
    }
    {
        std::lock_guard lock(mutex_);
        run->result = std::move(result);  // cannot throw, so the waiters are always released
        run->finished = true;
        // Erased under the lock that marks it finished, so a later request starts a new run.
        running_.erase(*operation);
    }
    finished_.notify_all();
    return run->result;
}

MaintenanceResult PrivilegedService::runLines(PrivilegedOperation operation,
                                              const std::vector<ToolCommand>& lines) {
    MaintenanceResult result;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const bool last = index + 1 == lines.size();
        std::optional<std::string> message;
        // Only the last line carries the success sentence; an earlier failure ends the run.
        if (last) message = std::string(successMessage(operation));
        result = runner_.run(lines[index], std::move(message));
        if (!result.success) return result;
    }
    return result;
}

std::string_view PrivilegedService::helperVersion() { return PrivilegedServiceInfo::kHelperVersion; }

CommandTable installedCommandTable() {
    // Only clean pages can be dropped, so sync writes out the dirty ones first.
    return {
        {PrivilegedOperation::purgeMemory,
         {{"/usr/bin/sync", {}}, {"/usr/sbin/sysctl", {"-q", "-w", "vm.drop_caches=1"}}}},
        {PrivilegedOperation::flushDNS, {{"/usr/bin/resolvectl", {"flush-caches"}}}},
        // Only the route cache: a routing table is never flushed.
        {PrivilegedOperation::refreshNetworkStack, {{"/usr/bin/ip", {"route", "flush", "cache"}}}},
        {PrivilegedOperation::rebuildSpotlightIndex, {{"/usr/bin/updatedb", {}}}},
    };
}

std::set<std::string> installedAllowedExecutables() {
    return {"/usr/bin/sync", "/usr/sbin/sysctl", "/usr/bin/resolvectl", "/usr/bin/ip", "/usr/bin/updatedb"};
}

}  // namespace novra
