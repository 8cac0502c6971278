#include "bench/duplicates_review_command.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/home/real_home.h"
#include "app/core/language/localization_manager.h"
#include "app/core/safety/path_policy.h"
#include "app/features/duplicates/duplicate_group_list.h"
#include "app/features/duplicates/duplicates_view.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "platform/access/folder_picker.h"
#include "platform/desktop/item_revealer.h"
#include "platform/desktop/sound_player.h"
#include "platform/fs/path_rules.h"
#include "platform/preferences/preference_store.h"

namespace novra {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// COUNT files in groups of three and two, alternating, under made-up folders, each with its own date.
DuplicateFinder::Result generatedGroups(std::int64_t count) {
    DuplicateFinder::Result result;
    const Date origin = Date(std::chrono::hours(24 * 19000));
    std::int64_t made = 0;
    for (std::int64_t g = 0; made < count; ++g) {
        const std::int64_t size = std::min<std::int64_t>(count - made, g % 2 == 0 ? 3 : 2);
        if (size < 2) break;
        DuplicateGroup group;
        char hash[65];
        std::snprintf(hash, sizeof hash, "%064llx", static_cast<unsigned long long>(g));
        group.hexHash = hash;
        group.sizeInBytes = 1000 + (g * 7919) % 5'000'000;
        for (std::int64_t f = 0; f < size; ++f) {
            DuplicateFile file;
            file.url = "/home/user/" +
                       std::string(f == 0   ? "Documents"
                                   : f == 1 ? "Downloads"
                                            : "Desktop") +
                       "/folder " + std::to_string(g % 97) + "/file " + std::to_string(g) + ".dat";
            file.sizeInBytes = group.sizeInBytes;
            file.createdAt = origin + std::chrono::minutes((g * 13 + f * 1009) % 500'000);
            group.files.push_back(std::move(file));
        }
        made += size;
        result.groups.push_back(std::move(group));
    }
    return result;
}

// The processor time (user and system, all threads) the process has spent so far.
double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The processor time this thread has used so far: unlike wall time, it does not grow with the load of the
// machine.
double threadSeconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The most memory the process has held at once so far, in MB.
double peakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The inputs of the finder the screen makes for a scan, without exceptions of the user's.
DuplicateScanFilter screenFilter(const PreferenceStore& preferences) {
    return DuplicateScanFilter{fs::standardizePath(realHomeDirectoryPath()),
                               PathPolicy::forCurrentRun(preferences)};
}

struct EngineRun {
    double seconds = 0;
    double processorSeconds = 0;
    double peakMegabytes = 0;
    double peakMegabytesBefore = 0;
    std::size_t groups = 0;
};

// The finder alone on `root`, in a child process of its own so that its peak memory is its own.
std::optional<EngineRun> runEngineAlone(const std::string& root) {
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        const MemoryPreferenceStore noExceptions;
        EngineRun run;
        run.peakMegabytesBefore = peakMegabytes();
        const double processorStart = processorSeconds();
        const auto start = Clock::now();
        {
            DuplicateFinder finder(screenFilter(noExceptions));
            run.groups = finder.findDuplicates(root).value.groups.size();
        }
        run.seconds = secondsSince(start);
        run.processorSeconds = processorSeconds() - processorStart;
        run.peakMegabytes = peakMegabytes();
        const bool written = ::write(channel[1], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    EngineRun run;
    const bool read = ::read(channel[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return run;
}

// `duplicates-review DIR`: the engine alone, then the screen from Scan to an enabled Move button.
int runDuplicatesScanToReview(const std::string& folder) {
    const std::string root = fs::standardizePath(std::filesystem::absolute(folder).string());
    // Before any thread or the application exists, so the child starts clean.
    const std::optional<EngineRun> engine = runEngineAlone(root);
    if (!engine) return 1;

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
    RemovalRunRegistry runs;
    LocalizationManager loc(preferences);
    ScriptedFolderPicker picker;
    RecordingItemRevealer revealer;
    // The search the screen makes, timed on its worker: the rest is the screen's own.
    std::atomic<double> searchSeconds{0};
    std::atomic<double> peakAfterSearch{0};
    // The main thread's processor time when the search ends, read on the search's worker.
    clockid_t mainThreadClock{};
    if (pthread_getcpuclockid(pthread_self(), &mainThreadClock) != 0) return 1;
    std::atomic<double> mainThreadAtSearchEnd{-1};
    DuplicatesSources sources;
    sources.makeSearch = [&]() -> DuplicateRootSearch {
        auto finder = std::make_shared<DuplicateFinder>(screenFilter(preferences));
        return [&, finder](const std::vector<std::string>& roots, ScanControl control) {
            const auto start = Clock::now();
            ScanResult<DuplicateFinder::Result> found = finder->findDuplicates(roots, std::move(control));
            searchSeconds = secondsSince(start);
            peakAfterSearch = peakMegabytes();
            mainThreadAtSearchEnd = threadSeconds(mainThreadClock);
            return found;
        };
    };
    DuplicatesView view(DuplicatesViewContext{.services = {preferences, widgets, sounds, runs},
                                              .loc = loc,
                                              .history = nullptr,
                                              .picker = picker,
                                              .revealer = revealer,
                                              .home = [] { return std::optional<std::string>(); },
                                              .sources = sources});
    view.resize(1180, 820);
    view.show();
    QApplication::processEvents();
    const double peakBefore = peakMegabytes();

    const double processorStart = processorSeconds();
    const double mainThreadStart = threadSeconds();
    const auto start = Clock::now();
    view.model().scan({root});
    double secondsToReviewPhase = 0;
    const auto moveEnabled = [&view] {
        const auto* move = view.findChild<QPushButton*>(QStringLiteral("duplicates.moveToTrash"));
        return move && move->isEnabled() && move->isVisible();
    };
    while (!moveEnabled() && secondsSince(start) < 600) {
        // Sleeps until something happens, as the application's own loop does.
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (secondsToReviewPhase == 0 && view.model().phase() == DuplicatesViewModel::Phase::review)
            secondsToReviewPhase = secondsSince(start);
    }
    if (!moveEnabled() || !view.groupList()) return 1;
    view.repaint();
    const double seconds = secondsSince(start);
    const double processor = processorSeconds() - processorStart;
    const double mainThreadEnd = threadSeconds();
    const double mainThread = mainThreadEnd - mainThreadStart;
    // The main thread's work while the search ran (drawing its progress), and after it: what the screen adds.
    const double mainThreadDuringSearch = mainThreadAtSearchEnd - mainThreadStart;

    std::size_t files = 0;
    for (const DuplicateGroup& group : view.model().groups()) files += group.files.size();
    std::printf(
        "{\"files\": %zu, \"groups\": %zu, \"engine\": {\"seconds\": %.3f, \"cpuSeconds\": %.3f, "
        "\"peakMB\": %.1f, \"peakMBBefore\": %.1f}, \"screen\": {\"seconds\": %.3f, \"cpuSeconds\": %.3f, "
        "\"peakMB\": %.1f, \"peakMBBeforeScan\": %.1f, \"peakMBAfterSearch\": %.1f, \"searchSeconds\": %.3f, "
        "\"secondsToReviewPhase\": %.3f, \"secondsAfterSearch\": %.3f, \"mainThreadCpuSeconds\": %.3f, "
        "\"mainThreadCpuSecondsDuringSearch\": %.3f, \"mainThreadCpuSecondsAfterSearch\": %.3f}, "
        "\"timeRatio\": %.3f}\n",
        files, view.model().groups().size(), engine->seconds, engine->processorSeconds, engine->peakMegabytes,
        engine->peakMegabytesBefore, seconds, processor, peakMegabytes(), peakBefore, peakAfterSearch.load(),
        searchSeconds.load(), secondsToReviewPhase, seconds - searchSeconds.load(), mainThread,
        mainThreadDuringSearch, mainThread - mainThreadDuringSearch, seconds / engine->seconds);
    return view.model().groups().size() == engine->groups ? 0 : 1;
}

// What a screen reader reads of every row of the list, as it walks it from top to bottom: each row's
// element, its role, name, description, states and actions. Returns the rows walked.
int walkAccessibleRows(QListView& list) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&list);
    if (!table) return 0;
    const int count = table->childCount();
    std::size_t read = 0;
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* row = table->child(i);
        if (!row) continue;
        read += std::size_t(row->role());
        read += std::size_t(row->text(QAccessible::Name).size());
        read += std::size_t(row->text(QAccessible::Description).size());
        read += std::size_t(row->state().selected);
        if (QAccessibleActionInterface* actions = row->actionInterface())
            read += std::size_t(actions->actionNames().size());
    }
    return read > 0 ? count : 0;
}

}  // namespace

int runDuplicatesReviewCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && std::filesystem::is_directory(arguments[0]))
        return runDuplicatesScanToReview(arguments[0]);
    std::int64_t count = 100'000;
    if (arguments.size() > 1 || (arguments.size() == 1 && (count = std::atoll(arguments[0].c_str())) < 2)) {
        std::fprintf(stderr, "usage: novra-bench duplicates-review [COUNT | DIR]\n");
        return 2;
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
    RemovalRunRegistry runs;
    LocalizationManager loc(preferences);
    ScriptedFolderPicker picker;
    RecordingItemRevealer revealer;
    DuplicateFinder::Result found = generatedGroups(count);
    const std::size_t groups = found.groups.size();

    // The search hands over its result as the finder does, without a copy.
    DuplicatesSources sources;
    sources.makeSearch = [&found]() -> DuplicateRootSearch {
        return [&found](const std::vector<std::string>&, ScanControl) {
            return ScanResult<DuplicateFinder::Result>{std::move(found), false};
        };
    };
    DuplicatesView view(DuplicatesViewContext{.services = {preferences, widgets, sounds, runs},
                                              .loc = loc,
                                              .history = nullptr,
                                              .picker = picker,
                                              .revealer = revealer,
                                              .home = [] { return std::optional<std::string>(); },
                                              .sources = sources});
    view.resize(1180, 820);
    view.show();
    QApplication::processEvents();

    // From the search's answer on the main thread to the review drawn with its list.
    view.model().scan({"/home/user"});
    const auto start = Clock::now();
    while (view.model().phase() == DuplicatesViewModel::Phase::scanning && secondsSince(start) < 60)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    if (view.model().phase() != DuplicatesViewModel::Phase::review) return 1;
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    if (!view.groupList()) return 1;
    view.repaint();
    const double secondsToReview = secondsSince(start);

    const auto replan = Clock::now();
    view.model().setDefaultStrategy(DuplicateKeepStrategy::newest);
    const double secondsToReplan = secondsSince(replan);

    const auto repaint = Clock::now();
    QApplication::processEvents();
    view.repaint();
    const double secondsToRepaint = secondsSince(repaint);

    const auto walk = Clock::now();
    const double walkThreadStart = threadSeconds();
    const int rowsRead = walkAccessibleRows(*view.groupList()->listView());
    const double secondsToReadAloud = secondsSince(walk);
    const double cpuSecondsToReadAloud = threadSeconds() - walkThreadStart;

    std::printf(
        "{\"files\": %lld, \"groups\": %zu, \"secondsToReview\": %.6f, \"secondsToReplan\": %.6f, "
        "\"secondsToRepaint\": %.6f, \"accessibleRows\": %d, \"secondsToReadAloud\": %.6f, "
        "\"cpuSecondsToReadAloud\": %.6f}\n",
        static_cast<long long>(count), groups, secondsToReview, secondsToReplan, secondsToRepaint, rowsRead,
        secondsToReadAloud, cpuSecondsToReadAloud);
    return 0;
}

}  // namespace novra
