#pragma once
// The maintenance views the shell hands to other screens (the Trash task's confirmation sheet, the task
// cards and the memory purge control), made as the shell makes them, for the tests of those screens.

#include <QWidget>
#include <functional>
#include <utility>

#include "app/features/maintenance/admin/memory_purge_control.h"
#include "app/features/maintenance/system_tasks_section.h"
#include "app/features/maintenance/trash_confirmation_view.h"

namespace novra::test {

// Makes the confirmation sheet of `model`'s Trash task; both must outlive the sheets.
inline std::function<DestructiveConfirmationSheet*(QWidget* parent)> trashConfirmationMaker(
    SystemTasksViewModel& model, const LocalizationManager& loc) {
    return [&model, &loc](QWidget* parent) { return new TrashConfirmationView(model, loc, parent); };
}

// The task cards of the landing (true) or of a result (false).
inline QWidget* taskCards(SystemTasksViewModel& model, SystemTasksEnvironment environment, bool landing) {
    return new SystemTasksSection(
        model, std::move(environment),
        landing ? SystemTasksSection::Form::landing : SystemTasksSection::Form::grid);
}

inline QWidget* memoryPurgeControl(AdminServices services, SettingsOpener& settings) {
    return new MemoryPurgeControl(std::move(services), settings);
}

}  // namespace novra::test
