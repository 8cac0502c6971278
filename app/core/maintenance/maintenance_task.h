#pragma once
// The system tasks the maintenance screen offers as cards (repairing preference files, emptying the
// Trash), with how much each changes and whether it can be undone.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

struct MaintenanceTask {
    enum class Kind { repairPreferences, emptyTrash };
    enum class Impact { low, medium, high };
    static constexpr std::array<Impact, 3> kAllImpacts{Impact::low, Impact::medium, Impact::high};

    std::string id;
    std::string title;   // in the interface language
    std::string detail;  // in the interface language
    std::string systemImage;
    Impact impact = Impact::low;
    bool reversible = false;  // whether the user can undo it (the items go to the Trash)
    Kind kind = Kind::repairPreferences;

    // The tasks in card order, built on first read with the texts of the interface language of that
    // moment; a later change of language does not rebuild them. Safe from any thread.
    static const std::vector<MaintenanceTask>& all();
    // A fresh copy of the list in the current interface language.
    static std::vector<MaintenanceTask> makeAll();

    // Exact, case-sensitive: "medium" converts, "moderate" and "Medium" do not.
    static std::optional<Impact> impactFromRaw(std::string_view raw);
};

std::string_view rawValue(MaintenanceTask::Impact impact);

}  // namespace novra
