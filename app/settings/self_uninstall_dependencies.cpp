/*
 * Binds the steps of the self-uninstall to the running application, each as a closure over objects
 * of the settings context, and checks the program's own files before any of them moves. Removals
 * go through one shared remover on a removal thread, whose stop state is also the one the
 * cancelled query reads. Most closures hold references into the context, so its objects must
 * outlive the dependencies returned here. Saved access keys and the preference file are handled in
 * separate steps, because the file is moved only once nothing writes to it any more.
 */
#include "app/settings/self_uninstall_dependencies.h"

#include <unistd.h>

#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>

#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/access/sandbox/sandbox_home_access.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localized.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "app/core/safety/path_policy.h"
#include "app/settings/settings_context.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "app/ui/tasks/removal_thread.h"
#include "platform/desktop/item_revealer.h"
#include "platform/desktop/notification_poster.h"
#include "platform/env/sandbox.h"
#include "platform/env/user_account.h"

namespace novra {

namespace {

// One remover for the whole run, made on the removal thread at its first item: it keeps no history,
// so nothing can be deleted for good.
class SelfUninstallRemover {
public:
    explicit SelfUninstallRemover(PreferenceStore& defaults) : defaults_(defaults) {}

    // The lock is held through the whole removal, so two calls can neither build two coordinators
    // nor move items at the same time.
    OperationOutcome remove(const Candidate& candidate) {
        std::lock_guard lock(mutex_);
        if (!coordinator_) coordinator_ = SafeActionCoordinator::forCurrentRun(nullptr, defaults_);
        return coordinator_->remove(candidate, RemovalContext::selfUninstall);
    }

private:
    PreferenceStore& defaults_;
    std::mutex mutex_;
    // Null until the first remove(), then reused for every later item.
    std::unique_ptr<SafeActionCoordinator> coordinator_;
};

// Looks at the path itself and follows no link, so a dangling link still exists. A path whose
// status can't be read counts as missing.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
           !error;
}

}  // namespace

SelfInstallation currentSelfInstallation(const PreferenceStore& preferences,
                                         const std::optional<std::string>& executable) {
    std::error_code error;
    // Without `executable`, the kernel's link names the running program. The error can only be set
    // by reading that link, and then the default installation is returned.
    const std::filesystem::path self = executable ? std::filesystem::path(*executable)
                                                  : std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    std::string home = processHomeDirectory();
    // The kernel's path has its links resolved, so the home is resolved too: with /home/user a
    // link to /data/user, the program reads /data/user/.local/bin/novra. If that fails, the home
    // stays as it was given.
    const std::filesystem::path realHome = std::filesystem::weakly_canonical(home, error);
    if (!error) home = realHome.string();
    SelfInstallation installation = findSelfInstallation(self.string(), home);
    if (installation.kind != SelfInstallation::Kind::underHome) return installation;
    // The files are checked now, before anything moves: one that may not go keeps them all in place, so
    // the program is never left half removed.
    const PathPolicy policy = PathPolicy::forCurrentRun(preferences);
    for (const std::string& path : installation.programPaths) {
        if (std::optional<std::string> reason = policy.validate(path, {.forSelfUninstall = true})) {
            installation.keptReason = std::move(*reason);
            break;
        }
        // A move takes the folder it leaves (and a moved folder itself) open for writing.
        const std::string folder = std::filesystem::path(path).parent_path().string();
        // The status is the link's own: a link to a folder counts as a plain item, since moving it
        // writes only to its parent.
        const bool isFolder = std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
        for (const std::string& changed :
             isFolder ? std::vector<std::string>{folder, path} : std::vector<std::string>{folder}) {
            // For ~/.local/bin/novra this asks about ~/.local/bin alone; for the folder
            // ~/.local/libexec/novra it asks about ~/.local/libexec and then the folder itself. A
            // folder that is missing fails here as well.
            if (::access(changed.c_str(), W_OK) != 0) {
                installation.keptReason =
                    localized("You may not change %@, so Novra's own files stay where they are.", {changed});
                break;
            }
        }
        // The break above leaves only the inner loop; this one ends the outer loop, so the first
        // reason found is the one kept.
        if (!installation.keptReason.empty()) break;
    }
    return installation;
}

