/*
 * Supplies the Clean screen's model and view with made-up data, so that benches can drive them
 * without a real scan. For the model alone, a list generated in advance is streamed from a
 * separate thread into a channel, and scanToReview turns an event loop until the scan has ended.
 * For the whole screen, CleanScreenParts holds what a view needs besides its sources, and the
 * caller brings those. The finders set up here report nothing, so the results hold only the
 * supplied findings.
 */
#include "bench/clean_review_fixture.h"

#include <QApplication>
#include <QEventLoop>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

namespace novra {

namespace {

// Findings and catalog build their ids from the same prefix and this number, so each finding's
// category has a rule.
constexpr int kCategories = 60;

std::vector<Candidate> generatedFindings(std::int64_t count) {
    std::vector<Candidate> findings;
    findings.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        // Categories take turns: findings 1 and 61 both fall into bench.rule1.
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
    // The destructor of a jthread joins, so whoever drops the last reference to the producer waits
    // for the thread to end.
    std::jthread thread;
};

MaintenanceSources quietMaintenance() {
    MaintenanceSources sources;
    sources.otherVolumeTrashes = [](std::stop_token) { return ScanResult<TrashScanner::OtherVolumes>{}; };
    return sources;
}

CleanSources streamingSources(std::int64_t count) {
    // Generated when the sources are made, before a scan starts, so a timed scan does not include
    // it.
    auto findings = std::make_shared<const std::vector<Candidate>>(generatedFindings(count));
    CleanSources sources;
    sources.loadCatalog = [] { return generatedCatalog(); };
    sources.scan = [findings](std::vector<CleanRule>, ScanControl control) {
        const std::stop_token stop = control.stopToken();
        auto [sender, receiver] = Channel<CleanScanner::Event>::create();
        auto producer = std::make_shared<Producer>();
        // The thread shares ownership of the list, which therefore stays valid even if the sources
        // are gone first.
        producer->thread = std::jthread([findings, sender = std::move(sender), stop] {
            for (const Candidate& candidate : *findings) {
                // This is the token of the scan's control, so stopping the scan ends the loop
                // early. The channel is closed either way, which tells the reader that no more
                // will come.
                if (stop.stop_requested()) break;
                sender.send(CleanScanner::Event::candidate(candidate));
            }
            sender.close();
        });
        return CleanScanStream{producer, std::move(receiver)};
    };
    sources.findLeftovers = [](std::stop_token) { return ScanResult<std::vector<Candidate>>{}; };
    sources.findInstallers = [](std::stop_token) { return ScanResult<std::vector<InstallerFile>>{}; };
    return sources;
}

}  // namespace

// Gives 100,000 without an argument and nothing after printing an error. Zero is accepted and
// yields an empty list.
std::optional<std::int64_t> benchFindingCount(const std::vector<std::string>& arguments,
                                              const char* command) {
    if (arguments.size() > 1) {
        std::fprintf(stderr, "usage: novra-bench %s [COUNT]\n", command);
        return std::nullopt;
    }
    if (arguments.empty()) return 100'000;
    std::int64_t count = -1;
    try {
        std::size_t used = 0;
        count = std::stoll(arguments[0], &used);
        // stoll stops at the first character that is not a digit: for "12x" it has used 2 of 3
        // characters, so the text is refused. Text without a number or out of range throws and is
        // refused as well.
        if (used != arguments[0].size()) count = -1;
    } catch (const std::exception&) {
        count = -1;
    }
    if (count < 0) {
        std::fprintf(stderr, "novra-bench: COUNT must be a whole number\n");
        return std::nullopt;
    }
    return count;
}

CleanReviewFixture::CleanReviewFixture(std::int64_t count) : CleanReviewFixture(streamingSources(count)) {}

CleanReviewFixture::CleanReviewFixture(CleanSources sources)
    : maintenance(ScreenServices{preferences, widgets, sounds, runs}, quietMaintenance()),
      model(ScreenServices{preferences, widgets, sounds, runs}, maintenance, std::move(sources)) {}

bool CleanReviewFixture::scanToReview() {
    QEventLoop loop;
    // With the loop as context object the connection ends when the loop does, so the lambda can't
    // run later with a dangling reference.
    QObject::connect(&model, &CleanViewModel::phaseChanged, &loop, [&](CleanViewModel::Phase phase) {
        if (phase != CleanViewModel::Phase::scanning) loop.quit();
    });
    model.startScan();
    // The scan may already be over when startScan returns. A quit sent before exec has no effect,
    // so entering the loop then would wait without end.
    if (model.phase() == CleanViewModel::Phase::scanning) loop.exec();
    return model.phase() == CleanViewModel::Phase::review;
}

CleanScreenParts::CleanScreenParts() : maintenance(services(), quietMaintenance()) {
    // Fixed figures and an empty scan keep the dashboard independent of the machine: 182.4 of 500
    // GB are free, and the scan's channel is closed before anyone reads it.
    DashboardSources still;
    still.readDisk = [] { return DiskSnapshot{.totalBytes = 500'000'000'000, .freeBytes = 182'400'000'000}; };
    still.loadRules = [] { return std::vector<CleanRule>{}; };
    still.scan = [](std::vector<CleanRule>, std::stop_token) {
        auto [sender, receiver] = Channel<CleanScanner::Event>::create();
        sender.close();
        return RecoverableScan{nullptr, std::move(receiver)};
    };
    still.now = [] { return std::chrono::steady_clock::now(); };
    dashboard = std::make_unique<DashboardViewModel>(still);
}

CleanScreenParts::~CleanScreenParts() = default;

std::unique_ptr<CleanView> CleanScreenParts::showView(CleanSources sources,
                                                      std::shared_ptr<const HistoryContainer> history) {
    auto view = std::make_unique<CleanView>(CleanViewContext{.services = services(),
                                                             .maintenance = maintenance,
                                                             .loc = loc,
                                                             .dashboard = *dashboard,
                                                             .history = std::move(history),
                                                             .sources = std::move(sources)},
                                            false);
    view->resize(1180, 820);
    view->show();
    // Handles the events that showing the window has queued, so the caller gets a view that is
    // ready for clicks. A QApplication must exist by then.
    QApplication::processEvents();
    return view;
}

}  // namespace novra
