#pragma once
// What the Clean benchmarks share: the count argument, and the Clean screen's model, fed either by a
// scanner stand-in that streams generated findings over 60 categories with finders that find nothing, or
// by the live scanner and finders.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localization_manager.h"
#include "app/features/clean/clean_view.h"
#include "app/features/clean/model/clean_view_model.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"

namespace novra {

// The COUNT argument of `command` (100,000 when absent); none after printing the usage or the error.
std::optional<std::int64_t> benchFindingCount(const std::vector<std::string>& arguments, const char* command);

// Needs a Qt application object. The findings come from a producer thread, as the scanner's do.
class CleanReviewFixture {
public:
    // The scanner stand-in streaming `count` findings.
    explicit CleanReviewFixture(std::int64_t count);
    // The model over `sources` (empty members take the live ones).
    explicit CleanReviewFixture(CleanSources sources);

    // Starts the scan and runs the event loop until the model leaves scanning; whether it reached the review.
    bool scanToReview();

    MemoryPreferenceStore preferences;
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    SystemTasksViewModel maintenance;
    CleanViewModel model;
};

// What the whole Clean screen is built over in a window: preferences, widgets, sounds, the run registry,
// the maintenance model and a dashboard that reads nothing. Needs a Qt application object.
struct CleanScreenParts {
    CleanScreenParts();
    ~CleanScreenParts();

    ScreenServices services() { return ScreenServices{preferences, widgets, sounds, runs}; }
    // The Clean screen over `sources` (empty members take the live ones) and `history`, shown at 1180×820 on
    // its landing.
    std::unique_ptr<CleanView> showView(CleanSources sources,
                                        std::shared_ptr<const HistoryContainer> history);

    MemoryPreferenceStore preferences;
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    SystemTasksViewModel maintenance;
    LocalizationManager loc{preferences};
    std::unique_ptr<DashboardViewModel> dashboard;
};

}  // namespace novra
