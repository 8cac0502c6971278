#pragma once
// The state and flow of the Apps screen: lists every application of the desktop, filters them by a search
// text, builds the uninstall preview of one application (its own files when the user placed it, its data
// in the home, and whether it runs), and uninstalls it after the user confirmed, in one history session:
// what the user placed goes to the Trash with its data; of what a package manager owns only its data
// goes, and a user Flatpak is uninstalled by Flatpak itself. Protected applications are never listed.
//
// Lives on the main thread (Qt Core only). Listing and previews run as detached work; the uninstall runs
// on a thread of its own registered with RemovalRunRegistry and always runs to its end.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/apps/desktop_applications.h"
#include "app/core/apps/installed_application.h"
#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/history/session_deletion_log.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/removal_plan.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "app/features/apps/model/application_search.h"
#include "app/features/apps/model/uninstall_preview.h"
#include "app/ui/tasks/assign_if_changed.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/removal_flow.h"
#include "app/ui/tasks/screen_services.h"
#include "platform/desktop/sound_player.h"

namespace novra {

class RemovalRunRegistry;

// What a preview's search found of one application.
struct UninstallFindings {
    std::vector<Candidate> candidates;
};

// Where the model's readings and its uninstall come from; an empty member takes the live one. Every
// function runs on a worker thread.
struct ApplicationsSources {
    // The applications directly in `roots`, sorted by name.
    std::function<std::vector<InstalledApplication>(const std::vector<std::string>& roots,
                                                    std::stop_token stop)>
        list{};
    // The bundle and leftovers of `application` below `home` (given the inventory `installed`), and the
    // system extensions it embeds.
    std::function<UninstallFindings(const InstalledApplication& application,
                                    const std::vector<InstalledApplication>& installed,
                                    const std::string& home, std::stop_token stop)>
        find{};
    // The bundle identifiers of the applications running now.
    std::function<std::vector<std::string>()> runningBundleIDs{};
    // One uninstall through the coordinator of this moment, writing its history through `log`.
    std::function<SafeActionCoordinator::RunResults(
        const UninstallPlan& plan, std::shared_ptr<DeletionLogging> log, std::stop_token stop)>
        uninstall{};
    // Flatpak's uninstall of the user's installation's application `id`: none when it succeeded, else why
    // not (uninstallUserFlatpak).
    std::function<std::optional<std::string>(const std::string& id)> uninstallFlatpak{};
    // The real home folder.
    std::function<std::string()> realHome{};
    // The desktop whose applications are listed and previewed: that of the real home folder and the
    // environment's XDG variables when empty.
    std::function<DesktopRoots()> desktopRoots{};
    // Where readings run; null: the shared detached pool.
    DetachedWorkPool* readingPool = nullptr;
};

class ApplicationsViewModel : public QObject {
    Q_OBJECT

public:
    explicit ApplicationsViewModel(ScreenServices services, ApplicationsSources sources = {},
                                   QObject* parent = nullptr);
    // Stops a listing under way; an uninstall goes on and its results are dropped.
    ~ApplicationsViewModel() override;

