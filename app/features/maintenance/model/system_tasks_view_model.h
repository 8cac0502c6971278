#pragma once
// The one maintenance model of the application (the application context owns it; the Clean screen, its
// task cards and the tray panel share it): the last reading of the home Trash, emptying it after a
// confirmation (and telling what the Clean screen's quick clean emptied), the tray panel's quick clean
// (safe junk to the Trash, then the Trash emptied, after one confirmation), and the repair of broken
// preference files. Lives on the main thread; readings run as detached work, removal runs on a thread of
// their own that a quit waits for. Reports through `toast` and, after an emptying, `trashProblems`; the
// repair reports through its own `errorMessage`. The end of each removal run reaches the dashboard through
// the removal runs (`DashboardViewModel::removalRunEnded`), whose notification the application answers
// with `refreshTrash`.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/maintenance/maintenance_task.h"
#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/review_flow_phase.h"
#include "app/core/removal/trash_removal_run.h"
#include "app/finders/trash/identified_trash_reading.h"
#include "app/finders/trash/trash_scanner.h"
#include "app/ui/tasks/assign_if_changed.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/removal_flow.h"
#include "app/ui/tasks/screen_services.h"
#include "app/ui/tasks/trash_task.h"
#include "platform/access/settings_opener.h"

namespace novra {

// What the maintenance model reads besides this process's home Trash; each runs on a worker thread.
struct MaintenanceSources {
    // The names of other volumes whose Trash holds this user's items; empty: this process's mounts.
    std::function<ScanResult<TrashScanner::OtherVolumes>(std::stop_token)> otherVolumeTrashes;
    // The broken preference files of this user; empty: those of this process's home folder.
    std::function<ScanResult<std::vector<Candidate>>(std::stop_token)> preferenceScan;
    // The quick clean's scan: every finding of the cleanup catalog, with the paths the scan could not
    // list left out; empty: the translated catalog scanned over the real home folder with the safety
    // policy of this moment (no rules when the catalog cannot be loaded).
    std::function<ScanResult<std::vector<Candidate>>(std::stop_token)> quickCleanScan;
    // Where the readings run; null: the shared detached pool.
    DetachedWorkPool* readingPool = nullptr;
};

class SystemTasksViewModel : public TrashTask {
    Q_OBJECT
public:
    using RepairPhase = ReviewFlowPhase;

    explicit SystemTasksViewModel(ScreenServices services, MaintenanceSources sources = {},
                                  QObject* parent = nullptr);
    ~SystemTasksViewModel() override;

    // Fields ----------------------------------------------------------------------------------------
    RepairPhase repairPhase() const { return repairPhase_; }
    // The broken preference files of the last scan, in the finder's order.
    const std::vector<Candidate>& found() const { return found_; }
    // The last repair scan came back stopped before its end: `found` holds only what it had found.
    bool isPartialRepairScan() const { return repairScanStopped_; }
    const std::set<Uuid>& selection() const { return selection_; }
    bool showRepairSheet() const { return showRepairSheet_; }
    bool showRepairConfirmation() const { return showRepairConfirmation_; }
    const std::vector<OperationResult>& repairResults() const { return repairResults_; }
    // Why the last repair removed nothing or stopped; cleared by the next scan.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const TrashScanner::Summary& trash() const { return trash_; }
    bool showEmptyTrashConfirmation() const { return showEmptyTrashConfirmation_; }
    bool quickCleanRequested() const override { return quickCleanRequested_; }
    bool isPreparingTrash() const override { return isPreparingTrash_; }
    bool isEmptyingTrash() const override { return isEmptyingTrash_; }
    // The quick clean's scan and Trash reading are running.
    bool isPreparingQuickClean() const override { return isPreparingQuickClean_; }
    // The confirmation and the run belong to the quick clean, not to a plain emptying.
    bool isQuickCleanFlow() const override { return isQuickCleanFlow_; }
    // The safe junk the quick clean's confirmation counts, in scan order.
    const std::vector<Candidate>& confirmedQuickCleanJunk() const { return confirmedQuickCleanJunk_; }
    // The known sizes of the confirmed junk plus the Trash's total.
    std::int64_t quickCleanBytes() const;
    const TrashScanner::OtherVolumes& otherVolumeTrashes() const { return otherVolumeTrashes_; }
    const QStringList& trashProblems() const override { return trashProblems_; }
    const std::optional<QString>& toast() const override { return toast_; }
    const std::vector<MaintenanceTask>& tasks() const { return tasks_; }
    // Builds the task cards' titles and details again in the interface language of this moment.
    void rebuildTaskTexts() { tasks_ = MaintenanceTask::makeAll(); }
    const std::shared_ptr<ActivityStore>& store() const { return store_; }
    const std::vector<Candidate>& confirmedTrashCandidates() const { return confirmedTrashCandidates_; }