SelfUninstaller::Dependencies standardSelfUninstallDependencies(const SettingsContext& context,
                                                                QObject* receiver,
                                                                std::function<void()> terminateApp) {
    // Shared because a std::function can be copied: each copy of `remove` must reach the same
    // remover.
    auto remover = std::make_shared<SelfUninstallRemover>(context.defaults);
    // Copies of a stop source share one state, so a stop requested through the run's copy shows in
    // cancelled().
    std::stop_source stop;
    SelfUninstaller::Dependencies d;
    d.remove = [remover](const Candidate& candidate) { return remover->remove(candidate); };
    d.cancelled = [stop] { return stop.stop_requested(); };
    d.inBackground = [&runs = context.removalRuns, stop, guard = QPointer<QObject>(receiver)](
                         SelfUninstaller::RemovalWork work, SelfUninstaller::RemovalDone done) {
        // The guard turns null when the receiver is destroyed; then neither the work nor its
        // completion runs.
        if (!guard) return;
        startRemovalThread<std::vector<OperationResult>>(
            runs, stop, guard.data(), [work = std::move(work)](std::stop_token) { return work(); },
            std::move(done));
    };
    // For good: a window opened again later does not start it again.
    d.stopBackgroundWork = context.automaticCleanup.stopForGood;
    d.clearNotifications = [poster = context.notificationPoster] {
        if (poster) poster->closeAll();
    };
    d.clearWidgetData = [&widgets = context.widgets] { widgets.clearAll(); };
    d.clearSandboxBookmarks = [&defaults = context.defaults] {
        defaults.remove(std::string(SandboxHomeAccess::kBookmarkKey));
        defaults.remove(std::string(SandboxApplicationsAccess::kBookmarkKey));
    };
    // The file goes to the Trash next: nothing may write it again, or it would come back.
    d.clearPreferences = [&defaults = context.defaults] { defaults.keepInMemoryOnly(); };
    // For a preference file that could not be moved: Novra stays open, and settings changed from
    // then on must reach the file again.
    d.restorePreferences = [&defaults = context.defaults] { defaults.writeToFileAgain(); };
    // Looked up when called. No preferences folder or no file gives an empty list, so there is
    // nothing to move and nothing to fail.
    d.preferenceFilePaths = [] {
        const std::string folder = preferencesDirectory();
        if (folder.empty()) return std::vector<std::string>{};
        const std::string file = folder + "/standard.json";
        return exists(file) ? std::vector<std::string>{file} : std::vector<std::string>{};
    };
    d.containerItemPaths = [] {
        return SelfUninstaller::containerItemPaths({.home = processHomeDirectory(),
                                                    .dataHome = std::getenv("XDG_DATA_HOME"),
                                                    .cacheHome = std::getenv("XDG_CACHE_HOME"),
                                                    .stateHome = std::getenv("XDG_STATE_HOME"),
                                                    .configHome = std::getenv("XDG_CONFIG_HOME")});
    };
    // Checks anew at each call, so files and permissions are judged as they stand then.
    d.installation = [&defaults = context.defaults] { return currentSelfInstallation(defaults); };
    d.revealInFileManager = [&revealer = context.revealer](const std::string& path) {
        revealer.reveal(path);
    };
    d.terminateApp = std::move(terminateApp);
    // Nothing cancels the quit: it comes even when the settings window was closed meanwhile.
    d.schedule = [](std::chrono::milliseconds delay, std::function<void()> action) {
        // The timer gets no context object, so the action runs whatever was destroyed in the
        // meantime and may not touch anything that could be gone.
        QTimer::singleShot(delay, std::move(action));
    };
    return d;
}

}  // namespace novra
