#include "app/shell/section_screens.h"

#include <QCoreApplication>

#include "app/features/clean/clean_view.h"
#include "app/shell/app_context.h"

namespace novra {

SectionScreenFactory sectionScreens(AppContext& context) {
    return [&context](SidebarSection section, ContentView& view) -> QWidget* {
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
                .version = version.isEmpty() ? std::nullopt : std::optional<std::string>(version.toStdString()),
            },
            view.autoStartClean());
        QObject::connect(&view, &ContentView::autoStartCleanChanged, clean, &CleanView::setAutoStartScan);
        return clean;
    };
}

}  // namespace novra
