/*
 * Times the folder screen with a real widget tree and prints the figures as one line of JSON. One
 * command measures an existing home: its overview, then opening it, then opening its largest
 * folder several times. The other fills a temporary folder with files, times its listing and then
 * scrolls through it. Both drive the event loop by hand on the main thread, so the length of each
 * turn can be measured, and both take a listing as finished only when the rows shown match the
 * model's sorted entries.
 */
#include "bench/analyze_listing_command.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localization_manager.h"
#include "app/features/analyze/analyze_rows.h"
#include "app/features/analyze/analyze_view.h"
#include "app/ui/design/announcer.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "bench/accessibility_client.h"
#include "bench/bench_clock.h"
#include "bench/clean_review_fixture.h"
#include "platform/desktop/item_revealer.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"

namespace novra {
namespace {

// The most memory the process has held at once.
long maxResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives this figure in KiB. It is a peak, so it covers everything up to the call, setup
    // included.
    return usage.ru_maxrss;
}

// A folder of `count` files under the temporary folder: every fifth holds a byte, the others are empty,
// so the listing's order by size differs from the order the files arrive in.
std::string makeFolder(std::int64_t count) {
    // The process id keeps two runs at the same time in separate folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("novra-bench-listing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string path = (folder / ("file-" + std::to_string(i))).string();
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        // With a count of 10, file-0 and file-5 get the byte. A failed write is reported and the
        // run goes on.
        if (i % 5 == 0 && ::write(fd, "x", 1) != 1) std::perror("write");
        ::close(fd);
    }
    return folder.string();
}

// The list shows the model's children in its display order.
bool showsSortedList(const AnalyzeView& view) {
    const std::vector<AnalyzeEntry>& sorted = view.model().sortedEntries();
    const std::vector<AnalyzeRow>& shown = view.entryList()->rowsModel()->rows();
    // Passing both ends of both ranges makes a difference in length count as unequal, so a partly
    // filled list does not match. Two empty lists do match, which callers have to allow for.
    return std::equal(sorted.begin(), sorted.end(), shown.begin(), shown.end(),
                      [](const AnalyzeEntry& a, const AnalyzeRow& b) { return a.id == b.id; });
}

// Runs the event loop until `done`, or for at most ten minutes.
template <class Done>
void processEventsUntil(Done done) {
    const auto start = Clock::now();
    while (!done() && secondsSince(start) < 600) {
        // The 5 milliseconds limit how long new events are taken up; a single slow handler still
        // runs to its end.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::sendPostedEvents();
    }
}

// The load averages of the machine over 1, 5 and 15 minutes, as a JSON list.
std::string loadAverages() {
    double loads[3] = {0, 0, 0};
    // getloadavg returns how many averages it could fill in; with fewer than three the list stays
    // empty.
    if (::getloadavg(loads, 3) != 3) return "[]";
    char text[64];
    std::snprintf(text, sizeof text, "[%.2f, %.2f, %.2f]", loads[0], loads[1], loads[2]);
    return text;
}

// One opening of a folder on screen: until its first rows were painted, and until every child was listed
// in display order on the list's page and painted; the main thread's processor time, every thread's, and
// the longest turn of the event loop meanwhile.
struct Opening {
    double seconds = 0;
    double firstRowsSeconds = 0;
    // Processor time of the main thread alone; subtracting it from processorSeconds leaves the
    // work of the other threads.
    double threadSeconds = 0;
    double processorSeconds = 0;
    // Covers the turns of the loop, not the call that opens the folder nor the repaints forced
    // between and after them.
    double slowestStep = 0;
};

