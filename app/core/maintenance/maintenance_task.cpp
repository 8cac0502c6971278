/*
 * Supplies the two maintenance tasks as data and turns an impact level into its raw string and
 * back. makeAll() builds the list afresh, looking up each title and detail through localized() at
 * that moment. all() calls it once and then hands every caller a reference to that same list.
 */
#include "app/core/maintenance/maintenance_task.h"

#include "app/core/language/localized.h"

namespace novra {

std::string_view rawValue(MaintenanceTask::Impact impact) {
    switch (impact) {
        case MaintenanceTask::Impact::low:
            return "low";
        case MaintenanceTask::Impact::medium:
            return "medium";
        case MaintenanceTask::Impact::high:
            return "high";
    }
    // Reached only by a value outside the three enumerators.
    return "low";
}

// Searches kAllImpacts through rawValue, so both directions share one set of strings; an impact
// missing from that array would never convert back.
std::optional<MaintenanceTask::Impact> MaintenanceTask::impactFromRaw(std::string_view raw) {
    for (Impact impact : kAllImpacts) {
        if (rawValue(impact) == raw) return impact;
    }
    return std::nullopt;
}

std::vector<MaintenanceTask> MaintenanceTask::makeAll() {
    return {
        MaintenanceTask{
            "repair.preferences",
            localized("Repair Corrupted Preferences"),
            localized(
                "Looks for unreadable or empty preference files (.plist) and, after your review, moves them "
                "to the Trash. macOS regenerates each preference automatically."),
            "wrench.and.screwdriver",
            Impact::low,
            true,
            Kind::repairPreferences,
        },
        MaintenanceTask{
            "trash.empty",
            localized("Empty the Trash"),
            localized(
                "Permanently deletes what\u2019s in the Trash and frees up the space. This is the only Novra "
                "action that can NOT be undone \u2014 review the Trash first."),
            "trash",
            Impact::high,
            false,
            Kind::emptyTrash,
        },
    };
}

const std::vector<MaintenanceTask>& MaintenanceTask::all() {
    // A function-local static is initialised once even when several threads arrive together: the
    // others wait until makeAll() has returned.
    static const std::vector<MaintenanceTask> tasks = makeAll();
    return tasks;
}

}  // namespace novra
