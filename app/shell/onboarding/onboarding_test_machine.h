#pragma once
// For the onboarding tests: a fixture machine in a temporary folder (a home folder, an Applications
// folder, a Homebrew prefix and a mount root for other volumes) with the folder-access objects, the
// capability broker and a permission requester over scripted panels and recording fakes; and the
// language, appearance and file names of the screenshots the view tests write.

#include <QApplication>
#include <QLocale>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/access/permissions/permission_requester.h"
#include "app/access/roots/capability_broker.h"
#include "app/access/roots/granted_root_store.h"
#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/access/sandbox/sandbox_home_access.h"
#include "app/core/language/localized.h"
#include "app/shell/onboarding/onboarding_flow_view_model.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "platform/access/notification_authorization.h"
#include "platform/access/settings_opener.h"
#include "platform/env/sandbox.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"
#include "tests/support/temp_dir.h"

namespace novra::test {

struct OnboardingMachine {
    struct Options {
        bool homebrew = false;        // the prefix holds a "Cellar" folder
        bool externalVolume = false;  // the mount root lists a volume
    };

    TempDir dir;
    FixtureTree tree{dir.path()};
    // Whether the inspector treats Full Disk Access as a permission of its own (this system has none);
    // its probe path is missing then, so it reads as not granted.
    bool fullDiskGuarded = false;
    std::string home = tree.folder("home/user");
    std::string applications = tree.folder("Applications");
    std::string homebrew = tree.folder("opt/homebrew");
    std::string mountRoot = tree.folder("media/user");
    MemoryPreferenceStore defaults;
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    FakeNotificationAuthorization notifications{NotificationAuthorizationStatus::authorized};
    RecordingSettingsOpener opener;
    PermissionRequester requester{notifications, opener};
    // What the process would decide from APP_SANDBOX_CONTAINER_ID now (the process-wide decision is
    // taken only once, so each machine reads the variable itself).
    bool sandboxed = sandboxedFromEnvironment(std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr);
    std::unique_ptr<SandboxHomeAccess> homeAccess;
    std::unique_ptr<SandboxApplicationsAccess> applicationsAccess;
    std::unique_ptr<GrantedRootStore> roots;
    std::unique_ptr<CapabilityBroker> broker;

    OnboardingMachine() : OnboardingMachine(Options{}) {}
    explicit OnboardingMachine(Options options) {
        tree.folder("home/user/Documents");
        tree.folder("home/user/Downloads");
        tree.folder("media/user/.hidden");
        if (options.homebrew) tree.folder("opt/homebrew/Cellar/wget");
        if (options.externalVolume) tree.folder("media/user/Backup");
        build();
    }

    // Makes the access objects again, as a new launch would, from what is stored.
    void build() {
        broker.reset();
        roots.reset();
        applicationsAccess.reset();
        homeAccess.reset();
        const FolderGrantServices services{defaults, picker, scope, sandboxed};
        homeAccess = std::make_unique<SandboxHomeAccess>(services, [this] { return home; });
        applicationsAccess = std::make_unique<SandboxApplicationsAccess>(services, applications);
        roots = std::make_unique<GrantedRootStore>(services, folders());
        broker = std::make_unique<CapabilityBroker>(*homeAccess, *applicationsAccess, *roots,
                                                    [this] { return inspector(); });
    }

    GrantedRootStore::Folders folders() const {
        GrantedRootStore::Folders folders;
        folders.applications = applications;
        folders.homebrew = [prefix = homebrew] { return prefix; };
        folders.volumeRoots = {mountRoot};
        return folders;
    }

    PermissionInspector inspector() const {
        PermissionInspector inspector;
        inspector.homeURL = home;
        inspector.downloadsURL = home + "/Downloads";
        inspector.desktopURL = home + "/Desktop";  // missing: not applicable
        inspector.documentsURL = home + "/Documents";
        inspector.fullDiskAccessGuarded = fullDiskGuarded;
        inspector.fullDiskProbePaths = {home + "/Library/Safari"};
        return inspector;
    }

    OnboardingFlowViewModel::Services services() {
        return {*broker,
                *homeAccess,
                *applicationsAccess,
                *roots,
                defaults,
                requester,
                [this] { return inspector(); },
                folders()};
    }
};

// The shipped string tables in one language, a light or dark palette and no motion, for one test.
class ScreenScope {
public:
    explicit ScreenScope(std::optional<AppLanguage> language = std::nullopt,
                         Appearance appearance = Appearance::light)
        : motion_("NOVRA_REDUCE_MOTION", "1"), previous_(QApplication::palette()) {
        ensureIconTheme();
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(language.value_or(AppLanguage::en));
        direction_ = language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
        QApplication::setPalette(Palette::qtPalette(appearance));
    }
    ~ScreenScope() {
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
        QApplication::setPalette(previous_);
    }
    ScreenScope(const ScreenScope&) = delete;
    ScreenScope& operator=(const ScreenScope&) = delete;

    // Lays `widget` out in the scope's direction at `size` and shows it.
    void show(QWidget* widget, QSize size = {960, 720}) const {
        widget->setLayoutDirection(direction_);
        widget->resize(size);
        widget->show();
        QApplication::processEvents();
    }

private:
    ScopedEnvironment motion_;
    QPalette previous_;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
};

// Writes what `widget` shows to screenshots/<name>.png in the build folder; true when written.
inline bool saveScreenshot(QWidget* widget, const std::string& name) {
    QApplication::processEvents();
    return widget->grab().save(screenshotPath(name));
}

}  // namespace novra::test
