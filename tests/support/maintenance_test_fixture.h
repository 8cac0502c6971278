#pragma once
// A fixture home for the maintenance model's tests: its Trash, its history file, the widget documents,
// recorded sounds and a dashboard that reads nothing but hears the end of every removal run. The environment
// points every reader of the home, the Trash and the preferences into a temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/language/localized.h"
#include "app/engines/clean/clean_scanner_for_current_run.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "app/ui/tasks/removal_thread.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/clean_test_rules.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/qt_wait.h"
#include "tests/support/screen_test_home.h"
#include "tests/support/temp_dir.h"

namespace novra::test {

class MaintenanceFixture : public ::testing::Test, protected ScreenTestHome {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        setStandardPreferencesForTesting(preferences);
        resetTrash();
        history = std::make_shared<HistoryContainer>(dir / "history.sqlite3");
        model = makeModel();
        // As the application does: the dashboard hears the end of every removal run.
        callOnMainThreadAfterEachRun(runs, runDashboard, &DashboardViewModel::removalRunEnded);
    }

    void TearDown() override {
        model.reset();
        setStandardPreferencesForTesting(nullptr);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    std::unique_ptr<SystemTasksViewModel> makeModel(DetachedWorkPool* pool = nullptr) {
        MaintenanceSources sources;
        sources.otherVolumeTrashes = [this](std::stop_token) {
            return ScanResult<TrashScanner::OtherVolumes>{{volumeNames}, volumesStopped};
        };
        // The quick clean scans these rules over the fixture home with the policy of the moment.
        sources.quickCleanScan = [this](std::stop_token stop) {
            return cleanScannerForCurrentRun(*preferences)->scan(quickCleanRules, std::move(stop));
        };
        sources.readingPool = pool;
        return std::make_unique<SystemTasksViewModel>(services(), sources);
    }

    // An empty home Trash.
    void resetTrash() {
        std::filesystem::remove_all(trashPath);
        std::filesystem::create_directories(trashPath + "/files");
        std::filesystem::create_directories(trashPath + "/info");
    }

    // A file of `size` bytes in the Trash, with its .trashinfo.
    std::string trashItem(const std::string& name, std::uint64_t size = 1000) {
        tree.fileWithContent(".local/share/Trash/info/" + name + ".trashinfo",
                             "[Trash Info]\nPath=/old/" + name + "\nDeletionDate=2024-01-02T03:04:05\n");
        return tree.file(".local/share/Trash/files/" + name, {.size = size});
    }

    std::vector<std::string> trashNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(trashPath + "/files"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    void prepareEmptyTrash() {
        model->prepareEmptyTrash();
        ASSERT_TRUE(processEventsUntil([&] { return !model->isPreparingTrash(); }));
    }
    // Waits for the running emptying to end.
    void waitForRemoval() {
        ASSERT_TRUE(processEventsUntil([&] { return !model->isEmptyingTrash(); }));
    }

    std::vector<ActivityRecordSnapshot> records() const {
        return ActivityStore(history).fetchSnapshots(1000);
    }

    DashboardViewModel runDashboard{DashboardSources{}};
    std::vector<std::string> volumeNames;
    // Low-risk caches (safe junk) and moderate-risk partial downloads (not junk).
    std::vector<CleanRule> quickCleanRules{
        test::cleanRule("test.caches", "Caches", "~/.cache", RiskLevel::low),
        test::cleanRule("test.partials", "Partial downloads", "~/Downloads", RiskLevel::moderate)};
    bool volumesStopped = false;  // the reading of other volumes comes back stopped
    std::shared_ptr<HistoryContainer> history;
    std::unique_ptr<SystemTasksViewModel> model;
};

}  // namespace novra::test