    // The found entries that are selected, in found order; the known sizes of those; the trashed outcomes
    // of the last repair; the identifiers that may be selected (no protection reason).
    std::vector<Candidate> selectedRepairCandidates() const;
    std::int64_t selectedRepairBytes() const;
    std::int64_t trashedRepairCount() const;
    std::set<Uuid> selectableRepairIDs() const;

    // Setup and readings ----------------------------------------------------------------------------
    // Makes the history store over `container` the first time (later calls keep it), then refreshes
    // the Trash reading.
    void configure(std::shared_ptr<const HistoryContainer> container) override;
    // Reads the Trash summary anew; a newer reading cancels an older one (or a running preparation),
    // which then writes nothing.
    void refreshTrash();
    // Cancels the running Trash reading or preparation, then the running preference scan.
    void cancelBackgroundTasks();
    void dismissToast();
    // The other volumes whose Trash holds this user's items; blocking, for worker threads.
    ScanResult<TrashScanner::OtherVolumes> otherVolumeTrashNames(std::stop_token stop = {}) const;
    // Raised by the "quickclean" link; the Clean screen lowers it when it starts its own quick clean.
    void setQuickCleanRequested(bool requested) override;
    // Whether Homebrew is installed: the prefix `locatePrefix` names (empty: the one found on this
    // machine) holds a "Cellar" folder. Reads the file system; the task cards ask once when made.
    bool isHomebrewInstalled(const std::function<std::string()>& locatePrefix = {}) const;
    // Where the settings of access to the Trash lead on this desktop: the home Trash's folder.
    SettingsDestination trashAccessDestination() const;

    // Emptying the Trash ----------------------------------------------------------------------------
    // Reads the Trash and either says why nothing can be emptied or opens the confirmation.
    void prepareEmptyTrash();
    // Deletes for good the confirmed items that are still in the Trash, unchanged.
    void emptyTrash();
    // The Trash items an emptying will delete, with the identity each had when the user confirmed it;
    // an item without an identity is never deleted.
    void setConfirmedTrashCandidates(std::vector<Candidate> candidates, TrashIdentities identities);
    // Closes the confirmation and leaves the quick-clean flow (its junk forgotten); the confirmed Trash
    // items stay.
    void cancelEmptyTrash() override;
    // The Clean screen's quick clean emptied the Trash within its own run (`results` in order; the history
    // stopped it when `historyFailed`): tells it as this model tells an emptying of its own, through the
    // toast, the Trash card's problems, the last cleanup of the widgets, the sound and the announcement.
    void reportTrashEmptied(const std::vector<OperationResult>& results, bool historyFailed) override;

    // Quick clean -------------------------------------------------------------------------------------
    // Scans the cleanup catalog for safe junk (low risk, unprotected, to the Trash) and reads the Trash,
    // then either says why nothing can be cleaned or opens the confirmation in its quick-clean form.
    // Cancels a running Trash reading or preparation and closes an open question; a preference scan goes on.
    void startQuickClean() override;
    // Moves the confirmed junk to the Trash and then deletes for good, in the same history session, the
    // confirmed Trash items and what the run itself moved into the Trash, each only while it is still
    // the file it was; reports like an emptying. Refused without a history store; while an emptying
    // runs it only closes the confirmation.
    void confirmQuickClean();

