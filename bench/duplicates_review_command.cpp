#include "bench/duplicates_review_command.h"

#include <QApplication>
#include <QListView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localization_manager.h"
#include "app/features/duplicates/duplicate_group_list.h"
#include "app/features/duplicates/duplicates_view.h"
#include "app/ui/tasks/removal_runs.h"
#include "platform/access/folder_picker.h"
#include "platform/desktop/item_revealer.h"
#include "platform/desktop/sound_player.h"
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

}  // namespace

int runDuplicatesReviewCommand(const std::vector<std::string>& arguments) {
    std::int64_t count = 100'000;
    if (arguments.size() > 1 || (arguments.size() == 1 && (count = std::atoll(arguments[0].c_str())) < 2)) {
        std::fprintf(stderr, "usage: novra-bench duplicates-review [COUNT]\n");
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
    RemovalRuns runs;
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
    DuplicatesView view(DuplicatesViewContext{.services = {preferences, widgets, sounds, runs, nullptr},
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

    std::printf(
        "{\"files\": %lld, \"groups\": %zu, \"secondsToReview\": %.6f, \"secondsToReplan\": %.6f, "
        "\"secondsToRepaint\": %.6f}\n",
        static_cast<long long>(count), groups, secondsToReview, secondsToReplan, secondsToRepaint);
    return 0;
}

}  // namespace novra
