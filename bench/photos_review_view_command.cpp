#include "bench/photos_review_view_command.h"

#include <QApplication>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localization_manager.h"
#include "app/features/photos/photo_group_list.h"
#include "app/features/photos/photos_view.h"
#include "app/ui/design/motion.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "bench/bench_clock.h"
#include "bench/clean_review_fixture.h"
#include "platform/access/settings_opener.h"
#include "platform/desktop/sound_player.h"
#include "platform/photos/photo_library_access.h"
#include "platform/preferences/preference_store.h"

namespace novra {
namespace {

constexpr int kScrollSteps = 200;
constexpr int kPhotosPerGroup = 4;
constexpr int kPhaseChangeTiles = 5000;

std::vector<PhotoGroup> generatedPhotoGroups(std::int64_t count) {
    std::vector<PhotoGroup> groups;
    groups.reserve(static_cast<std::size_t>(count));
    for (std::int64_t g = 0; g < count; ++g) {
        PhotoGroup group;
        group.kind = PhotoGroupKind::duplicates;
        for (int m = 0; m < kPhotosPerGroup; ++m) {
            PhotoSample sample;
            sample.id = "/bench/Pictures/" + std::to_string(g) + "-" + std::to_string(m) + ".jpg";
            sample.pixelWidth = 4032;
            sample.pixelHeight = 3024;
            sample.sharpness = 100;
            group.members.push_back(std::move(sample));
        }
        group.id = group.members.front().id;
        group.keeperID = group.members.front().id;
        groups.push_back(std::move(group));
    }
    return groups;
}

// Whether the screen is drawing a move: a picture of its old page fading out over the new one.
bool drawsAMove(const QWidget& screen) {
    return screen.findChild<QWidget*>(QLatin1String(kMotionSnapshotName)) != nullptr;
}

// A Photos screen whose analysis hands back `groups`, shown at the size the bench draws it.
std::unique_ptr<PhotosView> shownPhotosView(ScreenServices services, const LocalizationManager& loc,
                                            SettingsOpener& opener, const std::vector<PhotoGroup>& groups) {
    auto view = std::make_unique<PhotosView>(PhotosViewContext{
        .services = services,
        .loc = loc,
        .history = nullptr,
        .settingsOpener = opener,
        .sources = PhotosSources{.libraryRoot = "/bench/Pictures",
                                 .askAccess = [] { return true; },
                                 .analyzeLibrary =
                                     [&groups](ScanControl) {
                                         return ScanResult<PhotoAnalysisResult>{
                                             PhotoAnalysisResult{
                                                 groups,
                                                 static_cast<std::int64_t>(groups.size()) * kPhotosPerGroup},
                                             false};
                                     }}});
    view->resize(1212, 900);
    view->show();
    QApplication::processEvents();
    return view;
}

struct PhaseChange {
    bool moved = false;
    double longestStepSeconds = 0;       // the first time in the process
    double longestStepAgainSeconds = 0;  // "Analyze Again" from the review
};

// From "Analyze Photos" through the analysis to the review of `groups`, with motion on, and then once more
// from the review's "Analyze Again": the longest time between two turns of the event loop while the pages
// change and their moves are drawn.
PhaseChange measurePhaseChange(ScreenServices services, const LocalizationManager& loc,
                               SettingsOpener& opener, const std::vector<PhotoGroup>& groups) {
    const std::unique_ptr<PhotosView> shown = shownPhotosView(services, loc, opener, groups);
    PhotosView& view = *shown;

    // A timer of no interval fires once each turn of the event loop; the time between two is one step.
    PhaseChange change;
    double longest = 0;
    Clock::time_point last = Clock::now();
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
        change.moved = change.moved || drawsAMove(view);
    });
    const auto analyzeAndSettle = [&] {
        longest = 0;
        turn.start();
        last = Clock::now();
        view.model().analyze();
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        // Until the analysis has ended, the review stands and its move has been drawn.
        while ((view.model().phase() != PhotosViewModel::Phase::review || drawsAMove(view) ||
                view.page() != PhotosView::Page::review) &&
               Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        turn.stop();
        return longest;
    };
    change.longestStepSeconds = analyzeAndSettle();
    change.longestStepAgainSeconds = analyzeAndSettle();
    return change;
}

}  // namespace

int runPhotosReviewViewCommand(const std::vector<std::string>& arguments) {
    const std::optional<std::int64_t> count = arguments.empty()
                                                  ? std::optional<std::int64_t>(5000)
                                                  : benchFindingCount(arguments, "photos-review-view");
    if (!count) return 2;
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    MemoryPreferenceStore preferences;
    preferences.set(PhotoLibraryAccess::kPreferenceKey, "authorized");
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    RecordingSettingsOpener opener;
    LocalizationManager loc(preferences);
    const std::vector<PhotoGroup> groups = generatedPhotoGroups(*count);

    const std::unique_ptr<PhotosView> shown =
        shownPhotosView(ScreenServices{preferences, widgets, sounds, runs}, loc, opener, groups);
    PhotosView& view = *shown;

    view.model().analyze();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (view.model().phase() != PhotosViewModel::Phase::review && Clock::now() < deadline)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (view.model().phase() != PhotosViewModel::Phase::review) return 1;
    // From the analysis's result in the model to the painted review.
    const auto open = Clock::now();
    view.refreshNow();
    view.repaint();
    const double secondsToOpen = secondsSince(open);
    if (!view.groupList()) return 1;

    QScrollBar* bar = view.groupList()->verticalScrollBar();
    double slowest = 0;
    const auto scroll = Clock::now();
    for (int step = 1; step <= kScrollSteps; ++step) {
        const auto start = Clock::now();
        bar->setValue(int(std::int64_t(bar->maximum()) * step / kScrollSteps));
        view.groupList()->viewport()->repaint();
        slowest = std::max(slowest, secondsSince(start));
    }
    const double secondsToScroll = secondsSince(scroll);

    // The change of page to a review of 5,000 photo tiles, drawn moving, on a screen of its own: this one
    // leaves, so that it draws nothing more (its own move to the review may not have ended).
    view.hide();
    unsetenv("NOVRA_REDUCE_MOTION");
    const std::vector<PhotoGroup> phaseGroups = generatedPhotoGroups(kPhaseChangeTiles / kPhotosPerGroup);
    const PhaseChange change =
        measurePhaseChange(ScreenServices{preferences, widgets, sounds, runs}, loc, opener, phaseGroups);

    std::printf(
        "{\"groups\": %d, \"photos\": %lld, \"secondsToOpen\": %.6f, \"secondsToScroll\": %.6f, "
        "\"slowestStepSeconds\": %.6f, \"phaseChangeTiles\": %d, \"phaseChangeMoved\": %s, "
        "\"phaseChangeLongestStepSeconds\": %.6f, \"phaseChangeAgainLongestStepSeconds\": %.6f}\n",
        view.groupList()->groupModel().rowCount(), static_cast<long long>(*count) * kPhotosPerGroup,
        secondsToOpen, secondsToScroll, slowest, kPhaseChangeTiles, change.moved ? "true" : "false",
        change.longestStepSeconds, change.longestStepAgainSeconds);
    return 0;
}

}  // namespace novra
