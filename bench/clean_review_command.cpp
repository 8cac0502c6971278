#include "bench/clean_review_command.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/features/clean/clean_view_model.h"
#include "app/features/maintenance/system_tasks_view_model.h"
#include "app/shell/support/removal_runs.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"

namespace novra {

namespace {

constexpr int kCategories = 60;

std::vector<Candidate> generatedFindings(std::int64_t count) {
    std::vector<Candidate> findings;
    findings.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string category = "bench.rule" + std::to_string(i % kCategories);
        findings.push_back(Candidate{
            .id = Uuid::random(),
            .path = "/home/bench/Library/Caches/" + category + "/entry-" + std::to_string(i),
            .sizeInBytes = (i % 7 == 0) ? std::nullopt : std::optional<std::int64_t>((i * 7919) % 5'000'000),
            .category = CleanCategoryID{category},
            .reason = "Cache",
            .risk = (i % 5 == 0) ? RiskLevel::moderate : RiskLevel::low,
            .isRebuildable = true,
            .requiresAdmin = false,
            .removalMode = RemovalMode::trash,
            .protectionReason = (i % 97 == 0) ? std::optional<std::string>("protegido") : std::nullopt,
            .identity = std::nullopt,
        });
    }
    return findings;
}

CleanCatalog generatedCatalog() {
    CleanCatalog catalog;
    for (int i = 0; i < kCategories; ++i) {
        const std::string id = "bench.rule" + std::to_string(i);
        CleanRule rule;
        rule.id = id;
        rule.title = id;
        rule.group = "apps";
        rule.paths = {"~/" + id};
        catalog.rules.push_back(std::move(rule));
    }
    return catalog;
}

// The producer runs on a thread of its own, as the scanner does, and is joined when the stream goes.
struct Producer {
    std::jthread thread;
};

}  // namespace

int runCleanReviewCommand(const std::vector<std::string>& arguments) {
    std::int64_t count = 100'000;
    if (arguments.size() > 1) {
        std::fprintf(stderr, "usage: novra-bench clean-review [COUNT]\n");
        return 2;
    }
    if (arguments.size() == 1) {
        try {
            count = std::stoll(arguments[0]);
        } catch (const std::exception&) {
            count = -1;
        }
        if (count < 0) {
            std::fprintf(stderr, "novra-bench: COUNT must be a whole number\n");
            return 2;
        }
    }

    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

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

    auto findings = std::make_shared<const std::vector<Candidate>>(generatedFindings(count));
    CleanSources sources;
    sources.loadCatalog = [] { return generatedCatalog(); };
    sources.scan = [findings](std::vector<CleanRule>, std::stop_token stop) {
        auto [sender, receiver] = Channel<CleanScanner::Event>::create();
        auto producer = std::make_shared<Producer>();
        producer->thread = std::jthread([findings, sender = std::move(sender), stop] {
            for (const Candidate& candidate : *findings) {
                if (stop.stop_requested()) break;
                sender.send(CleanScanner::Event::candidate(candidate));
            }
            sender.close();
        });
        return CleanScanStream{producer, std::move(receiver)};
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
    int changeSignals = 0;
    QObject::connect(&model, &CleanViewModel::changed, [&] { ++changeSignals; });

    QEventLoop loop;
    QObject::connect(&model, &CleanViewModel::phaseChanged, [&](CleanViewModel::Phase phase) {
        if (phase != CleanViewModel::Phase::scanning) loop.quit();
    });
    const auto start = std::chrono::steady_clock::now();
    model.startScan();
    if (model.phase() == CleanViewModel::Phase::scanning) loop.exec();
    // What the review shows first: its groups, sorted.
    const std::size_t groups = model.categorySummaries().size();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    std::printf("{\"candidates\": %zu, \"groups\": %zu, \"changeSignals\": %d, \"secondsToReview\": %.6f}\n",
                model.candidates().size(), groups, changeSignals, seconds.count());
    return model.phase() == CleanViewModel::Phase::review ? 0 : 1;
}

}  // namespace novra
