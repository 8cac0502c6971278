#include "bench/clean_review_view_command.h"

#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localization_manager.h"
#include "app/features/clean/clean_path_list_model.h"
#include "app/features/clean/clean_review_view.h"
#include "app/features/clean/clean_view_model.h"
#include "app/features/maintenance/system_tasks_view_model.h"
#include "app/shell/support/removal_runs.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"

namespace novra {
namespace {

constexpr int kCategories = 60;
constexpr int kScrollSteps = 200;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int runCleanReviewViewCommand(const std::vector<std::string>& arguments) {
    std::int64_t count = 100'000;
    if (arguments.size() > 1) {
        std::fprintf(stderr, "usage: novra-bench clean-review-view [COUNT]\n");
        return 2;
    }
    if (arguments.size() == 1) {
        char* end = nullptr;
        count = std::strtoll(arguments[0].c_str(), &end, 10);
        if (end == arguments[0].c_str() || *end != '\0' || count < 0) {
            std::fprintf(stderr, "novra-bench: COUNT must be a whole number\n");
            return 2;
        }
    }
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    MemoryPreferenceStore preferences;
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets(group, reloader);
    RecordingSoundPlayer sounds;
    RemovalRuns runs;
    MaintenanceSources maintenanceSources;
    maintenanceSources.catalogScan = [](std::stop_token) { return std::vector<Candidate>{}; };
    maintenanceSources.otherVolumeTrashes = [](std::stop_token) { return TrashScanner::OtherVolumes{}; };
    SystemTasksViewModel maintenance(preferences, widgets, sounds, runs, maintenanceSources);
    LocalizationManager loc(preferences);

    CleanSources sources;
    sources.loadCatalog = [] {
        CleanCatalog catalog;
        for (int i = 0; i < kCategories; ++i) {
            CleanRule rule;
            rule.id = "bench.rule" + std::to_string(i);
            rule.title = "Rule " + std::to_string(i);
            catalog.rules.push_back(std::move(rule));
        }
        return catalog;
    };
    sources.scan = [count](std::vector<CleanRule>, std::stop_token) {
        auto [sender, receiver] = Channel<CleanScanner::Event>::create();
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string category = "bench.rule" + std::to_string(i % kCategories);
            sender.send(CleanScanner::Event::candidate(Candidate{
                .id = Uuid::random(),
                .path = "/home/bench/Library/Caches/" + category + "/entry-" + std::to_string(i),
                .sizeInBytes = (i * 7919) % 5'000'000,
                .category = CleanCategoryID{category},
                .reason = "Cache",
                .risk = (i % 5 == 0) ? RiskLevel::moderate : RiskLevel::low,
                .isRebuildable = true,
                .requiresAdmin = false,
                .removalMode = RemovalMode::trash,
                .protectionReason = std::nullopt,
                .identity = std::nullopt,
            }));
        }
        sender.close();
        return CleanScanStream{nullptr, std::move(receiver)};
    };
    sources.findLeftovers = [](std::stop_token) { return std::vector<Candidate>{}; };
    sources.findInstallers = [](std::stop_token) { return std::vector<InstallerFile>{}; };
    CleanViewModel model(CleanServices{.preferences = preferences,
                                       .widgets = widgets,
                                       .sounds = sounds,
                                       .removalRuns = runs,
                                       .maintenance = maintenance,
                                       .dashboard = nullptr},
                         sources);
    QEventLoop loop;
    QObject::connect(&model, &CleanViewModel::phaseChanged, [&](CleanViewModel::Phase phase) {
        if (phase != CleanViewModel::Phase::scanning) loop.quit();
    });
    model.startScan();
    if (model.phase() == CleanViewModel::Phase::scanning) loop.exec();
    if (model.phase() != CleanViewModel::Phase::review) return 1;

    CleanReviewView view(model, loc);
    view.resize(1180, 820);
    view.show();
    QApplication::processEvents();

    const auto open = Clock::now();
    view.setPathReview(CleanPathReview::all());
    view.repaint();
    const double secondsToOpen = secondsSince(open);

    QScrollBar* bar = view.listView()->verticalScrollBar();
    double slowest = 0;
    const auto scroll = Clock::now();
    for (int step = 1; step <= kScrollSteps; ++step) {
        const auto start = Clock::now();
        bar->setValue(int(std::int64_t(bar->maximum()) * step / kScrollSteps));
        view.listView()->viewport()->repaint();
        slowest = std::max(slowest, secondsSince(start));
    }
    const double secondsToScroll = secondsSince(scroll);

    std::printf("{\"rows\": %d, \"secondsToOpen\": %.6f, \"secondsToScroll\": %.6f, \"slowestStepSeconds\": %.6f}\n",
                view.listModel()->rowCount(), secondsToOpen, secondsToScroll, slowest);
    return 0;
}

}  // namespace novra
