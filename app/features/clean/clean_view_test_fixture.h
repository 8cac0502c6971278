#pragma once
// A fixture home for the Clean screen's view tests: the maintenance fixture's home, Trash and history,
// a small catalog over the home's caches and downloads, a dashboard that reads nothing, and the screen
// built over them. `gate` keeps the live scan's findings back after the first one until it is released;
// `holdScan` gives the test the scan's findings to send itself.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/access/roots/granted_root_store.h"
#include "app/core/home/real_home.h"
#include "app/core/language/localization_manager.h"
#include "app/core/safety/app_protection_policy.h"
#include "app/core/safety/path_policy.h"
#include "app/features/clean/clean_view.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "platform/access/settings_opener.h"
#include "tests/support/clean_test_rules.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/maintenance_views.h"

namespace novra::test {

// Holds a scan's findings back after the first one until it is released; shared with the scan's thread.
struct ScanGate {
    std::mutex mutex;
    std::condition_variable_any opened;
    bool open = true;

    void close() {
        std::lock_guard lock(mutex);
        open = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    // Returns once released, or when `stop` is requested.
    void wait(std::stop_token stop) {
        std::unique_lock lock(mutex);
        opened.wait(lock, stop, [&] { return open; });
    }
};

class CleanViewFixture : public MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        settings.set(LocalizationManager::kOverrideKey, "en");
        loc = std::make_unique<LocalizationManager>(settings);
        catalog.rules = {
            test::cleanRule("test.caches", "Application caches", "~/.cache", RiskLevel::low),
            test::cleanRule("test.partials", "Partial downloads", "~/Downloads", RiskLevel::moderate,
                            std::vector<std::string>{"*.part"}),
        };
        DashboardSources still;
        still.readDisk = [] {
            return DiskSnapshot{.totalBytes = 500'000'000'000, .freeBytes = 182'400'000'000};
        };
        still.loadRules = [] { return std::vector<CleanRule>{}; };
        still.scan = [](std::vector<CleanRule>, ScanControl) {
            auto [sender, receiver] = Channel<CleanScanner::Event>::create();
            sender.close();
            return RecoverableScan{nullptr, std::move(receiver)};
        };
        still.now = [] { return std::chrono::steady_clock::now(); };
        dashboard = std::make_unique<DashboardViewModel>(still);
    }

    void TearDown() override {
        stage.reset();
        gate->release();
        dashboard.reset();
        MaintenanceFixture::TearDown();
    }

    // The live scan of the fixture catalog, held back by `gate` after its first finding; or, when the test
    // set `scannedEvents`, a scan that reports just those.
    CleanSources sources() {
        CleanSources s;
        s.loadCatalog = [this] { return catalog; };
        if (heldScan) {
            s.scan = [held = heldScan](std::vector<CleanRule>, ScanControl) {
                return CleanScanStream{nullptr, std::move(*held)};
            };
            return s;
        }
        if (scannedEvents) {
            s.scan = [events = *scannedEvents](std::vector<CleanRule>, ScanControl) {
                auto [sender, receiver] = Channel<CleanScanner::Event>::create();
                for (const CleanScanner::Event& event : events) sender.send(event);
                sender.close();
                return CleanScanStream{nullptr, std::move(receiver)};
            };
            return s;
        }
        auto gateHeld = gate;
        const PreferenceStore* standard = preferences.get();
        s.scan = [gateHeld, standard](std::vector<CleanRule> rules, ScanControl control) {
            const std::stop_token stop = control.stopToken();
            auto scanner = std::make_shared<CleanScanner>(PathPolicy::forCurrentRun(*standard),
                                                          AppProtectionPolicy{}, realHomeDirectoryPath(),
                                                          [] { return std::chrono::system_clock::now(); });
            auto live = std::make_shared<Channel<CleanScanner::Event>::Receiver>(
                scanner->events(std::move(rules), control));
            auto [sender, receiver] = Channel<CleanScanner::Event>::create();
            auto forward = std::make_shared<std::jthread>([live, sender = std::move(sender), gateHeld, stop] {
                bool first = true;
                while (auto event = live->receive(stop)) {
                    sender.send(std::move(*event));
                    if (first) gateHeld->wait(stop);
                    first = false;
                }
                sender.close();
            });
            struct Owner {
                std::shared_ptr<CleanScanner> scanner;
                std::shared_ptr<std::jthread> forward;
            };
            return CleanScanStream{std::make_shared<Owner>(Owner{scanner, forward}), std::move(receiver)};
        };
        return s;
    }

    // The Clean screen on the fixture home, shown on a window background of `size`.
    CleanView& show(std::shared_ptr<const HistoryContainer> withHistory, bool autoStart = false,
                    QSize size = QSize(1180, 820), Appearance appearance = Appearance::light,
                    Qt::LayoutDirection direction = Qt::LeftToRight) {
        stage.reset();
        auto* view = new CleanView(
            CleanViewContext{.services = ScreenServices{*preferences, widgets, sounds, runs},
                             .maintenance = *model,
                             .loc = *loc,
                             .dashboard = *dashboard,
                             .history = std::move(withHistory),
                             .sources = sources(),
                             .version = std::string("1.0"),
                             .taskCards =
                                 [this](bool landing) {
                                     return taskCards(*model,
                                                      SystemTasksEnvironment{
                                                          *loc, *roots, history,
                                                          ScreenServices{*preferences, widgets, sounds, runs},
                                                          settingsOpener, [this] { return home + "/brew"; }},
                                                      landing);
                                 },
                             .makeTrashConfirmation = trashConfirmationMaker(*model, *loc)},
            autoStart);
        stage = std::make_unique<Stage>(view, size, appearance, direction, 0);
        return *view;
    }

    CleanView& view() { return *static_cast<CleanView*>(stage->content()); }

    template <class T = QWidget>
    T* control(const char* name) {
        for (T* widget : view().findChildren<T*>(QString::fromLatin1(name))) {
            if (widget->isVisibleTo(&view())) return widget;
        }
        return nullptr;
    }

    std::set<std::string> selectedPaths() {
        std::set<std::string> selected;
        for (const Candidate& candidate : view().model().candidates())
            if (view().model().selection().contains(candidate.id)) selected.insert(candidate.path);
        return selected;
    }

    // Pages and counts show at once, so every picture shows the finished page.
    ScopedEnvironment still{"NOVRA_REDUCE_MOTION", "1"};
    MemoryPreferenceStore settings;
    std::unique_ptr<LocalizationManager> loc;
    CleanCatalog catalog;
    std::unique_ptr<DashboardViewModel> dashboard;
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    RecordingSettingsOpener settingsOpener;
    std::unique_ptr<GrantedRootStore> roots = std::make_unique<GrantedRootStore>(
        FolderGrantServices{*preferences, picker, scope, false},
        GrantedRootStore::Folders{home + "/Applications", [this] { return home + "/brew"; }, {}});
    std::shared_ptr<ScanGate> gate = std::make_shared<ScanGate>();
    std::optional<std::vector<CleanScanner::Event>> scannedEvents;
    // When set, the next scan reports what the test sends on `holdScan`'s sender, and ends once it is
    // closed.
    std::shared_ptr<Channel<CleanScanner::Event>::Receiver> heldScan;
    Channel<CleanScanner::Event>::Sender holdScan() {
        auto [sender, receiver] = Channel<CleanScanner::Event>::create();
        heldScan = std::make_shared<Channel<CleanScanner::Event>::Receiver>(std::move(receiver));
        return std::move(sender);
    }
    std::unique_ptr<Stage> stage;
};

}  // namespace novra::test
