// novra-bench: runs one engine on a folder and prints one JSON object with its figures, for the scripts
// beside it that compare the engines with other tools; `snapshot` times one sample of the machine;
// `size-floor` walks a folder as simply as a parallel walker can, as the yardstick for `size`;
// `clean-review` times the Clean screen's model from a scan of many findings to its review;
// `clean-review-view` times its review opening and scrolling the list of every path; `clean-review-scan`
// times the review on screen from Scan until every row is listed, beside the model alone; `clean-move` times
// moving many files to the Trash with the screen's progress on screen, beside the model alone; `clean-scan`
// times that model's whole scan of a home folder, from pressing Clean Up to its review; `clean-screen-scan`
// the Clean screen in a window from Scan to a review of every row against the engines alone over a home
// folder, in alternating rounds. The other screens:
// `analyze-listing` times the disk analyzer listing a folder of many files to a sorted, painted list;
// `apps-list` the Apps screen's listing of many of the desktop's applications and its search per keystroke;
// `duplicates-review` the Duplicates screen from a finished search to its review and a change of the keep
// strategy; `projects-review` the Projects screen from a search of many artifacts to its sorted list, and
// its Select All; `photos-review-view` the Photos review opening and scrolling; `photos-analysis` the photo
// analysis of a generated Pictures folder, with the precision and recall of its duplicates; `panel-open` the
// tray panel's first paint and first reading. `trash-same-names` times moving many folders of one name to the
// Trash.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/home/real_home.h"
#include "app/engines/sizer/fast_directory_sizer.h"
#include "bench/analyze_listing_command.h"
#include "bench/apps_list_command.h"
#include "bench/clean_move_command.h"
#include "bench/clean_review_command.h"
#include "bench/clean_review_scan_command.h"
#include "bench/clean_review_view_command.h"
#include "bench/clean_scan_command.h"
#include "bench/clean_screen_scan_command.h"
#include "bench/dupes_command.h"
#include "bench/duplicates_review_command.h"
#include "bench/panel_open_command.h"
#include "bench/photos_analysis_command.h"
#include "bench/photos_review_view_command.h"
#include "bench/projects_review_command.h"
#include "bench/scan_command.h"
#include "bench/size_floor_command.h"
#include "bench/snapshot_command.h"
#include "bench/trash_names_command.h"

namespace {

using Arguments = std::vector<std::string>;

// `size DIR`: {"bytes": N, "seconds": S} for one measurement; bytes is null when DIR was not measured.
// Media libraries are recognised against the real home folder, as for the user running it.
int sizeCommand(const Arguments& arguments) {
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: novra-bench size DIR\n");
        return 2;
    }
    const std::string home = novra::realHomeDirectoryPath();
    const auto start = std::chrono::steady_clock::now();
    const novra::DirectorySizeResult result =
        novra::FastDirectorySizer::measureDirectorySize(arguments[0], std::nullopt, home).value;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const std::string bytes = result.bytes ? std::to_string(*result.bytes) : "null";
    std::printf("{\"bytes\": %s, \"seconds\": %.6f}\n", bytes.c_str(), seconds.count());
    return result.bytes ? 0 : 1;
}

struct Command {
    std::string_view name;
    int (*run)(const Arguments&);
};

constexpr Command kCommands[] = {
    {"size", sizeCommand},
    {"size-floor", novra::runSizeFloorCommand},
    {"scan", novra::runScanCommand},
    {"dupes", novra::runDupesCommand},
    {"snapshot", novra::runSnapshotCommand},
    {"clean-review", novra::runCleanReviewCommand},
    {"clean-review-view", novra::runCleanReviewViewCommand},
    {"clean-review-scan", novra::runCleanReviewScanCommand},
    {"clean-move", novra::runCleanMoveCommand},
    {"analyze-listing", novra::runAnalyzeListingCommand},
    {"analyze-home", novra::runAnalyzeHomeCommand},
    {"clean-scan", novra::runCleanScanCommand},
    {"clean-screen-scan", novra::runCleanScreenScanCommand},
    {"apps-list", novra::runAppsListCommand},
    {"duplicates-review", novra::runDuplicatesReviewCommand},
    {"projects-review", novra::runProjectsReviewCommand},
    {"photos-review-view", novra::runPhotosReviewViewCommand},
    {"photos-analysis", novra::runPhotosAnalysisCommand},
    {"panel-open", novra::runPanelOpenCommand},
    {"trash-same-names", novra::runTrashSameNamesCommand},
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: novra-bench COMMAND ARGS...\n");
        return 2;
    }
    const std::string_view name = argv[1];
    for (const Command& command : kCommands) {
        if (command.name == name) return command.run(Arguments(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "novra-bench: unknown command\n");
    return 2;
}
