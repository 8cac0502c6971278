/*
 * Times moving the same number of new small files to the Trash in three ways: the removal run
 * called directly on this thread, the Clean screen driven by button clicks, and child processes of
 * gio trash. Each way writes its own folder of files before its clock starts and returns a
 * MoveRun. The home folder is redirected to a scratch one before Qt, the history or a child
 * process starts, so all of them work inside it. A round in which one of the three moved fewer
 * files than asked ends the loop, and then no JSON is printed. Otherwise the output gives medians
 * over the rounds, except for two window figures taken from the last round.
 */
#include "bench/clean_move_command.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/history/session_deletion_log.h"
#include "app/core/removal/clean_removal_run.h"
#include "app/features/clean/clean_executing_view.h"
#include "app/features/clean/clean_landing_view.h"
#include "app/features/clean/clean_review_view.h"
#include "app/features/clean/clean_view.h"
#include "app/features/clean/storage_landscape.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "bench/bench_clock.h"
#include "bench/clean_review_fixture.h"

namespace novra {
namespace {

namespace stdfs = std::filesystem;
// Serves both as the category of the findings and as the id of the catalog's single rule. The two
// have to stay equal for the findings to belong to a rule the screen has loaded.
constexpr const char* kCategory = "bench.caches";

// `count` small files in `folder`, each a finding of one low-risk category (preselected).
std::vector<Candidate> makeFiles(const stdfs::path& folder, std::int64_t count) {
    std::error_code error;
    stdfs::create_directories(folder, error);
    std::vector<Candidate> findings;
    findings.reserve(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const stdfs::path path = folder / ("entry-" + std::to_string(i));
        // Five bytes, the size each finding declares below. The temporary stream closes at the end
        // of the statement, so no file stays open while the next ones are written.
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

// A scan that finds `findings` and nothing else.
CleanSources sourcesOver(std::vector<Candidate> findings) {
    // The scan closure holds this pointer, so copying the closure does not copy the list, and the
    // findings live as long as a copy of it does.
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
        // All findings are queued and the channel is closed before the stream is handed back. No
        // thread produces them, which is why the stream's first member is null. This relies on
        // send not waiting for a reader.
        for (const Candidate& candidate : *shared) sender.send(CleanScanner::Event::candidate(candidate));
        sender.close();
        return CleanScanStream{nullptr, std::move(receiver)};
    };
    sources.findLeftovers = [](std::stop_token) { return ScanResult<std::vector<Candidate>>{}; };
    sources.findInstallers = [](std::stop_token) { return ScanResult<std::vector<InstallerFile>>{}; };
    // Returns the list unchanged, so no finding is dropped between the review and the move.
    sources.recheckLeftovers = [](const std::vector<Candidate>& leftovers) { return leftovers; };
    return sources;
}

struct MoveRun {
    // Stays -1 when a run gives up early. Such a run also keeps moved at 0, which can't equal a
    // count of at least 1, so the round is taken as failed.
    double seconds = -1;
    std::size_t moved = 0;
    double mainThreadSeconds = 0;  // processor time of the main thread during the move (for the engine: its
                                   // thread, which a loaded machine's waits do not inflate)
    int countsShown = 0;           // different counts the window showed (window only)
    int counterPaints = 0;         // times the count was drawn (window only)
    double longestGapSeconds = 0;  // between two counts shown (window only)
};

// Counts only the results whose outcome is trashed; an item with another outcome makes the total
// fall short of the count.
std::size_t trashed(const std::vector<OperationResult>& results) {
    return std::size_t(std::count_if(results.begin(), results.end(), [](const OperationResult& result) {
        return result.outcome.kind == OperationOutcome::Kind::trashed;
    }));
}

// The removal engine alone: the run the Clean screen starts, over the same kind of plan, on this thread.
MoveRun timeEngine(const stdfs::path& folder, std::int64_t count, const std::shared_ptr<ActivityStore>& store,
                   const PreferenceStore& preferences) {
    // The files are written while the plan is built, ahead of the clock, so creating them is not
    // part of the engine's time.
    CleanupPlan plan{Uuid::random(), std::chrono::system_clock::now(), makeFiles(folder, count), {}};
    const auto start = Clock::now();
    const double cpu = threadSeconds();
    // The call returns its report directly, so the clock covers the whole run. The callback hands
    // the leftovers back as they are.
    const CleanRunReport report =
        runCleanRemoval(plan, false, std::make_shared<SessionDeletionLog>(store, Uuid::random()),
                        [](const std::vector<Candidate>& leftovers) { return leftovers; }, preferences, {});
    MoveRun run;
    run.seconds = secondsSince(start);
    run.mainThreadSeconds = threadSeconds() - cpu;
    run.moved = trashed(report.results);
    return run;
}

// Passed to the child so that it inherits the HOME set by the command, which is how gio finds the
// scratch Trash.
extern "C" char** environ;

// The desktop's own trash command on the same kind of files: `gio trash` given the files in batches small
// enough for one command line, into the same home Trash.
MoveRun timeGioTrash(const stdfs::path& folder, std::int64_t count) {
    const std::vector<Candidate> files = makeFiles(folder, count);
    constexpr std::size_t kBatch = 4'000;
    const auto start = Clock::now();
    // One process per batch, run one after the other: 10,000 files make batches of 4,000, 4,000
    // and 2,000, and the default 100,000 make 25 processes. Starting them is part of the measured
    // time.
    for (std::size_t first = 0; first < files.size(); first += kBatch) {
        std::vector<std::string> words = {"gio", "trash"};
        for (std::size_t i = first; i < std::min(files.size(), first + kBatch); ++i)
            words.push_back(files[i].path);
        // These pointers lead into the strings of words, so words must not change until the spawn
        // call has returned. The list ends with a null pointer, as the call requires.
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // The result is an error number, 0 for success. When gio can't be started, the default
        // MoveRun with nothing moved is returned.
        if (::posix_spawnp(&pid, "gio", nullptr, nullptr, argv.data(), environ) != 0) return {};
        int status = 0;
        // A signal can interrupt the wait, which is then repeated; otherwise the next batch could
        // start while this one still runs.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    MoveRun run;
    run.seconds = secondsSince(start);
    // Success is judged by the disk: a file counts as moved when nothing is left at its old path.
    // symlink_status looks at the entry itself and not at a link's target. The check comes after
    // the clock has been read.
    run.moved = std::size_t(std::count_if(files.begin(), files.end(), [](const Candidate& file) {
        std::error_code error;
        return !stdfs::exists(stdfs::symlink_status(file.path, error));
    }));
    return run;
}

// Counts the paints of the window's count.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // The event is passed on and not swallowed, so the watched label still draws itself.
        return QObject::eventFilter(watched, event);
    }
};

// The Clean screen in a window: its scan finds the files and opens the review (not timed); then "Move to
// Trash" and the confirmation's button, timed from the confirmation until the result page shows.
MoveRun timeWindow(CleanScreenParts& parts, const stdfs::path& folder, std::int64_t count,
                   const std::shared_ptr<const HistoryContainer>& history) {
    const std::unique_ptr<CleanView> shown = parts.showView(sourcesOver(makeFiles(folder, count)), history);
    CleanView& view = *shown;
    CleanViewModel& model = view.model();
    if (!view.landing()) return {};
    // The click starts the scan as a user would. The loop then sleeps until events arrive and ends
    // when the model leaves the scanning phase.
    view.landing()->landscape()->scanButton()->click();
    while (model.phase() == CleanViewModel::Phase::scanning)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!view.review()) {
        std::fprintf(stderr, "novra-bench: the review did not open\n");
        return {};
    }
    // The review shows its figures within a refresh (50 ms at most); then its move button is enabled.
    const auto opened = Clock::now();
    // Polls without blocking, since no event may be due while the button is still disabled. After
    // 10 seconds it gives up; a click on a disabled button does nothing, so the missing
    // confirmation below then ends the run.
    while (!view.review()->moveButton()->isEnabled() && secondsSince(opened) < 10)
        QApplication::processEvents(QEventLoop::AllEvents, 16);
    view.review()->moveButton()->click();
    QApplication::processEvents();
    DestructiveConfirmationSheet* sheet = view.moveConfirmation();
    if (!sheet) {
        std::fprintf(stderr, "novra-bench: no confirmation (%s)\n", qPrintable(view.noticeText()));
        return {};
    }

