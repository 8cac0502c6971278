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
#include "app/ui/design/design_style.h"
#include "bench/bench_clock.h"
#include "bench/clean_review_fixture.h"

namespace novra {
namespace {

constexpr int kScrollSteps = 200;
constexpr std::int64_t kArrivingRows = 10'000;

// The application whose every event handled from the event loop (a main-thread step: a batch of
// findings, a repaint, an animation's tick) is timed while `timing` is on.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!timing || depth_ > 0) {
            ++depth_;
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        ++depth_;
        const auto start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        slowest = std::max(slowest, secondsSince(start));
        --depth_;
        return handled;
    }

    bool timing = false;
    double slowest = 0;

private:
    int depth_ = 0;
};

// The review on screen while a scan streams `count` findings into it, its figures counting, its rows
// arriving in the list and its parts coming and going (drawn moving unless reduce motion is on, which
// the output tells): the longest main-thread step, in seconds, and the rows listed at the end.
std::pair<double, int> timeArrival(TimedApplication& application, std::int64_t count) {
    CleanReviewFixture fixture(count);
    LocalizationManager loc(fixture.preferences);
    CleanReviewView view(fixture.model, loc);
    view.resize(1180, 820);
    view.show();
    QApplication::processEvents();
    application.slowest = 0;
    application.timing = true;
    const bool reviewed = fixture.scanToReview();
    // The moves that started with the last findings run to their end.
    const auto settle = Clock::now();
    while (secondsSince(settle) < 0.6) QApplication::processEvents(QEventLoop::AllEvents, 16);
    application.timing = false;
    return {reviewed ? application.slowest : -1, int(fixture.model.candidates().size())};
}

}  // namespace

int runCleanReviewViewCommand(const std::vector<std::string>& arguments) {
    const std::optional<std::int64_t> count = benchFindingCount(arguments, "clean-review-view");
    if (!count) return 2;
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    TimedApplication application(argc, argv);
    const auto [arrivalSlowest, arrivalRows] = timeArrival(application, kArrivingRows);
    if (arrivalSlowest < 0) return 1;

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
        "{\"rows\": %d, \"secondsToOpen\": %.6f, \"secondsToScroll\": %.6f, \"slowestStepSeconds\": %.6f, "
        "\"arrivingRows\": %d, \"slowestArrivalStepSeconds\": %.6f, \"arrivalMoves\": %s}\n",
        view.listModel()->rowCount(), secondsToOpen, secondsToScroll, slowest, arrivalRows, arrivalSlowest,
        reduceMotion() ? "false" : "true");
    return 0;
}

}  // namespace novra