// `open` is called after the clocks have started, so work it does before returning is part of the
// result.
template <class Open>
Opening openShown(AnalyzeView& view, Open open) {
    Opening opening;
    const auto start = Clock::now();
    const double thread = threadSeconds();
    const double processor = processorSeconds();
    open();
    const auto listShown = [&view] { return view.contentPage() == QStringLiteral("analyze.list"); };
    const auto done = [&] {
        // The loading check is needed beside the comparison: while the list and the model both
        // still hold the previous folder, they match as well.
        return !view.model().isLoadingDirectory() && listShown() && showsSortedList(view);
    };
    bool firstRows = false;
    while (!done() && secondsSince(start) < 600) {
        const auto step = Clock::now();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::sendPostedEvents();
        opening.slowestStep = std::max(opening.slowestStep, secondsSince(step));
        if (!firstRows && listShown() && view.entryList()->model()->rowCount() > 0) {
            // repaint() paints at once, where update() would only schedule it, so the time taken
            // next includes the painting.
            view.entryList()->viewport()->repaint();
            firstRows = true;
            opening.firstRowsSeconds = secondsSince(start);
        }
    }
    view.entryList()->viewport()->repaint();
    opening.seconds = secondsSince(start);
    // No turn of the loop found a row, as with a list that stays empty; the total then serves for
    // the first rows too.
    if (!firstRows) opening.firstRowsSeconds = opening.seconds;
    opening.threadSeconds = threadSeconds() - thread;
    opening.processorSeconds = processorSeconds() - processor;
    return opening;
}

}  // namespace

