#include "bench/clean_review_scan_command.h"

#include <sys/stat.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/core/language/localization_manager.h"
#include "app/features/clean/clean_review_view.h"
#include "app/ui/design/candidate_list_model.h"
#include "app/ui/design/design_style.h"
#include "bench/bench_clock.h"
#include "bench/clean_review_fixture.h"
#include "platform/fs/path_rules.h"

namespace novra {
namespace {

// The findings the review lists: the unprotected ones of a category with a rule.
std::size_t listedFindings(const CleanViewModel& model) {
    std::size_t listed = 0;
    for (const Candidate& candidate : model.candidates())
        listed += model.reviewGroupTitle(candidate, CleanPathReview::all()) ? 1 : 0;
    return listed;
}

// A fixture over generated findings, or over the live scanner of the home folder (empty `count`).
std::unique_ptr<CleanReviewFixture> makeFixture(std::optional<std::int64_t> count) {
    return count ? std::make_unique<CleanReviewFixture>(*count)
                 : std::make_unique<CleanReviewFixture>(CleanSources{});
}

// The model alone, from Scan to its review: seconds, or a negative figure when the review did not open.
double timeModel(std::optional<std::int64_t> count) {
    const std::unique_ptr<CleanReviewFixture> fixture = makeFixture(count);
    const auto start = Clock::now();
    const bool reviewed = fixture->scanToReview();
    return reviewed ? secondsSince(start) : -1;
}

struct WindowRun {
    double seconds = -1;
    int rows = 0;
    std::size_t findings = 0;
};

// The review on screen from Scan until the review is open and its list of every path, drawn, holds
// every finding.
WindowRun timeWindow(std::optional<std::int64_t> count) {
    const std::unique_ptr<CleanReviewFixture> fixture = makeFixture(count);
    LocalizationManager loc(fixture->preferences);
    CleanReviewView view(fixture->model, loc);
    view.resize(1180, 820);
    view.show();
    QApplication::processEvents();
    const auto start = Clock::now();
    if (!fixture->scanToReview()) return {};
    // The list of every path opened on the review, and drawn once it holds every finding.
    view.setPathReview(CleanPathReview::all());
    const std::size_t listed = listedFindings(fixture->model);
    while (view.listModel()->listedCount() < listed) QApplication::processEvents(QEventLoop::AllEvents, 16);
    view.repaint();
    return {secondsSince(start), view.listModel()->rowCount(), fixture->model.candidates().size()};
}

}  // namespace

int runCleanReviewScanCommand(const std::vector<std::string>& arguments) {
    std::optional<std::int64_t> count;
    struct stat status {};
    if (arguments.size() == 1 && ::stat(arguments[0].c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        // The live scanner and finders look at the real home folder: the process's own.
        std::error_code error;
        const std::string home = fs::standardizePath(std::filesystem::absolute(arguments[0], error).string());
        setenv("HOME", home.c_str(), 1);
        unsetenv("APP_SANDBOX_CONTAINER_ID");
    } else {
        count = benchFindingCount(arguments, "clean-review-scan");
        if (!count) return 2;
    }
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    // The model first, then the window, over the same scan.
    const double modelSeconds = timeModel(count);
    const WindowRun window = timeWindow(count);
    if (modelSeconds < 0 || window.seconds < 0) {
        std::fprintf(stderr, "novra-bench: the review did not open\n");
        return 1;
    }
    std::printf(
        "{\"findings\": %zu, \"rows\": %d, \"modelSeconds\": %.6f, \"windowSeconds\": %.6f, "
        "\"windowToModel\": %.3f, \"moves\": %s}\n",
        window.findings, window.rows, modelSeconds, window.seconds, window.seconds / modelSeconds,
        reduceMotion() ? "false" : "true");
    return 0;
}

}  // namespace novra
