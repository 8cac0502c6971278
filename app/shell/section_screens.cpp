#include "app/shell/section_screens.h"

#include <QCoreApplication>

#include "app/access/roots/granted_root.h"
#include "app/features/ai_data/ai_data_view.h"
#include "app/features/analyze/analyze_view.h"
#include "app/features/apps/applications_view.h"
#include "app/features/clean/clean_view.h"
#include "app/features/duplicates/duplicates_view.h"
#include "app/features/maintenance/admin/memory_purge_control.h"
#include "app/features/maintenance/system_tasks_section.h"
#include "app/features/maintenance/trash_confirmation_view.h"
#include "app/features/monitoring/direct_monitor_view.h"
#include "app/features/monitoring/menu_bar_view.h"
#include "app/features/photos/photos_view.h"
#include "app/features/projects/projects_view.h"
#include "app/shell/app_context.h"

namespace novra {

namespace {

MenuBarViewModel* makeMetricsModel(AppContext& context) {
    return new MenuBarViewModel(
        PanelReadings::ofMachine(),
        PanelServices{context.widgets, context.defaults, &context.dashboard, SystemSamplingClock::shared()});
}

MonitorViewModel* makeMonitorModel() {
    return new MonitorViewModel(
        MonitorReadings::of(std::make_shared<SystemMetricsCollector>(DiskMetricsService{"/"})),
        ProcessTerminator(ownBundleIdentifier(), std::make_shared<const SystemProcessTable>()),
        SystemSamplingClock::shared());
}

std::function<QWidget*()> purgeControlMaker(AppContext& context) {
    return [&context] { return new MemoryPurgeControl(context.adminServices(), context.settingsOpener()); };
}

// The confirmation sheet of the shared Trash task, for the screens that offer it.
std::function<DestructiveConfirmationSheet*(QWidget* parent)> trashConfirmationMaker(AppContext& context) {
    return [&context](QWidget* parent) {
        return new TrashConfirmationView(context.maintenance, context.localization, parent);
    };
}

// The Monitor screen with its two models, each over a collector of its own.
QWidget* makeMonitorScreen(AppContext& context) {
    return new DirectMonitorView(makeMetricsModel(context), makeMonitorModel(), purgeControlMaker(context));
}

}  // namespace

MenuBarView* makeTrayPanel(AppContext& context, std::function<void()> openMainWindow,
                           std::function<void()> quit) {
    return new MenuBarView(
        makeMetricsModel(context), makeMonitorModel(),
        PanelContext{context.maintenance, context.history, context.localization, purgeControlMaker(context),
                     trashConfirmationMaker(context), std::move(openMainWindow), std::move(quit)});
}

SectionScreenFactory sectionScreens(AppContext& context) {
    return [&context](SidebarSection section, ContentView& view) -> QWidget* {
        if (section == SidebarSection::analyze) {
            return new AnalyzeView(AnalyzeViewContext{
                .services = AnalyzeServices{.preferences = context.defaults,
                                            .sounds = context.sounds,
                                            .removalRuns = context.removalRuns,
                                            .dashboard = &context.dashboard},
                .loc = context.localization,
                .history = context.history,
                .revealer = context.revealer,
            });
        }
        if (section == SidebarSection::applications)
            return new ApplicationsView(ApplicationsViewContext{
                .services = ApplicationsServices{.preferences = context.defaults,
                                                 .sounds = context.sounds,
                                                 .removalRuns = context.removalRuns,
                                                 .dashboard = &context.dashboard},
                .loc = context.localization,
                .access = context.applicationsAccess,
                .history = context.history,
                .openUrl = [&view](const QString& url) { view.openUrl(url); },
                .version =
                    QCoreApplication::applicationVersion().isEmpty()
                        ? std::nullopt
                        : std::optional<std::string>(QCoreApplication::applicationVersion().toStdString()),
            });
        if (section == SidebarSection::monitor) return makeMonitorScreen(context);
        if (section == SidebarSection::duplicates) {
            return new DuplicatesView(DuplicatesViewContext{
                .services = DuplicatesServices{.preferences = context.defaults,
                                               .widgets = context.widgets,
                                               .sounds = context.sounds,
                                               .removalRuns = context.removalRuns,
                                               .dashboard = &context.dashboard},
                .loc = context.localization,
                .history = context.history,
                .picker = context.folderPicker(),
                .revealer = context.revealer,
                .home = [&context]() -> std::optional<std::string> {
                    const FolderGrantState state = context.homeAccess.state();
                    if (state == FolderGrantState::needsGrant || state == FolderGrantState::expired)
                        return std::nullopt;
                    return context.homeAccess.homeURL();
                }});
        }
        if (section == SidebarSection::photos) {
            return new PhotosView(
                PhotosViewContext{.services = PhotosServices{.preferences = context.defaults,
                                                             .widgets = context.widgets,
                                                             .sounds = context.sounds,
                                                             .removalRuns = context.removalRuns,
                                                             .dashboard = &context.dashboard},
                                  .loc = context.localization,
                                  .history = context.history,
                                  .settingsOpener = context.settingsOpener()});
        }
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
                .makeTrashConfirmation = trashConfirmationMaker(context),
            },
            view.autoStartClean());
        QObject::connect(&view, &ContentView::autoStartCleanChanged, clean, &CleanView::setAutoStartScan);
        return clean;
    };
}

}  // namespace novra
