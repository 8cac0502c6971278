#include "bench/clean_screen_scan_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <system_error>

#include "app/core/home/real_home.h"
#include "app/engines/clean/clean_scanner_for_current_run.h"
#include "app/engines/installers/installer_finder.h"
#include "app/features/clean/clean_landing_view.h"
#include "app/features/clean/clean_review_view.h"
#include "app/features/clean/clean_view.h"
#include "app/features/clean/storage_landscape.h"
#include "app/finders/orphans/orphan_finder.h"
#include "app/ui/design/candidate_list_model.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/gradient_button.h"
#include "bench/bench_clock.h"
#include "bench/clean_review_fixture.h"
#include "platform/fs/path_rules.h"

namespace novra {
namespace {

struct EngineRun {
    double seconds = 0;
    double catalogSeconds = 0;  // the catalog scan alone, from its start to its last finding
    std::size_t catalogFindings = 0;
    std::size_t otherFindings = 0;  // the leftovers' and the installers', some of which the catalog offers
};

// The engines as the screen runs them, without a screen: the catalog loaded, its scan with this run's
// safety policy, and the leftover and installer searches on threads beside it.
EngineRun timeEngine(const PreferenceStore& preferences) {
    const auto start = Clock::now();
    const CleanCatalog catalog = CleanCatalog::load();
    auto leftovers = std::async(std::launch::async, [] {
        const std::string home = realHomeDirectoryURL();
        return OrphanFinder::find(home, OrphanFinder::currentEnvironment(home), {}).value.size();
    });
    auto installers = std::async(std::launch::async, [] {
        return InstallerFinder::find(realHomeDirectoryURL(), downloadsFolderURL(),
                                     InstallerFinder::kNoDepthLimit, realHomeDirectoryPath(), {})
            .value.size();
    });
    const std::shared_ptr<CleanScanner> scanner = cleanScannerForCurrentRun(preferences);
    const std::size_t found = scanner->scan(catalog.rules).value.size();
    const double catalogSeconds = secondsSince(start);
    const std::size_t others = leftovers.get() + installers.get();
    return {secondsSince(start), catalogSeconds, found, others};
}

// The folders below the home the catalog names, as its scan expands them, without those inside another: what
// `du` measures to compare with.
std::vector<std::string> duFolders(const std::string& home, const PreferenceStore& preferences) {
    const std::shared_ptr<CleanScanner> scanner = cleanScannerForCurrentRun(preferences);
    std::set<std::string> named;
    for (const CleanRule& rule : CleanCatalog::load().rules) {
        for (const std::string& rulePath : rule.paths) {
            for (const std::string& folder : scanner->expandedFolders(rulePath)) {
                struct stat status {};
                if (folder.starts_with(home + "/") && ::lstat(folder.c_str(), &status) == 0 &&
                    S_ISDIR(status.st_mode))
                    named.insert(folder);
            }
        }
    }
    std::vector<std::string> outermost;
    for (const std::string& folder : named) {
        if (outermost.empty() || !folder.starts_with(outermost.back() + "/")) outermost.push_back(folder);
    }
    return outermost;
}

// `du -s -c -x -B1 -- FOLDERS` run to its end, its output dropped: seconds, or a negative figure when it
// failed.
double timeDu(const std::vector<std::string>& folders) {
    std::vector<std::string> words = {"du", "-s", "-c", "-x", "-B1", "--"};
    words.insert(words.end(), folders.begin(), folders.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = -1;
    const int failed = posix_spawnp(&child, "du", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return secondsSince(start);
}

struct ScreenRun {
    double seconds = -1;
    double reviewSeconds = -1;      // from Scan until the review opened
    double scannedSeconds = -1;     // from Scan until the catalog scan was seen finished
    double mainThreadSeconds = -1;  // the CPU time the main thread used over `seconds`
    std::size_t findings = 0;
    std::size_t rows = 0;
};

// The Clean screen in a window of 1180×820: Scan pressed on its landing, then "Review all paths" once the
// review opens, until the list holds every finding the review lists and is drawn.
ScreenRun timeScreen(CleanScreenParts& parts) {
    const std::unique_ptr<CleanView> shown = parts.showView({}, nullptr);
    CleanView& view = *shown;
    if (!view.landing()) return {};
    CleanViewModel& model = view.model();

    const auto start = Clock::now();
    const double startCpu = threadSeconds();
    view.landing()->landscape()->scanButton()->click();
    double scannedSeconds = -1;
    while (model.phase() == CleanViewModel::Phase::scanning) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (scannedSeconds < 0 && model.scanProgress().stage == ScanStage::finished)
            scannedSeconds = secondsSince(start);
    }
    const double reviewSeconds = secondsSince(start);
    CleanReviewView* review = view.review();
    auto* reviewAll = review ? review->findChild<QPushButton*>(QStringLiteral("clean.reviewAll")) : nullptr;
    if (model.phase() != CleanViewModel::Phase::review || !reviewAll) return {};
    QApplication::processEvents();
    reviewAll->click();
    std::size_t listed = 0;
    for (const Candidate& candidate : model.candidates())
        listed += model.reviewGroupTitle(candidate, CleanPathReview::all()) ? 1 : 0;
    while (review->listModel()->listedCount() < listed)
        QApplication::processEvents(QEventLoop::AllEvents, 16);
    view.repaint();
    const double seconds = secondsSince(start);
    return {seconds,
            reviewSeconds,
            scannedSeconds,
            threadSeconds() - startCpu,
            model.candidates().size(),
            review->listModel()->listedCount()};
}

}  // namespace

int runCleanScreenScanCommand(const std::vector<std::string>& arguments) {
    struct stat status {};
    int rounds = 5;
    if (arguments.size() == 2) rounds = std::atoi(arguments[1].c_str());
    if (arguments.empty() || arguments.size() > 2 || rounds < 1 ||
        ::stat(arguments[0].c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, "usage: novra-bench clean-screen-scan HOME [ROUNDS]\n");
        return 2;
    }
    // The live scanner and finders look at the real home folder: the process's own, with its base folders
    // at their defaults.
    std::error_code error;
    const std::string home = fs::standardizePath(std::filesystem::absolute(arguments[0], error).string());
    setenv("HOME", home.c_str(), 1);
    unsetenv("APP_SANDBOX_CONTAINER_ID");
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // The offscreen platform's notes on each window shown say nothing about the run.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    CleanScreenParts parts;

    const std::vector<std::string> folders = duFolders(home, parts.preferences);
    // One warm round of each, then the rounds, each the engines, the screen and du.
    timeEngine(parts.preferences);
    if (timeDu(folders) < 0) {
        std::fprintf(stderr, "novra-bench: du failed\n");
        return 1;
    }
    if (timeScreen(parts).seconds < 0) {
        std::fprintf(stderr, "novra-bench: the review did not open\n");
        return 1;
    }
    std::vector<double> engine, catalogScan, screen, mainThread, ratios, du, duRatios;
    EngineRun lastEngine;
    ScreenRun lastScreen;
    for (int round = 0; round < rounds; ++round) {
        lastEngine = timeEngine(parts.preferences);
        lastScreen = timeScreen(parts);
        if (lastScreen.seconds < 0) {
            std::fprintf(stderr, "novra-bench: the review did not open\n");
            return 1;
        }
        du.push_back(timeDu(folders));
        duRatios.push_back(lastScreen.seconds / du.back());
        engine.push_back(lastEngine.seconds);
        catalogScan.push_back(lastEngine.catalogSeconds);
        screen.push_back(lastScreen.seconds);
        mainThread.push_back(lastScreen.mainThreadSeconds);
        ratios.push_back(lastScreen.seconds / lastEngine.seconds);
        std::fprintf(stderr,
                     "round %d: engines %.3f s (catalog scan %.3f s), screen %.3f s (catalog scan done at "
                     "%.3f s, review open at %.3f s, main thread busy %.3f s), "
                     "du %.3f s, ratio to the engines %.2f, to du %.2f\n",
                     round + 1, lastEngine.seconds, lastEngine.catalogSeconds, lastScreen.seconds,
                     lastScreen.scannedSeconds, lastScreen.reviewSeconds, lastScreen.mainThreadSeconds,
                     du.back(), ratios.back(), duRatios.back());
    }
    std::printf(
        "{\"catalogFindings\": %zu, \"otherFindings\": %zu, \"screenFindings\": %zu, \"rows\": %zu, "
        "\"rounds\": %d, "
        "\"engineSeconds\": %.3f, \"catalogScanSeconds\": %.3f, \"screenSeconds\": %.3f, "
        "\"screenMainThreadSeconds\": %.3f, "
        "\"screenToEngine\": %.3f, \"screenToCatalogScan\": %.3f, \"duFolders\": %zu, \"duSeconds\": %.3f, "
        "\"screenToDu\": %.3f, \"moves\": %s, \"platform\": \"%s\"}\n",
        lastEngine.catalogFindings, lastEngine.otherFindings, lastScreen.findings, lastScreen.rows, rounds,
        median(engine), median(catalogScan), median(screen), median(mainThread), median(ratios),
        median(screen) / median(catalogScan), folders.size(), median(du), median(duRatios),
        reduceMotion() ? "false" : "true", qPrintable(QGuiApplication::platformName()));
    return 0;
}

}  // namespace novra
