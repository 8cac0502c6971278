#pragma once
// A fixture home for the analyzer's tests: its Trash, its history file, recorded sounds, and a model whose
// overview roots, measurements and large-file search the test may replace. The environment points every
// reader of the home, the Trash and the preferences into a temporary folder.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/language/localized.h"
#include "app/engines/analyzer/disk_scanner.h"
#include "app/features/analyze/model/analyze_view_model.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "app/ui/tasks/removal_thread.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/qt_wait.h"
#include "tests/support/screen_test_home.h"
#include "tests/support/temp_dir.h"

namespace novra::test {

// Measures a listed folder's children as the model does, each only once `release` is set (or the listing
// stops): the rows arrive and stay in arrival order until the test lets the measuring go on.
inline DirectoryMeasurer measurerHeldUntil(std::atomic<bool>& release) {
    return [&release, fast = fastDirectoryMeasurer()](const std::string& path, std::string_view homePath,
                                                      std::stop_token stop) {
        while (!release.load() && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return fast(path, homePath, stop);
    };
}

class AnalyzeFixture : public ::testing::Test, protected ScreenTestHome {
protected:
    using Model = AnalyzeViewModel;
    using Kind = AnalyzeViewModel::DirectoryMeasurement::Kind;

    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        setStandardPreferencesForTesting(preferences);
        std::filesystem::create_directories(trashPath + "/files");
        std::filesystem::create_directories(trashPath + "/info");
        // As the application does: the dashboard hears the end of every removal run.
        callOnMainThreadAfterEachRun(runs, dashboard, &DashboardViewModel::removalRunEnded);
        history = std::make_shared<HistoryContainer>(dir / "history.sqlite3");
    }

    void TearDown() override {
        model.reset();
        setStandardPreferencesForTesting(nullptr);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    // A model over `roots` (none: the default roots of the fixture home) and `sources`, whose home is the
    // fixture home.
    Model& makeModel(std::optional<std::vector<Model::OverviewRoot>> roots = std::nullopt,
                     AnalyzeSources sources = {}) {
        if (sources.homePath.empty()) sources.homePath = home;
        model = std::make_unique<Model>(services(), std::move(roots), std::move(sources));
        return *model;
    }

    static Model::OverviewRoot root(const std::string& url, Kind kind = Kind::pending,
                                    std::int64_t bytes = 0) {
        return {QString::fromStdString(url), url, std::nullopt, {kind, bytes}};
    }

    // Opens `folder` and waits until its listing is over.
    void list(const std::string& folder) {
        model->openFolder(folder);
        ASSERT_TRUE(processEventsUntil([&] { return !model->isLoadingDirectory(); }));
    }
    const AnalyzeEntry& entryNamed(const std::string& name) const {
        for (const AnalyzeEntry& entry : model->entries())
            if (std::filesystem::path(entry.url).filename() == name) return entry;
        throw std::runtime_error("no entry " + name);
    }
    std::vector<std::string> sortedNames() const {
        std::vector<std::string> names;
        for (const AnalyzeEntry& entry : model->sortedEntries())
            names.push_back(std::filesystem::path(entry.url).filename().string());
        return names;
    }
    void waitForMove() {
        ASSERT_TRUE(processEventsUntil([&] { return !model->isExecuting(); }));
    }
    std::vector<ActivityRecordSnapshot> records() const {
        return ActivityStore(history).fetchSnapshots(1000);
    }
    std::vector<std::string> trashNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(trashPath + "/files"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    DashboardViewModel dashboard{DashboardSources{}};
    std::shared_ptr<HistoryContainer> history;
    std::unique_ptr<Model> model;
};

}  // namespace novra::test
