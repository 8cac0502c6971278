/*
 * Holds the fixed table of administrative operations the interface offers and a lookup from a
 * helper operation to its row. The table is built once and handed out by reference, so a pointer
 * found in it stays valid while the program runs.
 */
#include "app/features/maintenance/admin/model/admin_task.h"

#include "app/core/language/localized.h"

namespace novra {
namespace {

std::vector<AdminTask> makeDefaultAdminTasks() {
    // "network.stack" names the task; its operation still goes to the helper as "network.refresh".
    return {
        {"memory.purge", PrivilegedOperation::purgeMemory, localized("Free Inactive Memory"),
         localized(
             "Returns inactive memory pages to the system (purge). Useful when an app you quit left the "
             "Mac sluggish."),
         "memorychip"},
        {"dns.flush", PrivilegedOperation::flushDNS, localized("Flush DNS Cache"),
         localized("Clears the DNS cache and restarts the resolver. Fixes sites that stopped opening after a "
                   "network change."),
         "network"},
        {"network.stack", PrivilegedOperation::refreshNetworkStack, localized("Refresh Network Routes"),
         localized("Reloads the routing table. Helps when Wi-Fi is connected but nothing loads."),
         "antenna.radiowaves.left.and.right"},
        {"spotlight.reindex", PrivilegedOperation::rebuildSpotlightIndex,
         localized("Rebuild Spotlight Index"),
         localized(
             "Erases and rebuilds the Spotlight index of the main disk. Search gets slower for a while, "
             "then accurate again."),
         "magnifyingglass"},
    };
}

}  // namespace

const std::vector<AdminTask>& defaultAdminTasks() {
    // Initialization of a local static happens once even if several threads make the first call
    // together. The vector is const afterwards, so the addresses of its elements do not change.
    static const std::vector<AdminTask> tasks = makeDefaultAdminTasks();
    return tasks;
}

// The result points into `tasks` and lives no longer than that vector. With the default list,
// refreshNetworkStack gives the third element, whose id is "network.stack".
const AdminTask* adminTaskRunning(const std::vector<AdminTask>& tasks, PrivilegedOperation operation) {
    for (const AdminTask& task : tasks) {
        if (task.operation == operation) return &task;
    }
    return nullptr;
}

}  // namespace novra
