#include "bench/clean_review_view_command.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/core/language/localization_manager.h"
#include "app/features/clean/clean_review_view.h"
#include "app/ui/design/candidate_row.h"
#include "bench/clean_review_fixture.h"

namespace novra {
namespace {

constexpr int kScrollSteps = 200;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int runCleanReviewViewCommand(const std::vector<std::string>& arguments) {
    const std::optional<std::int64_t> count = benchFindingCount(arguments, "clean-review-view");
    if (!count) return 2;
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    CleanReviewFixture fixture(*count);
    if (!fixture.scanToReview()) return 1;
    CleanViewModel& model = fixture.model;
    LocalizationManager loc(fixture.preferences);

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

    std::printf(
        "{\"rows\": %d, \"secondsToOpen\": %.6f, \"secondsToScroll\": %.6f, \"slowestStepSeconds\": %.6f}\n",
        view.listModel()->rowCount(), secondsToOpen, secondsToScroll, slowest);
    return 0;
}

}  // namespace novra
