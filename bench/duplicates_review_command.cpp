/*
 * Measures how long a window of duplicate groups takes to reach its review, either with generated
 * groups handed to it at once or with a real search of a folder. In the folder mode the program
 * starts itself again as a child for the bare finder, reads four numbers back through a pipe, and
 * runs the window in its own process between those children. Both sides build their finder from
 * the same filter, so their group counts must agree before a round is accepted. The generated mode
 * skips the finder and times review, replanning, repainting and an accessibility walk in turn on a
 * single window, each step relying on the state the one before it left.
 */
#include "bench/duplicates_review_command.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/home/real_home.h"
#include "app/core/language/localization_manager.h"
#include "app/core/safety/path_policy.h"
#include "app/features/duplicates/duplicate_group_list.h"
#include "app/features/duplicates/duplicates_view.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "bench/accessibility_client.h"
#include "bench/bench_clock.h"
#include "platform/access/folder_picker.h"
#include "platform/desktop/item_revealer.h"
#include "platform/desktop/sound_player.h"
#include "platform/fs/path_rules.h"
#include "platform/preferences/preference_store.h"

namespace novra {
namespace {

// COUNT files in groups of three and two, alternating, under made-up folders, each with its own date.
DuplicateFinder::Result generatedDuplicateGroups(std::int64_t count) {
    // Groups alternate three and two files until the count is used up: 5 gives one group of three
    // and one of two, and 100,000 gives 40,000 groups. A single file left over makes no group,
    // since a duplicate needs a partner.
    DuplicateFinder::Result result;
    // A fixed origin rather than the current time, so that the same count produces the same dates
    // in every run.
    const Date origin = Date(std::chrono::hours(24 * 19000));
    std::int64_t made = 0;
    for (std::int64_t g = 0; made < count; ++g) {
        const std::int64_t size = std::min<std::int64_t>(count - made, g % 2 == 0 ? 3 : 2);
        if (size < 2) break;
        DuplicateGroup group;
        char hash[65];
        // The group number as 64 zero-padded hexadecimal digits, which keeps each group's hash
        // distinct. The 65th byte of the buffer holds the terminator.
        std::snprintf(hash, sizeof hash, "%064llx", static_cast<unsigned long long>(g));
        group.hexHash = hash;
        // Sizes run from 1,000 to 5,000,999 bytes: group 0 gets 1,000 and group 1 gets 8,919. At
        // group 632 the product passes five million and the size falls back to 5,808, so the
        // groups do not arrive sorted by size.
        group.sizeInBytes = 1000 + (g * 7919) % 5'000'000;
        for (std::int64_t f = 0; f < size; ++f) {
            DuplicateFile file;
            // The folder depends on the position in the group and the file name on the group
            // number, so no path occurs twice. The first file of group 100 is
            // "/home/user/Documents/folder 3/file 100.dat".
            file.url = "/home/user/" +
                       std::string(f == 0   ? "Documents"
                                   : f == 1 ? "Downloads"
                                            : "Desktop") +
                       "/folder " + std::to_string(g % 97) + "/file " + std::to_string(g) + ".dat";
            file.sizeInBytes = group.sizeInBytes;
            // Files of one group lie 1,009 minutes apart before the remainder is taken, so their
            // dates differ and a choice by date has one answer. The last file is usually the
            // newest, but not where the remainder wraps: in group 38,461 the offsets are 499,993
            // and 1,002 minutes, which makes the first file the newer one.
            file.createdAt = origin + std::chrono::minutes((g * 13 + f * 1009) % 500'000);
            group.files.push_back(std::move(file));
        }
        made += size;
        result.groups.push_back(std::move(group));
    }
    return result;
}

// The most memory the process has held at once so far, in MB: its address space's high-water mark, which
// (unlike the resource usage's) a process started by this one does not inherit.
double peakMegabytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double kilobytes = 0;
    // The scan matches on the one line that begins with "VmHWM:" and stops there. If the file
    // cannot be opened or has no such line, the result is 0. A reading of 204,800 kB becomes 200.
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lf kB", &kilobytes) == 1) break;
    std::fclose(status);
    return kilobytes / 1024.0;
}

// The inputs of the finder the screen makes for a scan, without exceptions of the user's.
DuplicateScanFilter screenFilter(const PreferenceStore& preferences) {
    // Used for the child's finder and for the window's, so that both search under the same rules.
    // A difference here would make the group counts of a round disagree.
    return DuplicateScanFilter{fs::standardizePath(realHomeDirectoryPath()),
                               PathPolicy::forCurrentRun(preferences)};
}

// The figures of one child process, in the order in which it prints them.
struct DuplicatesEngineRun {
    double seconds = 0;
    double processorSeconds = 0;
    double peakMegabytes = 0;
    std::size_t groups = 0;
};

// `duplicates-review --engine DIR`: the finder alone on DIR, as the screen makes it, in a process of its
// own so that its peak memory is its own. Prints {"seconds", "cpuSeconds", "peakMB", "groups"}.
int runEngineOnly(const std::string& root) {
    const MemoryPreferenceStore noExceptions;
    const double processorStart = processorSeconds();
    const auto start = Clock::now();
    std::size_t groups = 0;
    {
        // The finder lives in a block of its own, so it and its result are destroyed before the
        // clocks are read and their teardown counts as engine time. Just the number of groups is
        // kept.
        DuplicateFinder finder(screenFilter(noExceptions));
        groups = finder.findDuplicates(root).value.groups.size();
    }
    // Prints four bare numbers separated by spaces, which runEngineAlone reads back with a
    // matching sscanf. The order and the formats of the two must change together.
    std::printf("%.6f %.6f %.3f %zu\n", secondsSince(start), processorSeconds() - processorStart,
                peakMegabytes(), groups);
    return 0;
}

// Runs `argv` with its output read into a string; nullopt when it could not start or failed.
std::optional<std::string> runChild(std::vector<std::string> words) {
    int channel[2];
    // Close-on-exec keeps the pipe's original descriptors out of the new program. The copy that
    // dup2 puts on standard output does not carry the flag and stays open there.
    if (::pipe2(channel, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    // The pointers lead into the strings of `words`, which is taken by value and so stays alive
    // and writable for the whole call. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    // posix_spawn returns the error number itself, with 0 for success, and does not search PATH,
    // so the first word must be a path. Standard error is not redirected, so the child's messages
    // still reach the terminal.
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    std::string output;
    char buffer[4096];
    // Reads until end of file, which comes only once every write end is closed; that is why the
    // parent closes its own before this loop. An interrupted read is tried again, another error
    // ends the loop, and after a failed start nothing is read.
    for (ssize_t got; !failed && (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            output.append(buffer, std::size_t(got));
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    // Checked after both ends of the pipe are closed, so a failed start leaves no descriptor open.
    // There is no child to wait for in that case.
    if (failed) return std::nullopt;
    int status = 0;
    // The wait comes after the reading: a child with more output than the pipe holds would block
    // on writing while the parent blocked here. Waiting also reaps the child.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Output of a child that was killed by a signal or exited with an error is dropped, even if it
    // looks complete.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

// The finder alone on `root`, in a new process of this program.
std::optional<DuplicatesEngineRun> runEngineAlone(const std::string& root) {
    // This program as it runs, also when its file has been replaced since.
    const std::optional<std::string> output =
        runChild({"/proc/self/exe", "duplicates-review", "--engine", root});
    DuplicatesEngineRun run;
    // All four numbers must be read, so a partly printed line counts as a failed run rather than
    // leaving zeros among the figures.
    if (!output || std::sscanf(output->c_str(), "%lf %lf %lf %zu", &run.seconds, &run.processorSeconds,
                               &run.peakMegabytes, &run.groups) != 4)
        return std::nullopt;
    return run;
}

// One run of the window. The times count from just before the scan is requested, except
// `searchSeconds`, which the worker measures around the finder alone.
struct DuplicatesScreenRun {
    double seconds = 0;
    double processorSeconds = 0;
    double searchSeconds = 0;
    // Stays 0 until the review phase is first seen, which timeScreen uses to record it once.
    double secondsToReviewPhase = 0;
    double mainThreadSeconds = 0;
    double mainThreadSecondsDuringSearch = 0;
    double peakMegabytes = 0;
    std::size_t groups = 0;
    std::size_t files = 0;
};

// The screen in a window of 1180×820 from Scan of `root` until its Move button is enabled and drawn.
std::optional<DuplicatesScreenRun> timeScreen(const std::string& root) {
    // Each run gets new in-memory preferences and recorders, so nothing carries over from the
    // round before. They are declared ahead of the view and therefore destroyed after it.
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
    // The main thread's processor time when the search ends, read on the search's worker.
    clockid_t mainThreadClock{};
    // Takes a clock id for this thread's processor time, because the worker that runs the search
    // has to read the main thread's clock and not its own.
    if (pthread_getcpuclockid(pthread_self(), &mainThreadClock) != 0) return std::nullopt;
    std::atomic<double> mainThreadAtSearchEnd{-1};
    DuplicatesSources sources;
    // The returned search shares ownership of its finder, which keeps the finder alive as long as
    // the search can be called. The other captures are references to locals of timeScreen, so the
    // search must not outlive this function. Both measurements are stored before the result is
    // returned, hence before a review can be built from it.
    sources.makeSearch = [&]() -> DuplicateRootSearch {
        auto finder = std::make_shared<DuplicateFinder>(screenFilter(preferences));
        return [&, finder](const std::vector<std::string>& roots, ScanControl control) {
            const auto start = Clock::now();
            ScanResult<DuplicateFinder::Result> found = finder->findDuplicates(roots, std::move(control));
            searchSeconds = secondsSince(start);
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
    // Handles the events of showing the window before the clocks start, so opening it is not
    // charged to the scan.
    QApplication::processEvents();

    DuplicatesScreenRun run;
    const double processorStart = processorSeconds();
    const double mainThreadStart = threadSeconds();
    const auto start = Clock::now();
    view.model().scan({root});
    // Looks the button up by its object name on every call, since it may not exist before the
    // review does. An enabled button in a hidden page does not count, because isVisible also
    // depends on its parents.
    const auto moveEnabled = [&view] {
        const auto* move = view.findChild<QPushButton*>(QStringLiteral("duplicates.moveToTrash"));
        return move && move->isEnabled() && move->isVisible();
    };
    while (!moveEnabled() && secondsSince(start) < 600) {
        // Sleeps until something happens, as the application's own loop does.
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (run.secondsToReviewPhase == 0 && view.model().phase() == DuplicatesViewModel::Phase::review)
            run.secondsToReviewPhase = secondsSince(start);
    }
    // The loop also ends at its time limit, so the condition is tested again. A run without its
    // button or its list gives no figures.
    if (!moveEnabled() || !view.groupList()) return std::nullopt;
    // repaint draws before it returns, so the drawing falls inside the measured time; update would
    // only queue it.
    view.repaint();
    run.seconds = secondsSince(start);
    run.processorSeconds = processorSeconds() - processorStart;
    run.mainThreadSeconds = threadSeconds() - mainThreadStart;
    // The main thread's work while the search ran (drawing its progress); the rest is what the screen adds.
    run.mainThreadSecondsDuringSearch = mainThreadAtSearchEnd - mainThreadStart;
    run.searchSeconds = searchSeconds;
    // A high-water mark of the whole process: it never falls, so later rounds also carry the peak
    // of earlier ones, the warm run included.
    run.peakMegabytes = peakMegabytes();
    run.groups = view.model().groups().size();
    for (const DuplicateGroup& shown : view.model().groups()) run.files += shown.files.size();
    return run;
}

// The machine's load averages over 1, 5 and 15 minutes, as `uptime` gives them.
std::string loadText() {
    double loads[3] = {};
    // getloadavg returns how many values it filled in. With fewer than three an empty array is
    // given, which keeps the printed JSON well formed.
    if (::getloadavg(loads, 3) != 3) return "[]";
    char text[64];
    std::snprintf(text, sizeof text, "[%.2f, %.2f, %.2f]", loads[0], loads[1], loads[2]);
    return text;
}

// `duplicates-review DIR [ROUNDS] [--accessibility-client]`: the engine alone and the screen in a window,
// one warm run of each, then ROUNDS rounds of one of each.
int runDuplicatesScanToReview(const std::string& folder, int rounds, bool withClient) {
    // Made absolute and standardized once, so that the child and the window get the same path.
    const std::string root = fs::standardizePath(std::filesystem::absolute(folder).string());
    AccessibilityClient client;
    // The client must listen before the application starts: Qt sends the events someone listens to.
    if (withClient && !client.startForTheApplication()) return 1;
    // Must come before QApplication, which picks its platform when it is constructed. The last
    // argument 0 leaves a value already set in the environment untouched.
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps referring to `argc` and `argv`, so they are locals that live as long as
    // it does.
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // Read once the application exists but before its first scan, as the level against which the
    // window's later peak can be compared.
    const double peakBefore = peakMegabytes();
    const std::string loadBefore = loadText();

    // The warm run's figures are discarded. It lets the measured rounds start with the folder
    // already read once, so the first of them is not charged for a cold file cache.
    if (!runEngineAlone(root) || !timeScreen(root)) {
        std::fprintf(stderr, "novra-bench: the engine or the screen failed\n");
        return 1;
    }
    std::vector<double> engineSeconds, engineProcessor, screenSeconds, screenProcessor, searchSeconds,
        afterSearch, mainThread, mainThreadAfterSearch, ratios;
    DuplicatesEngineRun engine;
    DuplicatesScreenRun screen;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<DuplicatesEngineRun> engineRun = runEngineAlone(root);
        const std::optional<DuplicatesScreenRun> screenRun = timeScreen(root);
        // Differing group counts mean that the two sides did not do the same work, so their times
        // would not be comparable and the whole command ends.
        if (!engineRun || !screenRun || screenRun->groups != engineRun->groups) {
            std::fprintf(stderr, "novra-bench: the engine (%zu groups) or the screen (%zu) failed\n",
                         engineRun ? engineRun->groups : 0, screenRun ? screenRun->groups : 0);
            return 1;
        }
        engine = *engineRun;
        screen = *screenRun;
        engineSeconds.push_back(engine.seconds);
        engineProcessor.push_back(engine.processorSeconds);
        screenSeconds.push_back(screen.seconds);
        screenProcessor.push_back(screen.processorSeconds);
        searchSeconds.push_back(screen.searchSeconds);
        // A window that took 2.5 s with a search of 2.1 s adds 0.4 s here: starting the search,
        // passing its result on, and building and drawing the review.
        afterSearch.push_back(screen.seconds - screen.searchSeconds);
        mainThread.push_back(screen.mainThreadSeconds);
        // With 0.35 s of main thread time in all and 0.15 s of it spent by the end of the search,
        // 0.20 s is left for the review.
        mainThreadAfterSearch.push_back(screen.mainThreadSeconds - screen.mainThreadSecondsDuringSearch);
        // The ratio is taken within each round, where both runs met a similar load, and the median
        // is taken over these ratios instead of dividing the two medians. An engine at 2.0 s and a
        // window at 2.5 s give 1.25.
        ratios.push_back(screen.seconds / engine.seconds);
        std::fprintf(
            stderr,
            "round %d: engine %.3f s, screen %.3f s (its search %.3f s, review at %.3f s, main thread "
            "%.3f s of processor time, %.3f s after the search), ratio %.2f, load %s\n",
            round + 1, engine.seconds, screen.seconds, screen.searchSeconds, screen.secondsToReviewPhase,
            screen.mainThreadSeconds, screen.mainThreadSeconds - screen.mainThreadSecondsDuringSearch,
            ratios.back(), loadText().c_str());
    }
    // Times are medians over the rounds, while files, groups and both peaks come from the last
    // one. The engine's peak belongs to that round's child alone; the window's covers every run in
    // this process.
    std::printf(
        "{\"files\": %zu, \"groups\": %zu, \"rounds\": %d, \"accessibilityClient\": %s, \"loadBefore\": %s, "
        "\"loadAfter\": %s, \"engine\": {\"seconds\": %.3f, \"cpuSeconds\": %.3f, \"peakMB\": %.1f}, "
        "\"screen\": {\"seconds\": %.3f, \"cpuSeconds\": %.3f, \"peakMB\": %.1f, \"peakMBBeforeScan\": %.1f, "
        "\"searchSeconds\": %.3f, \"secondsAfterSearch\": %.3f, \"mainThreadCpuSeconds\": %.3f, "
        "\"mainThreadCpuSecondsAfterSearch\": %.3f}, \"timeRatio\": %.3f}\n",
        screen.files, screen.groups, rounds, withClient ? "true" : "false", loadBefore.c_str(),
        loadText().c_str(), median(engineSeconds), median(engineProcessor), engine.peakMegabytes,
        median(screenSeconds), median(screenProcessor), screen.peakMegabytes, peakBefore,
        median(searchSeconds), median(afterSearch), median(mainThread), median(mainThreadAfterSearch),
        median(ratios));
    return 0;
}

// What a screen reader reads of every row of the list, as it walks it from top to bottom: each row's
// element, its role, name, description, states and actions. Returns the rows walked.
int walkAccessibleRows(QListView& list) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&list);
    if (!table) return 0;
    const int count = table->childCount();
    // Adds up something from each answer. The sum has no meaning of its own; it only shows at the
    // end that anything was read at all.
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
    // Gives the table's child count, or 0 when no child answered with anything, so an empty walk
    // cannot pass for a fast one.
    return read > 0 ? count : 0;
}

}  // namespace

int runDuplicatesReviewCommand(const std::vector<std::string>& arguments) {
    // The form runEngineAlone uses for its child. It is handled first and returns without creating
    // a QApplication, so the child's memory and time hold no user interface.
    if (arguments.size() == 2 && arguments[0] == "--engine") return runEngineOnly(arguments[1]);
    // An existing folder is preferred over a count, so a folder whose name is a number is scanned.
    if (!arguments.empty() && std::filesystem::is_directory(arguments[0])) {
        std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        // The flag may stand before or after the number of rounds. Once it is removed, at most
        // that number may remain.
        const auto flag = std::find(rest.begin(), rest.end(), "--accessibility-client");
        const bool withClient = flag != rest.end();
        if (withClient) rest.erase(flag);
        // atoi gives 0 for text that is not a number, which the check below refuses. Control then
        // falls through to the usage message, because more than one argument is left for the count
        // form.
        const int rounds = rest.empty() ? 5 : std::atoi(rest[0].c_str());
        if (rest.size() <= 1 && rounds >= 1)
            return runDuplicatesScanToReview(arguments[0], rounds, withClient);
    }
    std::int64_t count = 100'000;
    // The count is assigned inside the condition, and only when there is exactly one argument;
    // without arguments the default stays. Text such as "abc" becomes 0 and is refused like 1,
    // since the smallest group has two files.
    if (arguments.size() > 1 || (arguments.size() == 1 && (count = std::atoll(arguments[0].c_str())) < 2)) {
        std::fprintf(
            stderr, "usage: novra-bench duplicates-review [COUNT | DIR [ROUNDS] [--accessibility-client]]\n");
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
    DuplicateFinder::Result found = generatedDuplicateGroups(count);
    // Counted now because the search moves the groups out of `found`, which must not be relied on
    // afterwards.
    const std::size_t groups = found.groups.size();

    // The search hands over its result as the finder does, without a copy.
    DuplicatesSources sources;
    // Holds `found` by reference and gives its contents away, so it can answer one scan with the
    // generated groups.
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
    // Polls in short slices of about a millisecond, so the end of the scanning phase is noticed
    // soon after it happens, for at most 60 seconds.
    while (view.model().phase() == DuplicatesViewModel::Phase::scanning && secondsSince(start) < 60)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    // Still scanning at the limit, or any phase other than the review, ends the command without
    // figures.
    if (view.model().phase() != DuplicatesViewModel::Phase::review) return 1;
    // Handling an event can post further ones, so a few extra passes let the work that follows the
    // phase change run before the list is looked for.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    if (!view.groupList()) return 1;
    view.repaint();
    const double secondsToReview = secondsSince(start);

    const auto replan = Clock::now();
    // Times the call on the model alone. Drawing what it changed is measured separately below.
    view.model().setDefaultStrategy(DuplicateKeepStrategy::newest);
    const double secondsToReplan = secondsSince(replan);

    const auto repaint = Clock::now();
    // Pending events come first, so that changes the new plan has queued for the widgets are
    // applied before the list is drawn.
    QApplication::processEvents();
    view.repaint();
    const double secondsToRepaint = secondsSince(repaint);

    const auto walk = Clock::now();
    // Processor time is taken beside wall time: a walk whose wall time is much the larger was
    // waiting or displaced by other work, not computing.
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
