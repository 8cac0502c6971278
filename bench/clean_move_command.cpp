#include "bench/clean_move_command.h"

#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/core/history/history_container.h"
#include "app/features/clean/clean_executing_view.h"
#include "bench/clean_review_fixture.h"

namespace novra {
namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kCategory = "bench.caches";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// `count` small files in `folder`, each a finding of one low-risk category (preselected).
std::vector<Candidate> makeFiles(const stdfs::path& folder, std::int64_t count) {
    std::error_code error;
    stdfs::create_directories(folder, error);
    std::vector<Candidate> findings;
    findings.reserve(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const stdfs::path path = folder / ("entry-" + std::to_string(i));
        std::ofstream(path, std::ios::binary) << "cache";
        findings.push_back(Candidate{.id = Uuid::random(),
                                     .path = path.string(),
                                     .sizeInBytes = 5,
                                     .category = CleanCategoryID{kCategory},
                                     .reason = "Cache",
                                     .risk = RiskLevel::low,
                                     .isRebuildable = true,
                                     .requiresAdmin = false,
                                     .removalMode = RemovalMode::trash,
                                     .protectionReason = std::nullopt,
                                     .identity = std::nullopt});
    }
    return findings;
}

CleanSources sourcesOver(std::vector<Candidate> findings) {
    auto shared = std::make_shared<const std::vector<Candidate>>(std::move(findings));
    CleanSources sources;
    sources.loadCatalog = [] {
        CleanCatalog catalog;
        CleanRule rule;
        rule.id = kCategory;
        rule.title = kCategory;
        rule.group = "apps";
        rule.paths = {"~/.cache/bench"};
        catalog.rules.push_back(std::move(rule));
        return catalog;
    };
    sources.scan = [shared](std::vector<CleanRule>, ScanControl) {
        auto [sender, receiver] = Channel<CleanScanner::Event>::create();
        for (const Candidate& candidate : *shared) sender.send(CleanScanner::Event::candidate(candidate));
        sender.close();
        return CleanScanStream{nullptr, std::move(receiver)};
    };
    sources.findLeftovers = [](std::stop_token) { return ScanResult<std::vector<Candidate>>{}; };
    sources.findInstallers = [](std::stop_token) { return ScanResult<std::vector<InstallerFile>>{}; };
    sources.recheckLeftovers = [](const std::vector<Candidate>& leftovers) { return leftovers; };
    return sources;
}

struct MoveRun {
    double seconds = -1;
    std::size_t moved = 0;
    int counterChanges = 0;
    double longestGapSeconds = 0;  // between two counts shown (window only)
};

// Moves `count` files of `home` to its Trash, with the executing card on screen or not.
MoveRun timeMove(const stdfs::path& home, std::int64_t count, bool window,
                 const std::shared_ptr<const HistoryContainer>& history) {
    CleanReviewFixture fixture(
        sourcesOver(makeFiles(home / ".cache" / "bench" / (window ? "w" : "m"), count)));
    CleanViewModel& model = fixture.model;
    model.configure(history);
    if (!fixture.scanToReview()) return {};

    std::unique_ptr<CleanExecutingView> card;
    MoveRun run;
    QString shown;
    Clock::time_point lastShown;
    if (window) {
        card = std::make_unique<CleanExecutingView>();
        card->resize(900, 600);
        card->show();
        // As the Clean screen does: the card takes the model's counts whenever the model changes.
        QObject::connect(&model, &CleanViewModel::changed, card.get(),
                         [&] { card->setProgress(model.executedCount(), model.executionTotal()); });
        QApplication::processEvents();
    }
    model.requestMove(CleanTrashScope::allSelected());
    const auto start = Clock::now();
    lastShown = start;
    model.executeMove();
    while (model.phase() == CleanViewModel::Phase::executing || fixture.runs.isBusy()) {
        QApplication::processEvents(QEventLoop::AllEvents, 16);
        if (card && card->counter()->text() != shown) {
            shown = card->counter()->text();
            ++run.counterChanges;
            run.longestGapSeconds = std::max(run.longestGapSeconds, secondsSince(lastShown));
            lastShown = Clock::now();
        }
        if (model.phase() != CleanViewModel::Phase::executing && !fixture.runs.isBusy()) break;
        std::this_thread::yield();
    }
    run.seconds = secondsSince(start);
    for (const OperationResult& result : model.results())
        run.moved += result.outcome.kind == OperationOutcome::Kind::trashed ? 1 : 0;
    return run;
}

}  // namespace

int runCleanMoveCommand(const std::vector<std::string>& arguments) {
    const std::optional<std::int64_t> count = benchFindingCount(arguments, "clean-move");
    if (!count) return 2;
    char pattern[] = "/tmp/novra-bench-move-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("novra-bench: mkdtemp");
        return 1;
    }
    const stdfs::path home = pattern;
    // The run moves into the Trash of the home folder it finds: this scratch one.
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("APP_SANDBOX_CONTAINER_ID");
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    int status = 1;
    try {
        const auto history = std::make_shared<const HistoryContainer>((home / "history.sqlite3").string());
        const MoveRun alone = timeMove(home, *count, false, history);
        const MoveRun shown = timeMove(home, *count, true, history);
        if (alone.seconds >= 0 && shown.seconds >= 0) {
            std::printf(
                "{\"items\": %lld, \"modelMoved\": %zu, \"modelSeconds\": %.3f, \"windowMoved\": %zu, "
                "\"windowSeconds\": %.3f, \"windowToModel\": %.3f, \"countsShownPerSecond\": %.1f, "
                "\"longestGapSeconds\": %.3f}\n",
                static_cast<long long>(*count), alone.moved, alone.seconds, shown.moved, shown.seconds,
                shown.seconds / alone.seconds, shown.counterChanges / shown.seconds, shown.longestGapSeconds);
            status = 0;
        } else {
            std::fprintf(stderr, "novra-bench: the review did not open\n");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "novra-bench: %s\n", error.what());
    }
    std::error_code ignored;
    stdfs::remove_all(home, ignored);
    return status;
}

}  // namespace novra