    // Preference repair -------------------------------------------------------------------------------
    // Opens the repair sheet and scans anew; a scan still running is cancelled and writes nothing.
    void startRepairScan();
    // Moves the selected files to the Trash, each checked again just before its move; refused without
    // a history store, and while a repair runs.
    void executeRepair();
    // Stops the scan and the run (before its next item), closes the sheet and returns to idle.
    void closeRepairSheet();
    void setRepairSelected(const Uuid& id, bool selected);
    // Deselects everything when everything selectable is selected, else selects everything selectable.
    void toggleSelectAllRepair();
    void setShowRepairSheet(bool shown);
    // Opens the move confirmation only when something is selected; closing it always works.
    void setShowRepairConfirmation(bool shown);

signals:
    // With those of the Trash task: `changed`, `showEmptyTrashConfirmationChanged` and
    // `quickCleanRequestedChanged`.
    void showRepairSheetChanged(bool shown);
    void showRepairConfirmationChanged(bool shown);
    void toastChanged();
    // A text for assistive technologies, already localized.
    void announcement(const QString& text);

private:
    enum class Preparation { none, emptyTrash, quickClean };

    // Results of the readings of a preparation.
    struct PreparationReading {
        IdentifiedTrashReading trash;
        ScanResult<TrashScanner::OtherVolumes> otherVolumes;
        // The quick clean's junk, and the paths of the other findings, which its run leaves in place.
        std::vector<Candidate> junk;
        std::vector<std::string> keptPaths;
    };

    // assignIfChanged for a flag with a change signal of its own, emitted before `changed`.
    void assignFlag(bool& field, bool value, void (SystemTasksViewModel::*flagChanged)(bool));
    void setTrash(const TrashScanner::Summary& summary);
    void setToast(std::optional<QString> toast);
    void setShowEmptyTrashConfirmation(bool shown);

    // Cancels the running reading; a preparation it belonged to ends here.
    void cancelTrashRead();
    std::stop_token beginTrashRead(Preparation preparation);
    // Stores a preparation's reading, ends the preparation and says, from whether the Trash could be
    // read, what comes next.
    void finishPreparation(PreparationReading& reading);
    void finishEmptyTrashReading(bool readable);
    void finishQuickCleanReading(bool readable);
    // Leaves the quick-clean flow and forgets its junk.
    void leaveQuickCleanFlow();
    // Says why the Trash cannot be seen (unreadable, or hidden without full disk access); true when so.
    bool refuseUnseenTrash(bool readable);
    // Refuses a removal when no history store exists; true when it refused.
    bool refuseWithoutHistory();
    void report(const std::vector<OperationResult>& failing, const std::vector<OperationResult>& freeing,
                bool historyFailed);
    void setRepairPhase(RepairPhase phase);
    void cancelRepairScan();

    ScreenServices services_;
    RemovalFlow removal_{services_};
    MaintenanceSources sources_;

    TrashScanner::Summary trash_{
        .itemCount = 0, .totalBytes = 0, .isTrustworthy = true, .isReadable = true, .isApproximate = false};
    bool showEmptyTrashConfirmation_ = false;
    bool quickCleanRequested_ = false;
    bool isPreparingTrash_ = false;
    bool isEmptyingTrash_ = false;
    bool isPreparingQuickClean_ = false;
    bool isQuickCleanFlow_ = false;
    std::vector<Candidate> confirmedQuickCleanJunk_;
    std::vector<std::string> quickCleanKeptPaths_;
    TrashScanner::OtherVolumes otherVolumeTrashes_;
    QStringList trashProblems_;
    std::optional<QString> toast_;
    std::vector<MaintenanceTask> tasks_;
    std::shared_ptr<ActivityStore> store_;
    std::vector<Candidate> confirmedTrashCandidates_;
    TrashIdentities confirmedTrashIdentities_;

    RepairPhase repairPhase_ = RepairPhase::idle;
    std::vector<Candidate> found_;
    bool repairScanStopped_ = false;
    std::set<Uuid> selection_;
    bool showRepairSheet_ = false;
    bool showRepairConfirmation_ = false;
    std::vector<OperationResult> repairResults_;
    std::optional<QString> errorMessage_;
    // The running preference scan and repair run.
    std::stop_source repairScan_;
    std::stop_source repairRun_;

    // The running Trash reading (a refresh or a preparation) and which preparation it is.
    std::stop_source trashRead_;
    Preparation preparation_ = Preparation::none;
};

}  // namespace novra
