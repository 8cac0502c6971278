/*
 * Builds the widget for each section of the main window and for the tray panel out of one
 * `AppContext`, and holds the table that ties a section to its title, icon, tint, links and
 * builder. A request enters through the factory from `sectionScreens`, finds its row by section
 * and calls that row's `makeScreen`, which picks from the context what its view needs. Several
 * closures made here keep a reference to the context and read it only when called, so the context
 * must outlive the factory, the screens and the tray panel.
 */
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
#include "app/features/monitoring/tray_panel_view.h"
#include "app/features/photos/photos_view.h"
#include "app/features/projects/projects_view.h"
#include "app/shell/app_context.h"

namespace novra {

namespace {

// Each call makes a separate model, so the Monitor screen and the tray panel never share one; what
// they do share is the sampling clock and the context's services. The model has no parent here, so
// the view it is passed to has to take charge of it.
TrayPanelViewModel* makeMetricsModel(AppContext& context) {
    return new TrayPanelViewModel(
        PanelReadings::ofMachine(),
        PanelServices{context.widgets, context.defaults, &context.dashboard, SystemSamplingClock::shared()});
}

// The collector is created per call and handed over as a shared pointer, because the readings go
// on needing it after this function has returned. Its disk figures are for the file system at "/".
MonitorViewModel* makeMonitorModel() {
    return new MonitorViewModel(
        MonitorReadings::of(std::make_shared<SystemMetricsCollector>(DiskMetricsService{"/"})),
        ProcessTerminator(ownApplicationId(), std::make_shared<const SystemProcessTable>()),
        SystemSamplingClock::shared());
}

// Gives back a maker, not a control: the admin services and the settings opener are asked of the
// context at each call, and each call yields a new widget without a parent. The capture refers to
// the context itself, not to this function's parameter, so the maker stays valid after the return
// for as long as the context lives.
std::function<QWidget*()> purgeControlMaker(AppContext& context) {
    return [&context] { return new MemoryPurgeControl(context.adminServices(), context.settingsOpener()); };
}

// The confirmation sheet of the shared Trash task, for the screens that offer it.
std::function<DestructiveConfirmationSheet*(QWidget* parent)> trashConfirmationMaker(AppContext& context) {
    return [&context](QWidget* parent) {
        // The parent arrives with the call, so one maker can serve sheets over different widgets.
        return new TrashConfirmationView(context.maintenance, context.localization, parent);
    };
}

// The Monitor screen with its two models, each over a collector of its own.
QWidget* makeMonitorScreen(AppContext& context, ContentView&) {
    // The unnamed `ContentView&` is there because the row table calls its builders with the same
    // two arguments; only the Applications and Clean builders use it.
    return new DirectMonitorView(makeMetricsModel(context), makeMonitorModel(), purgeControlMaker(context));
}

QWidget* makeAnalyzeScreen(AppContext& context, ContentView&) {
    return new AnalyzeView(AnalyzeViewContext{
        .services = context.screenServices,
        .loc = context.localization,
        .history = context.history,
        .revealer = context.revealer,
    });
}

QWidget* makeApplicationsScreen(AppContext& context, ContentView& view) {
    // `openUrl` holds a reference to the content view, so this screen must not call it once that
    // view is gone. An empty application version is passed as no version, so the view can tell
    // "unknown" from a real text such as "1.2".
    return new ApplicationsView(ApplicationsViewContext{
        .services = context.screenServices,
        .loc = context.localization,
        .access = context.applicationsAccess,
        .history = context.history,
        .openUrl = [&view](const QString& url) { view.openUrl(url); },
        .version = QCoreApplication::applicationVersion().isEmpty()
                       ? std::nullopt
                       : std::optional<std::string>(QCoreApplication::applicationVersion().toStdString()),
    });
}

QWidget* makeDuplicatesScreen(AppContext& context, ContentView&) {
    return new DuplicatesView(DuplicatesViewContext{
        .services = context.screenServices,
        .loc = context.localization,
        .history = context.history,
        .picker = context.folderPicker(),
        .revealer = context.revealer,
        .home = [&context]() -> std::optional<std::string> {
            // Asked at each call instead of once at construction, so access granted or expired
            // while the screen is open counts the next time. Those two states give no home folder;
            // any other state gives its path.
            const FolderGrantState state = context.homeAccess.state();
            if (state == FolderGrantState::needsGrant || state == FolderGrantState::expired)
                return std::nullopt;
            return context.homeAccess.homeURL();
        }});
}

QWidget* makePhotosScreen(AppContext& context, ContentView&) {
    // The settings opener is fetched once, when the screen is built, unlike in the purge control's
    // maker.
    return new PhotosView(PhotosViewContext{.services = context.screenServices,
                                            .loc = context.localization,
                                            .history = context.history,
                                            .settingsOpener = context.settingsOpener()});
}

QWidget* makeProjectsScreen(AppContext& context, ContentView&) {
    return new ProjectsView(ProjectsViewContext{
        .services = context.screenServices, .loc = context.localization, .history = context.history});
}

QWidget* makeAIDataScreen(AppContext& context, ContentView&) {
    // This view gets the home access object itself, where the Duplicates screen gets only a
    // function that answers with a path or nothing.
    return new AIDataView(AIDataViewContext{.services = context.screenServices,
                                            .loc = context.localization,
                                            .homeAccess = context.homeAccess,
                                            .history = context.history});
}

QWidget* makeCleanScreen(AppContext& context, ContentView& view) {
    const QString version = QCoreApplication::applicationVersion();
    auto* clean = new CleanView(
        CleanViewContext{
            .services = context.screenServices,
            .maintenance = context.maintenance,
            .loc = context.localization,
            .dashboard = context.dashboard,
            .history = context.history,
            .version = version.isEmpty() ? std::nullopt : std::optional<std::string>(version.toStdString()),
            .taskCards = [&context](bool landing) -> QWidget* {
                // Runs when the view asks for its cards, and makes a new section each time:
                // `landing` true gives the landing form, false the grid.
                return new SystemTasksSection(
                    context.maintenance,
                    SystemTasksEnvironment{context.localization, context.grantedRoots, context.history,
                                           context.screenServices, context.settingsOpener(), homebrewPrefix},
                    landing ? SystemTasksSection::Form::landing : SystemTasksSection::Form::grid);
            },
            .makeTrashConfirmation = trashConfirmationMaker(context),
        },
        view.autoStartClean());
    // The constructor took the value as it stands now; this passes on later changes. Without the
    // first, a request made before the screen existed would be lost, and without the second, one
    // made while it is open. With `clean` as the receiver, Qt drops the connection when either
    // object is destroyed.
    QObject::connect(&view, &ContentView::autoStartCleanChanged, clean, &CleanView::setAutoStartScan);
    return clean;
}

}  // namespace

// In sidebar order: the tasks people come for first, then the live view, then the specialised cleaners.
const std::vector<SectionRow>& sectionRows() {
    // Built once, on the first call, and kept until the process ends, so references to rows stay
    // valid. Link words are separate from `raw`: Applications has `raw` "applications" but answers
    // to the link "apps", and the rows with empty `links` have no link word. An entry with a word
    // alone, such as {"clean"}, keeps the default step.
    static const std::vector<SectionRow> rows{
        {.section = SidebarSection::clean,
         .raw = "clean",
         .title = {.builtIn = BuiltInStringKey::navClean},
         .icon = {.isBrand = true},
         .tint = PaletteColor::accent,
         .links = {{"clean"}, {"quickclean", LinkStep::requestQuickClean}, {"preview", LinkStep::startScan}},
         .makeScreen = makeCleanScreen},
        {.section = SidebarSection::applications,
         .raw = "applications",
         .title = {.builtIn = BuiltInStringKey::navApplications},
         .icon = {.symbol = "square.stack.3d.up.fill"},
         .tint = PaletteColor::teal,
         .links = {{"apps"}},
         .makeScreen = makeApplicationsScreen},
        {.section = SidebarSection::analyze,
         .raw = "analyze",
         .title = {.builtIn = BuiltInStringKey::navAnalyze},
         .icon = {.symbol = "waveform.path.ecg.rectangle.fill"},
         .tint = PaletteColor::success,
         .links = {{"analyze"}},
         .makeScreen = makeAnalyzeScreen},
        // The built-in texts have no Monitor title; the string tables carry it.
        {.section = SidebarSection::monitor,
         .raw = "monitor",
         .title = {.key = "Monitor"},
         .icon = {.symbol = "waveform.path.ecg"},
         .tint = PaletteColor::teal,
         .links = {},
         .makeScreen = makeMonitorScreen},
        {.section = SidebarSection::projects,
         .raw = "projects",
         .title = {.builtIn = BuiltInStringKey::navProjects},
         .icon = {.symbol = "folder.fill"},
         .tint = PaletteColor::sand,
         .links = {},
         .makeScreen = makeProjectsScreen},
        {.section = SidebarSection::duplicates,
         .raw = "duplicates",
         .title = {.builtIn = BuiltInStringKey::navDuplicates},
         .icon = {.symbol = "doc.on.doc.fill"},
         .tint = PaletteColor::accent,
         .links = {{"duplicates"}},
         .makeScreen = makeDuplicatesScreen},
        {.section = SidebarSection::photos,
         .raw = "photos",
         .title = {.builtIn = BuiltInStringKey::navPhotos},
         .icon = {.symbol = "photo.on.rectangle.angled"},
         .tint = PaletteColor::rose,
         .links = {{"photos"}},
         .makeScreen = makePhotosScreen},
        {.section = SidebarSection::aiData,
         .raw = "aiData",
         .title = {.builtIn = BuiltInStringKey::navAIData},
         .icon = {.symbol = "brain"},
         .tint = PaletteColor::lavender,
         .links = {{"aidata"}},
         .makeScreen = makeAIDataScreen},
    };
    return rows;
}

SectionScreenFactory sectionScreens(AppContext& context) {
    return [&context](SidebarSection section, ContentView& view) -> QWidget* {
        // Nothing is cached here: asking twice for the same section builds two screens, so a
        // caller that wants to keep one must hold on to it.
        return sectionRow(section).makeScreen(context, view);
    };
}

TrayPanelView* makeTrayPanel(AppContext& context, std::function<void()> openMainWindow,
                             std::function<void()> quit) {
    // The panel gets models of its own but the same purge and confirmation makers as the screens,
    // so both places offer the same controls. The two callbacks are taken by value and moved on,
    // so they must not be used here afterwards.
    return new TrayPanelView(
        makeMetricsModel(context), makeMonitorModel(),
        PanelContext{context.maintenance, context.history, context.localization, purgeControlMaker(context),
                     trashConfirmationMaker(context), std::move(openMainWindow), std::move(quit)});
}

}  // namespace novra
