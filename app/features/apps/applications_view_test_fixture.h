#pragma once
// A fixture home for the Apps screen's view tests: the maintenance fixture's home, Trash and history, an
// Applications folder of its own beside the home's, a grant of that folder (sandboxed or not), and the
// screen built over them on a window background.
//
// The desktop holds the Tool AppImage in ~/Applications with its entry ("tool") and its data in the cache
// and configuration homes, the Driver program folder under ~/.local/opt with its entry ("driver"), and
// Vault, a system entry a Debian package owns, with its data in the configuration home.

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
#include "tests/support/clean_view_test_support.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra::test {

class ApplicationsViewFixture : public MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        settings.set(LocalizationManager::kOverrideKey, "en");
        loc = std::make_unique<LocalizationManager>(settings);
        std::filesystem::create_directories(systemApps);
        test::FixtureTree root(dir.path());
        toolBundle = tree.fileWithContent("Applications/Tool-2.4-x86_64.AppImage",
                                          std::string("\x7f"
                                                      "ELF\x02\x01\x01\0AI\x02",
                                                      11) +
                                              std::string(60'000, 'x'),
                                          0755);
        toolEntry = tree.fileWithContent(
            ".local/share/applications/tool.desktop",
            DesktopFixture::entryText("Tool", toolBundle + " %F", "Icon=tool\nStartupWMClass=Tool\n"));
        toolCache = tree.folder(".cache/tool");
        tree.file(".cache/tool/cache.db", {.size = 24'000});
        toolPreferences = root.file("config/tool/settings.ini", {.size = 400});
        const std::string driver = tree.fileWithContent(".local/opt/Driver/bin/driver", "#!/bin/sh\n", 0755);
        tree.fileWithContent(".local/share/applications/driver.desktop",
                             DesktopFixture::entryText("Driver", driver));
        root.fileWithContent("usr/bin/vault", "#!/bin/sh\n", 0755);
        vaultEntry = root.fileWithContent("usr/share/applications/vault.desktop",
                                          DesktopFixture::entryText("Vault", "vault"));
        root.fileWithContent("var/lib/dpkg/info/vault.list", "/usr/bin/vault\n" + vaultEntry + "\n");
        root.fileWithContent("var/lib/dpkg/status",
                             "Package: vault\nStatus: install ok installed\nVersion: 1.4-2\n");
        vaultData = root.folder("config/vault");
        root.file("config/vault/vault.conf", {.size = 800});
        desktop = DesktopRoots::fromEnvironment(home);
        desktop.dataDirs = {dir / "usr/share"};
        desktop.searchPath = {dir / "usr/bin"};
        desktop.dpkgInfo = dir / "var/lib/dpkg/info";
        desktop.dpkgStatus = dir / "var/lib/dpkg/status";
        desktop.flatpakSystem = {dir / "var/lib/flatpak"};
        desktop.snapRoot = dir / "snap";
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
        if (!sources.desktopRoots) sources.desktopRoots = [roots = desktop] { return roots; };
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
    // The uninstall reads the desktop from the environment: its system entries are the fixture's.
    ScopedEnvironment systemData{"XDG_DATA_DIRS", dir / "usr/share"};
    MemoryPreferenceStore settings;
    std::unique_ptr<LocalizationManager> loc;
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    std::string systemApps = dir / "system-apps";
    std::string toolBundle;
    std::string toolEntry;
    std::string toolCache;
    std::string toolPreferences;
    std::string vaultEntry;
    std::string vaultData;
    DesktopRoots desktop;
    std::unique_ptr<SandboxApplicationsAccess> access;
    std::vector<std::string> openedUrls;
    std::unique_ptr<Stage> stage;
};

}  // namespace novra::test