// Returns 2 for wrong arguments, 1 when the requested accessibility client does not start, and 0
// after printing the figures.
int runAnalyzeHomeCommand(const std::vector<std::string>& given) {
    std::vector<std::string> arguments = given;
    const auto flag = std::find(arguments.begin(), arguments.end(), "--accessibility-client");
    const bool withClient = flag != arguments.end();
    // Removing the flag from the copy leaves the positional arguments: "DIR 3
    // --accessibility-client" becomes two, with ROUNDS at index 1.
    if (withClient) arguments.erase(flag);
    int rounds = 5;
    if (arguments.size() == 2) rounds = std::atoi(arguments[1].c_str());
    // atoi gives 0 for text that is no number, so the lower bound on rounds rejects that as well.
    if (arguments.empty() || arguments.size() > 2 || rounds < 1 ||
        !std::filesystem::is_directory(arguments[0])) {
        std::fprintf(stderr, "usage: novra-bench analyze-home DIR [ROUNDS] [--accessibility-client]\n");
        return 2;
    }
    // Declared before the application and so destroyed after it: the client keeps listening until
    // the application is gone.
    AccessibilityClient client;
    // The client must listen before the application starts: Qt sends the events someone listens to.
    if (withClient && !client.startForTheApplication()) return 1;
    // Must happen before QApplication is constructed. The final 0 keeps a platform that the caller
    // has already set.
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    // QApplication keeps references to argc and argv, so both are locals that live as long as it
    // does.
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const std::string loadsBefore = loadAverages();

    // Makes the path absolute and free of links before the roots are built from it.
    const std::string home = std::filesystem::canonical(arguments[0]).string();
    // What the view is given by reference is declared ahead of it, so that it is still alive when
    // the view is destroyed.
    MemoryPreferenceStore preferences;
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    LocalizationManager loc(preferences);
    RecordingItemRevealer revealer;
    RecordingAnnouncer announcer;
    AnalyzeSources sources;
    sources.homePath = home;
    // The home folder and a folder inside it, as the default roots are.
    const auto root = [](const std::string& path) {
        return AnalyzeViewModel::OverviewRoot{QString::fromStdString(path), path, std::nullopt, {}};
    };
    AnalyzeView view(AnalyzeViewContext{
        .services = ScreenServices{preferences, widgets, sounds, runs},
        .loc = loc,
        .history = nullptr,
        .revealer = revealer,
        .roots = std::vector<AnalyzeViewModel::OverviewRoot>{root(home), root(home + "/Library")},
        .sources = sources,
        .announcer = &announcer,
    });
    // A fixed size keeps the painted area the same from run to run.
    view.resize(1180, 820);
    view.show();
    // Handles the events of showing the window before the first clock starts.
    QApplication::processEvents();

    const auto overviewStart = Clock::now();
    const double overviewProcessor = processorSeconds();
    view.model().loadOverview(false);
    // Relies on loadOverview having set the loading state by the time it returns; otherwise this
    // wait would end at once.
    processEventsUntil([&] { return !view.model().isLoadingOverview(); });
    const double overviewSeconds = secondsSince(overviewStart);
    const double overviewProcessorSeconds = processorSeconds() - overviewProcessor;

    // Opening the home folder, as pressing its region does, to its children shown with their sizes.
    const Opening homeOpening = openShown(view, [&] { view.model().openFolder(home); });
    // Index 0 is the home because it comes first in the roots given to the view.
    const std::int64_t homeBytes = view.model().overviewRoots()[0].measurement.bytes;
    const int homeRows = view.entryList()->model()->rowCount();

    // Opening the largest folder of the home, as pressing its row does, and back, `rounds` times: every
    // size in it is known from the overview's walk.
    std::string largest;
    // Takes the first folder in display order, which is the largest as long as the list puts big
    // entries first. Without any folder `largest` stays empty, no round runs and the medians are
    // 0.
    for (const AnalyzeEntry& entry : view.model().sortedEntries()) {
        if (entry.isDirectory) {
            largest = entry.url;
            break;
        }
    }
    std::vector<Opening> opens;
    for (int round = 0; round < rounds && !largest.empty(); ++round) {
        // The first round starts from the home, which is already on screen. Later ones return to
        // it through openShown too, so that it is fully listed before the next clock starts; the
        // time of the way back is dropped.
        if (round > 0) openShown(view, [&] { view.model().goBack(); });
        opens.push_back(openShown(view, [&] { view.model().openFolder(largest); }));
    }
    const int childRows = view.entryList()->model()->rowCount();
    std::int64_t childEntries = 0;
    if (!largest.empty()) {
        std::error_code error;
        // Counts files and folders at every depth, after the timed rounds so that this walk is not
        // part of them. An error ends the count instead of throwing.
        for (auto it = std::filesystem::recursive_directory_iterator(largest, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            ++childEntries;
    }
    // The field is a pointer to member, so one function serves each figure; every figure is sorted
    // by itself, and the medians may come from different rounds.
    const auto median = [&opens](double Opening::*field) {
        std::vector<double> values;
        for (const Opening& open : opens) values.push_back(open.*field);
        if (values.empty()) return 0.0;
        std::sort(values.begin(), values.end());
        // Five rounds give index 2, the middle one; four also give index 2, the higher of the two
        // in the middle.
        return values[values.size() / 2];
    };
    std::string each;
    for (const Opening& open : opens) each += (each.empty() ? "" : ", ") + std::to_string(open.seconds);
    std::printf(
        "{\"accessibility\": %s, \"accessibilityClient\": %s, \"homeBytes\": %lld, \"rows\": %d, "
        "\"overviewSeconds\": %.6f, "
        "\"overviewCpuSeconds\": %.6f, \"openHomeSeconds\": %.6f, \"openHomeCpuSeconds\": %.6f, "
        "\"child\": \"%s\", \"childRows\": %d, \"childEntries\": %lld, \"openChildRounds\": [%s], "
        "\"openChildSeconds\": %.6f, \"openChildFirstRowsSeconds\": %.6f, "
        "\"openChildMainThreadCpuSeconds\": %.6f, \"openChildCpuSeconds\": %.6f, "
        "\"openChildSlowestStepSeconds\": %.6f, \"maxResidentKiB\": %ld, \"loadsBefore\": %s, "
        "\"loadsAfter\": %s}\n",
        QAccessible::isActive() ? "true" : "false", withClient ? "true" : "false",
        static_cast<long long>(homeBytes), homeRows, overviewSeconds, overviewProcessorSeconds,
        homeOpening.seconds, homeOpening.processorSeconds, std::filesystem::path(largest).filename().c_str(),
        childRows, static_cast<long long>(childEntries), each.c_str(), median(&Opening::seconds),
        median(&Opening::firstRowsSeconds), median(&Opening::threadSeconds),
        median(&Opening::processorSeconds), median(&Opening::slowestStep), maxResidentKiB(),
        loadsBefore.c_str(), loadAverages().c_str());
    return 0;
}

// Returns 2 without a usable count, before any file is created.
int runAnalyzeListingCommand(const std::vector<std::string>& arguments) {
    const std::optional<std::int64_t> count = benchFindingCount(arguments, "analyze-listing");
    if (!count) return 2;
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    const std::string folder = makeFolder(*count);
    MemoryPreferenceStore preferences;
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    LocalizationManager loc(preferences);
    RecordingItemRevealer revealer;
    RecordingAnnouncer announcer;
    // No overview roots are given, as this command opens its folder directly.
    AnalyzeView view(AnalyzeViewContext{
        .services = ScreenServices{preferences, widgets, sounds, runs},
        .loc = loc,
        .history = nullptr,
        .revealer = revealer,
        .roots = std::vector<AnalyzeViewModel::OverviewRoot>{},
        .announcer = &announcer,
    });
    view.resize(1180, 820);
    view.show();
    QApplication::processEvents();

    double slowest = 0;
    double busiest = 0;
    const auto start = Clock::now();
    view.model().openFolder(folder);
    // The row count is checked because an empty list already matches an empty model, which could
    // end the wait before any entry has arrived.
    while (view.model().isLoadingDirectory() || view.entryList()->model()->rowCount() < *count ||
           !showsSortedList(view)) {
        const auto step = Clock::now();
        // Wall time and processor time are kept apart: a turn of 20 ms that used 4 ms of processor
        // spent the other 16 waiting or off the processor. The two maxima may come from different
        // turns.
        const double stepStart = threadSeconds();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::sendPostedEvents();
        const double took = secondsSince(step);
        slowest = std::max(slowest, took);
        busiest = std::max(busiest, threadSeconds() - stepStart);
        if (secondsSince(start) > 600) break;
    }
    const auto paint = Clock::now();
    const double paintStart = threadSeconds();
    view.entryList()->viewport()->repaint();
    // The final paint counts as one more step, so a slow one can set either maximum; it is also
    // part of the total below.
    slowest = std::max(slowest, secondsSince(paint));
    busiest = std::max(busiest, threadSeconds() - paintStart);
    const double seconds = secondsSince(start);

    // Scrolling the list from top to bottom a page at a time, each page painted before the next.
    QScrollBar* scroll = view.entryList()->verticalScrollBar();
    std::vector<double> scrollSteps;
    // A minimum of 0, a maximum of 100 and a page step of 40 give the positions 0, 40 and 80. The
    // lower bound of 1 keeps the loop moving if the page step is 0.
    for (int at = scroll->minimum(); at <= scroll->maximum(); at += std::max(1, scroll->pageStep())) {
        const auto step = Clock::now();
        scroll->setValue(at);
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Painting inside the step makes its time cover the drawing of the page, not just the move
        // of the scroll bar.
        view.entryList()->viewport()->repaint();
        scrollSteps.push_back(secondsSince(step));
    }
    // Sorting puts the median at the half index, the higher middle one for an even number of
    // pages, and the slowest at the end.
    std::sort(scrollSteps.begin(), scrollSteps.end());
    const int pages = static_cast<int>(scrollSteps.size());
    const double medianScroll = scrollSteps.empty() ? 0 : scrollSteps[scrollSteps.size() / 2];
    const double slowestScroll = scrollSteps.empty() ? 0 : scrollSteps.back();
    std::printf(
        "{\"rows\": %d, \"secondsToSortedList\": %.6f, \"slowestMainThreadStepSeconds\": %.6f, "
        "\"busiestMainThreadStepCpuSeconds\": %.6f, \"scrolledPages\": %d, "
        "\"medianScrollStepSeconds\": %.6f, \"slowestScrollStepSeconds\": %.6f}\n",
        view.entryList()->model()->rowCount(), seconds, slowest, busiest, pages, medianScroll, slowestScroll);
    // Removed last, since the view has the folder open and the row count printed above is read
    // from it.
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace novra