    MoveRun run;
    PaintCounter counter;
    QString last;
    // Both clocks start before the click, so whatever the click does before it returns is counted
    // as part of the move.
    const auto start = Clock::now();
    const double cpu = threadSeconds();
    auto lastShown = start;
    sheet->confirmButton()->click();
    if (!view.executing()) {
        std::fprintf(stderr, "novra-bench: the move did not start (%s)\n", qPrintable(view.noticeText()));
        return {};
    }
    // The filter can only be installed once the click has brought up the executing view, so paints
    // before this point are not counted. The counter is a local object, and Qt drops the filter
    // when it is destroyed.
    view.executing()->counter()->installEventFilter(&counter);
    while (model.phase() == CleanViewModel::Phase::executing) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Fetched again on each pass, because handling events can replace the page and leave no
        // executing view.
        const CleanExecutingView* executing = view.executing();
        // The same text seen on several passes counts once: 10, 10, 25 gives two counts shown.
        if (executing && executing->counter()->text() != last) {
            last = executing->counter()->text();
            ++run.countsShown;
            // The first gap runs from the confirmation to the first count, later ones from change
            // to change. The stretch from the last count to the result page is not included.
            run.longestGapSeconds = std::max(run.longestGapSeconds, secondsSince(lastShown));
            lastShown = Clock::now();
        }
    }
    // The result page, drawn.
    view.repaint();
    // Read after the repaint, so drawing the result page belongs to the window's time.
    run.seconds = secondsSince(start);
    run.mainThreadSeconds = threadSeconds() - cpu;
    run.counterPaints = counter.paints;
    // If the screen ended on another page, 0 makes the round fail even when some files were moved.
    run.moved = view.page() == CleanView::Page::result ? trashed(model.results()) : 0;
    return run;
}

}  // namespace

