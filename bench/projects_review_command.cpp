/*
 * Times three steps of the projects review over made-up artifacts: filling the list, selecting all
 * of it, and reading each row's name through the accessibility interface. generatedArtifacts takes
 * the place of a disk search, so the project folders need not exist. runProjectsReviewCommand
 * builds the view around it and keeps the steps in that order, since the later two work on the
 * list the first has filled. It turns the event loop by hand while it waits.
 */
#include "bench/projects_review_command.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localization_manager.h"
#include "app/features/projects/projects_view.h"
#include "app/ui/design/candidate_list_model.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/text_label.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "bench/bench_clock.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"

namespace novra {
namespace {

// Half the artifacts below each root, sizes repeating so that equal sizes keep their order.
ScanResult<ProjectArtifactSearch> generatedArtifacts(const std::string& root, std::int64_t count) {
    static constexpr const char* kKinds[] = {"node_modules", "target", "dist", "build", ".build"};
    std::vector<ProjectArtifact> artifacts;
    artifacts.reserve(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const char* kind = kKinds[i % 5];
        // Every 97th artifact, the first included, has no size. Otherwise i = 1 gives 2919 * 4096
        // = 11,956,224 bytes, and i = 5001 gives the same again. Both roots get the same run of
        // sizes, so ties also cross from one root to the other.
        const std::optional<std::int64_t> size =
            i % 97 == 0 ? std::nullopt : std::optional<std::int64_t>((i * 7919) % 5000 * 4096);
        artifacts.push_back({root + "/project-" + std::to_string(i) + "/" + kind, kind, size, std::nullopt});
    }
    return {{std::move(artifacts), {}}, false};
}

}  // namespace

int runProjectsReviewCommand(const std::vector<std::string>& arguments) {
    std::int64_t count = 10'000;
    // The assignment runs only with exactly one argument, so none leaves 10,000. atoll gives 0 for
    // text that is not a number, which the < 1 test refuses.
    if (arguments.size() > 1 || (arguments.size() == 1 && (count = std::atoll(arguments[0].c_str())) < 1)) {
        std::fprintf(stderr, "usage: novra-bench projects-review [COUNT]\n");
        return 2;
    }
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    MemoryPreferenceStore preferences;
    LocalizationManager loc(preferences);
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    ProjectsSources sources;
    // Each of the two roots gets half, rounded down: 10,001 gives 5,000 under each.
    sources.find = [count](const std::string& root, ScanControl) {
        return generatedArtifacts(root, count / 2);
    };
    ProjectsView view(ProjectsViewContext{.services = ScreenServices{preferences, widgets, sounds, runs},
                                          .loc = loc,
                                          .history = nullptr,
                                          .sources = sources,
                                          .suggestedRoots = [] {
                                              return std::vector<std::string>{"/a", "/b"};
                                          }});
    view.resize(1180, 820);
    view.show();
    QApplication::processEvents();

    const auto listStart = Clock::now();
    view.model().scan({"/a", "/b"});
    while (view.page() != ProjectsView::Page::results) {
        if (secondsSince(listStart) > 60) return 1;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // repaint() draws at once, so the figure includes the painting and not just the change of
    // page.
    view.repaint();
    const double secondsToList = secondsSince(listStart);

    const auto selectStart = Clock::now();
    view.selectAllButton()->click();
    // Read after click() has returned, so the wait below ends when a later turn of the event loop
    // changes the summary.
    const QString before = view.selectionSummary()->text();
    while (view.selectionSummary()->text() == before) QApplication::processEvents();
    const double secondsToSelectAll = secondsSince(selectStart);
    view.repaint();
    // Shares its start with secondsToSelectAll, so it includes that time.
    const double secondsToSelectAllPainted = secondsSince(selectStart);

    // A screen reader walking the whole review: every row's element and its name.
    const auto readStart = Clock::now();
    // Null when the list offers no accessible interface; the loop is then skipped, spoken stays 0
    // and the command returns 1.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.list());
    qsizetype spoken = 0;
    for (int child = 0; list && child < list->childCount(); ++child) {
        if (QAccessibleInterface* row = list->child(child)) spoken += row->text(QAccessible::Name).size();
    }
    const double secondsToReadEveryRow = secondsSince(readStart);
    if (spoken == 0) return 1;

    std::printf(
        "{\"rows\": %d, \"secondsToList\": %.6f, \"secondsToSelectAll\": %.6f, "
        "\"secondsToSelectAllPainted\": %.6f, \"secondsToReadEveryRow\": %.6f}\n",
        view.listModel()->rowCount(), secondsToList, secondsToSelectAll, secondsToSelectAllPainted,
        secondsToReadEveryRow);
    return 0;
}

}  // namespace novra