    // Fields ----------------------------------------------------------------------------------------
    // Every application found by the last completed listing, protected ones included, sorted by name.
    const std::vector<InstalledApplication>& applications() const { return applications_; }
    bool isScanning() const { return isScanning_; }
    // A listing has completed once; never reset.
    bool hasScanned() const { return hasScanned_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<UninstallPreview>& preview() const { return preview_; }
    bool isPreparingPreview() const { return isPreparingPreview_; }
    // An uninstall run is under way for the sheet shown (one whose sheet was closed goes on unseen).
    bool isExecuting() const { return isExecuting_; }
    // The outcomes of the last uninstall that was not a complete success, while its sheet shows.
    const std::vector<OperationResult>& results() const { return results_; }
    const std::optional<QString>& successMessage() const { return successMessage_; }
    bool showConfirmation() const { return showConfirmation_; }
    const QString& searchText() const { return searchText_; }
    bool hasScanTask() const { return scanTask_.has_value(); }
    const std::shared_ptr<ActivityStore>& activityStore() const { return activityStore_; }
    const QuitPhase& quitPhase() const { return quitPhase_; }
    // The bundle identifiers running when the list, a preview or `readRunning` last looked.
    const std::vector<std::string>& runningBundleIDs() const { return running_; }

    // Derived ---------------------------------------------------------------------------------------
    // The applications that are not protected, in list order.
    std::vector<InstalledApplication> removableApplications() const;
    // The removable applications whose name or bundle identifier contains the search text, ignoring
    // letter case, in list order; all of them for an empty search text.
    std::vector<InstalledApplication> filteredApplications() const;
    std::int64_t protectedCount() const;
    // Why the preview cannot be moved now: the application was running when the preview was built, or
    // the uninstall of an application whose sheet was closed still runs (one removal at a time).
    std::optional<QString> moveBlockedReason() const;

    // The flow --------------------------------------------------------------------------------------
    // Makes the history store over `container` the first time; later calls change nothing.
    void configure(std::shared_ptr<const HistoryContainer> container);
    // Lists `applicationsFolder` ("/Applications" when none) and the real home folder's "Applications".
    // Does nothing while a listing runs. Plays Tink, and Pop when the list arrives.
    void scanApplications(std::optional<std::string> applicationsFolder = std::nullopt);
    // Cancels a running listing; the previous list stays.
    void stopScan();
    void setSearchText(const QString& text);
    // Reads again which applications run (the screen shown again); `changed` when that differs.
    void readRunning();
    // Builds the preview of `application` into `preview`, or refuses an application without a usable
    // identity through `errorMessage`. Only the newest of overlapping preparations is stored.
    void preparePreview(const InstalledApplication& application);
    // Clears the preview, its results and the confirmation (the sheet's Close, a successful uninstall).
    // A run under way goes on and is recorded; its state and results are no longer shown.
    void closePreview();
    // The sheet went away by other means (Escape, the window's close): the same as `closePreview`.
    void dismissPreview();
    // Opens the move confirmation when the preview has something to remove, nothing runs and the move is
    // not blocked; the confirmation is for this preview only.
    void requestMove();
    // The confirmation was cancelled or dismissed.
    void cancelConfirmation();
    // The confirmation's action: checks again and starts the uninstall of the preview it was opened for.
    // Without a history store nothing runs ("History unavailable; …").
    void confirmMove();
    void dismissSuccessMessage();

signals:
    // Some field changed (an equal write signals nothing; the preview and the results always signal).
    void changed();

private:
    // What the uninstall run's thread hands back.
    struct RunOutcome {
        bool wasRunning = false;     // found running at the start: nothing was done or recorded
        bool failedToStart = false;  // the run threw before its first item: nothing was done
        SafeActionCoordinator::RunResults run;
        bool flatpakRan = false;   // Flatpak's uninstall was run (a user Flatpak whose data all went)
        std::string flatpakError;  // why it did not succeed; empty when it did
    };

    std::string realHome() const;
    void runEnded(std::uint64_t run, const UninstallPreview& preview, RunOutcome outcome);

    ScreenServices services_;
    RemovalFlow removal_{services_};
    ApplicationsSources sources_;

    std::vector<InstalledApplication> applications_;
    ApplicationSearch search_;
    bool isScanning_ = false;
    bool hasScanned_ = false;
    std::optional<QString> errorMessage_;
    std::optional<UninstallPreview> preview_;
    bool isPreparingPreview_ = false;
    bool isExecuting_ = false;
    std::vector<OperationResult> results_;
    std::optional<QString> successMessage_;
    bool showConfirmation_ = false;
    QString searchText_;
    std::vector<std::string> running_;
    // The newest reading of what runs: an older one that arrives later is dropped.
    std::uint64_t runningReadID_ = 0;
    std::shared_ptr<ActivityStore> activityStore_;
    QuitPhase quitPhase_;

    // The running (or last) listing and its identity.
    std::optional<std::stop_source> scanTask_;
    std::uint64_t scanID_ = 0;
    // The newest preview preparation: an older one that finishes later is dropped.
    std::uint64_t previewID_ = 0;
    // The uninstall runs started, the one whose state the sheet shows (none once it was closed), and
    // whether one is under way, shown or not.
    std::uint64_t runID_ = 0;
    std::optional<std::uint64_t> shownRun_;
    bool runUnderWay_ = false;
    // The preview the open confirmation was opened for (its identity).
    std::optional<std::string> confirmingIdentity_;
};

}  // namespace novra
