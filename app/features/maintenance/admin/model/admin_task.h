#pragma once
// The administrative operations that run as root in the privileged helper, as the interface offers
// them: a stable identifier, the helper operation, a localized title and explanation, and a symbol.

#include <string>
#include <vector>

#include "shared/privileged/privileged_operation.h"

namespace novra {

struct AdminTask {
    // Used only inside the application; the helper is sent the operation's raw value.
    std::string id;
    PrivilegedOperation operation = PrivilegedOperation::purgeMemory;
    std::string title;
    std::string detail;
    std::string systemImage;

    bool operator==(const AdminTask&) const = default;
};

// The four tasks in the order they are offered: memory purge, DNS cache, network routes, search index.
// Built on the first call, in the interface language of that moment; later calls return the same list
// (a later language change does not retitle it).
const std::vector<AdminTask>& defaultAdminTasks();

// The first task of `tasks` that runs `operation`; null when there is none.
const AdminTask* adminTaskRunning(const std::vector<AdminTask>& tasks, PrivilegedOperation operation);

}  // namespace novra
