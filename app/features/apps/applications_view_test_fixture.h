#pragma once
// A fixture home for the Apps screen's view tests: the maintenance fixture's home, Trash and history, an
// Applications folder of its own beside the home's, a grant of that folder (sandboxed or not), and the
// screen built over them on a window background.
//
// The home holds Tool.app ("com.example.tool") with leftovers in Library/Caches and Library/Preferences,
// Driver.app ("com.example.driver") embedding two system extensions (one with a very long identifier),
// and Vault.app, which declares no
// identifier and is therefore protected.

#include <QApplication>
#include <QListView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/core/language/localization_manager.h"
#include "app/features/apps/application_rows.h"
#include "app/features/apps/applications_view.h"
#include "app/features/apps/uninstall_preview_sheet.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "tests/support/app_bundle_fixture.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra::test {

class ApplicationsViewFixture : public MaintenanceFixture {
protected:
    static constexpr std::string_view kLongExtensionID =
        "com.example.driver.network.content-filter.packet-tunnel.dns-proxy.transparent-proxy.provider."
        "for-every-interface.and-every-profile.installed";

    void SetUp() override {
        MaintenanceFixture::SetUp();
        settings.set(LocalizationManager::kOverrideKey, "en");
        loc = std::make_unique<LocalizationManager>(settings);
        std::filesystem::create_directories(systemApps);
        toolBundle =
            makeAppBundle(tree, "Applications/Tool.app",
                          {.identifier = "com.example.tool", .displayName = "Tool", .shortVersion = "2.4"});
        tree.file("Applications/Tool.app/Contents/Resources/tool.dat", {.size = 60'000});
        tree.file("Library/Caches/com.example.tool/cache.db", {.size = 24'000});
        toolPreferences = tree.file("Library/Preferences/com.example.tool.plist", {.size = 400});
        makeAppBundle(tree, "Applications/Driver.app",
                      {.identifier = "com.example.driver", .displayName = "Driver", .shortVersion = "1.0"});
        makeAppBundle(tree,
                      "Applications/Driver.app/Contents/Library/SystemExtensions/"
                      "com.example.driver.filter.systemextension",
                      {.identifier = "com.example.driver.filter"});
        makeAppBundle(tree,
                      "Applications/Driver.app/Contents/Library/SystemExtensions/"
                      "network.systemextension",
                      {.identifier = std::string(kLongExtensionID)});
        makeAppBundle(tree, "Applications/Vault.app", {.displayName = "Vault"});
    }

    void TearDown() override {
        stage.reset();
        access.reset();
        MaintenanceFixture::TearDown();
    }

    // The Apps screen on the fixture home; `sandboxed` starts it without a grant of the Applications folder.
    ApplicationsView& show(QSize size = QSize(1000, 720), bool sandboxed = false,
                           Qt::LayoutDirection direction = Qt::LeftToRight,
                           ApplicationsSources sources = {}) {
        stage.reset();
        access = std::make_unique<SandboxApplicationsAccess>(
            FolderGrantServices{*preferences, picker, scope, sandboxed}, systemApps);
        auto* view = new ApplicationsView(ApplicationsViewContext{
            .services = ScreenServices{*preferences, widgets, sounds, runs},
            .loc = *loc,
            .access = *access,
            .history = history,
            .openUrl = [this](const QString& url) { openedUrls.push_back(url.toStdString()); },
            .sources = std::move(sources),
        });
        stage = std::make_unique<Stage>(view, size, Appearance::light, direction, 0);
        return *view;
    }

    ApplicationsView& view() { return *static_cast<ApplicationsView*>(stage->content()); }

    // The visible widget named `name` in the screen (or in its sheet), or null.
    template <class T = QWidget>
    T* control(const char* name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (T* widget : top->findChildren<T*>(QString::fromLatin1(name))) {
                if (widget->isVisible()) return widget;
            }
        }
        return nullptr;
    }

    void waitForListing() {
        ASSERT_TRUE(
            processEventsUntil([&] { return view().model().hasScanned() && !view().model().isScanning(); }));
        QApplication::processEvents();
    }

    // Clicks the list's row of `name` and waits for its preview sheet.
    UninstallPreviewSheet& openPreview(const std::string& name) {
        const auto& shown = view().listModel()->applications();
        int row = 0;
        while (row < int(shown.size()) && shown[std::size_t(row)].name != name) ++row;
        EXPECT_LT(row, int(shown.size())) << name << " is not listed";
        QListView* list = view().list();
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
        EXPECT_TRUE(processEventsUntil([&] {
            return view().previewSheet() && view().previewSheet()->isVisible() &&
                   view().previewSheet()->preview().app.name == name;
        }));
        QApplication::processEvents();
        return *view().previewSheet();
    }

    ScopedEnvironment still{"NOVRA_REDUCE_MOTION", "1"};
    MemoryPreferenceStore settings;
    std::unique_ptr<LocalizationManager> loc;
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    std::string systemApps = dir / "system-apps";
    std::string toolBundle;
    std::string toolPreferences;
    std::unique_ptr<SandboxApplicationsAccess> access;
    std::vector<std::string> openedUrls;
    std::unique_ptr<Stage> stage;
};

}  // namespace novra::test
