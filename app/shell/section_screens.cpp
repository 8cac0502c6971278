#include "app/shell/section_screens.h"

#include <QCoreApplication>

#include "app/access/roots/granted_root.h"
#include "app/features/ai_data/ai_data_view.h"
#include "app/features/clean/clean_view.h"
#include "app/features/maintenance/system_tasks_section.h"
#include "app/features/projects/projects_view.h"
#include "app/shell/app_context.h"

namespace novra {

SectionScreenFactory sectionScreens(AppContext& context) {
    return [&context](SidebarSection section, ContentView& view) -> QWidget* {
        if (section == SidebarSection::projects)
            return new ProjectsView(
                ProjectsViewContext{.services = ProjectsServices{.preferences = context.defaults,
                                                                 .sounds = context.sounds,
                                                                 .removalRuns = context.removalRuns,
                                                                 .dashboard = &context.dashboard},
                                    .loc = context.localization,
                                    .history = context.history});
        if (section == SidebarSection::aiData)
            return new AIDataView(
                AIDataViewContext{.services = AIDataServices{.preferences = context.defaults,
                                                             .widgets = context.widgets,
                                                             .sounds = context.sounds,
                                                             .removalRuns = context.removalRuns,
                                                             .dashboard = &context.dashboard},
                                  .loc = context.localization,
                                  .homeAccess = context.homeAccess,
                                  .history = context.history});
        if (section != SidebarSection::clean) return makeNotBuiltScreen(section, view);
        const QString version = QCoreApplication::applicationVersion();
        auto* clean = new CleanView(
            CleanViewContext{
                .services = CleanServices{.preferences = context.defaults,
                                          .widgets = context.widgets,
                                          .sounds = context.sounds,
                                          .removalRuns = context.removalRuns,
                                          .maintenance = context.maintenance,
                                          .dashboard = &context.dashboard},
                .loc = context.localization,
                .dashboard = context.dashboard,
                .history = context.history,
                .version =
                    version.isEmpty() ? std::nullopt : std::optional<std::string>(version.toStdString()),
                .taskCards = [&context](bool landing) -> QWidget* {
                    return new SystemTasksSection(
                        context.maintenance,
                        SystemTasksEnvironment{context.localization, context.grantedRoots, context.history,
                                               context.defaults, context.sounds, context.removalRuns,
                                               context.settingsOpener(), homebrewPrefix, &context.dashboard},
                        landing ? SystemTasksSection::Form::landing : SystemTasksSection::Form::grid);
                },
            },
            view.autoStartClean());
        QObject::connect(&view, &ContentView::autoStartCleanChanged, clean, &CleanView::setAutoStartScan);
        return clean;
    };
}

}  // namespace novra