int runCleanMoveCommand(const std::vector<std::string>& arguments) {
    std::int64_t count = 100'000;
    int rounds = 3;
    std::string where = "/tmp";
    // stoll and stoi throw for text that is no number and for values out of range, so these cases
    // and the explicit checks share one usage message and status 2.
    try {
        if (arguments.size() > 3) throw std::invalid_argument("arguments");
        if (arguments.size() >= 1) count = std::stoll(arguments[0]);
        if (arguments.size() >= 2) rounds = std::stoi(arguments[1]);
        if (arguments.size() >= 3) where = arguments[2];
        if (count < 1 || rounds < 1) throw std::invalid_argument("arguments");
    } catch (const std::exception&) {
        std::fprintf(stderr, "usage: novra-bench clean-move [COUNT [ROUNDS [DIR]]]\n");
        return 2;
    }
    std::string pattern = (stdfs::path(where) / "novra-bench-move-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("novra-bench: mkdtemp");
        return 1;
    }
    const stdfs::path home = pattern;
    // Both moves go into the Trash of the home folder they find: this scratch one.
    setenv("HOME", home.c_str(), 1);
    // Without these variables the data home falls back to .local/share under HOME, which is where
    // the Trash is emptied after each round.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("APP_SANDBOX_CONTAINER_ID");
    // Without an X display Qt draws into memory. The final 0 keeps a platform the caller has
    // already chosen.
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // Debug, info and warning messages are dropped; critical and fatal ones still reach standard
    // error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });

    // Becomes 0 only after the medians are printed, so an exception or an incomplete move leaves
    // 1.
    int status = 1;
    // The history database lies in the scratch home. Its owners are local to this block and go
    // before the home is removed at the end.
    try {
        const auto history = std::make_shared<const HistoryContainer>((home / "history.sqlite3").string());
        const auto store = std::make_shared<ActivityStore>(history);
        CleanScreenParts parts;
        std::vector<double> engine, engineCpu, window, gio, ratios, engineToGio, paintRates, countRates;
        MoveRun lastEngine, lastWindow, lastGio;
        bool moved = true;
        for (int round = 0; round < rounds && moved; ++round) {
            const stdfs::path bench = home / ".cache" / "bench";
            lastEngine = timeEngine(bench / ("e" + std::to_string(round)), count, store, parts.preferences);
            lastWindow = timeWindow(parts, bench / ("w" + std::to_string(round)), count, history);
            lastGio = timeGioTrash(bench / ("g" + std::to_string(round)), count);
            moved = lastEngine.moved == std::size_t(count) && lastWindow.moved == std::size_t(count) &&
                    lastGio.moved == std::size_t(count);
            engine.push_back(lastEngine.seconds);
            engineCpu.push_back(lastEngine.mainThreadSeconds);
            window.push_back(lastWindow.seconds);
            gio.push_back(lastGio.seconds);
            // Ratios are taken within a round and the median afterwards, so a slow spell of the
            // machine weighs on both sides of a ratio. With engine times 2, 4, 3 and window times
            // 3, 4, 6 the ratios are 1.5, 1 and 2, median 1.5, while the medians 3 and 4 would
            // give 1.33.
            ratios.push_back(lastWindow.seconds / lastEngine.seconds);
            engineToGio.push_back(lastEngine.seconds / lastGio.seconds);
            paintRates.push_back(lastWindow.counterPaints / lastWindow.seconds);
            countRates.push_back(lastWindow.countsShown / lastWindow.seconds);
            // Progress goes to standard error, which leaves standard output with the JSON line
            // alone.
            std::fprintf(stderr,
                         "round %d: engine %.2f s (%zu moved; processor %.2f s), window %.2f s (%zu moved; "
                         "main thread %.2f s; "
                         "%d counts shown, %d drawn; longest gap %.2f s), gio trash %.2f s (%zu moved), "
                         "window/engine %.2f, engine/gio %.2f\n",
                         round + 1, lastEngine.seconds, lastEngine.moved, lastEngine.mainThreadSeconds,
                         lastWindow.seconds, lastWindow.moved, lastWindow.mainThreadSeconds,
                         lastWindow.countsShown, lastWindow.counterPaints, lastWindow.longestGapSeconds,
                         lastGio.seconds, lastGio.moved, ratios.back(), engineToGio.back());
            // The next round starts with an empty Trash, as this one did.
            std::error_code ignored;
            stdfs::remove_all(home / ".local" / "share" / "Trash", ignored);
        }
        if (moved) {
            std::printf(
                "{\"items\": %lld, \"rounds\": %d, \"engineSeconds\": %.3f, \"engineProcessorSeconds\": "
                "%.3f, "
                "\"windowSeconds\": %.3f, "
                "\"gioTrashSeconds\": %.3f, \"engineToGioTrash\": %.3f, "
                "\"windowToEngine\": %.3f, \"countsShownPerSecond\": %.1f, \"countDrawsPerSecond\": %.1f, "
                "\"windowMainThreadSeconds\": %.3f, \"longestGapSeconds\": %.3f}\n",
                static_cast<long long>(count), rounds, median(engine), median(engineCpu), median(window),
                median(gio), median(engineToGio), median(ratios), median(countRates), median(paintRates),
                lastWindow.mainThreadSeconds, lastWindow.longestGapSeconds);
            status = 0;
        } else {
            std::fprintf(stderr, "novra-bench: not every file was moved\n");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "novra-bench: %s\n", error.what());
    }
    std::error_code ignored;
    stdfs::remove_all(home, ignored);
    return status;
}

}  // namespace novra
