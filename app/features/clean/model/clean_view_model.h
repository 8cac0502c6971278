#pragma once
// The state and flow of the Clean screen: scans the cleanup catalog's places together with the finders of
// leftovers of removed applications and of installers, preselects the safe findings, opens the review,
// and moves what the user confirms to the Trash in one history session. Also runs the screen's own quick
// clean, whose run goes on to empty the Trash in that same session.
//
// Lives on the main thread (Qt Core only). Scans and readings run as detached work; the removal runs on a
// thread of its own registered with RemovalRunRegistry. Scan findings reach the model in batches, a few times
// a second, so a scan of a hundred thousand items costs the main thread a few signals, not one per item.

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/core/catalog/clean_catalog.h"
#include "app/core/catalog/clean_category_group.h"
#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/path_set.h"
#include "app/core/model/removal_plan.h"
#include "app/core/model/review_flow_phase.h"
#include "app/engines/clean/clean_scanner.h"
#include "app/engines/installers/installer_finder.h"
#include "app/engines/scan_control.h"
#include "app/features/clean/model/clean_review_model.h"
#include "app/features/clean/model/clean_run_summary.h"
#include "app/finders/trash/identified_trash_reading.h"
#include "app/finders/trash/trash_scanner.h"
#include "app/ui/tasks/assign_if_changed.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/removal_flow.h"
#include "app/ui/tasks/run_progress_sampler.h"
#include "app/ui/tasks/screen_services.h"
#include "platform/async/channel.h"
#include "platform/desktop/sound_player.h"

namespace novra {

class RemovalRunRegistry;
class TrashTask;
struct CleanRunReport;

// A running catalog scan: its events, and what must live as long as they flow (the scanner).
struct CleanScanStream {
    std::shared_ptr<void> owner;
    // Declared after `owner`, so it goes first: dropping it stops the scan before the scanner goes.
    Channel<CleanScanner::Event>::Receiver events;
};

// Where the model's scans and readings come from; an empty member takes the live one. Every function
// but `loadCatalog` runs on a worker thread.
struct CleanSources {
    // The translated cleanup catalog; throws CleanCatalog::LoadError (or anything else) when it cannot
    // be loaded. Main thread.
    std::function<CleanCatalog()> loadCatalog{};
    // Starts scanning `rules` over the real home folder with the safety policy of this moment; `control`
    // carries the stop request and the scan's progress counters.
    std::function<CleanScanStream(std::vector<CleanRule> rules, ScanControl control)> scan{};
    // The leftovers of removed applications in the real home folder; a stopped search holds what it found.
    std::function<ScanResult<std::vector<Candidate>>(std::stop_token stop)> findLeftovers{};
    // The installers below the real home folder (zip archives only in its Downloads folder); a stopped
    // search holds what it found.
    std::function<ScanResult<std::vector<InstallerFile>>(std::stop_token stop)> findInstallers{};
    // Those of the given leftovers that a fresh search still finds, in order.
    std::function<std::vector<Candidate>(const std::vector<Candidate>& leftovers)> recheckLeftovers{};
    // This home's Trash with the identity of each item.
    std::function<IdentifiedTrashReading(std::stop_token stop)> readTrash{};
    // Where scans and readings run; null: the shared detached pool.
    DetachedWorkPool* readingPool = nullptr;
};

class CleanViewModel : public QObject {
    Q_OBJECT

public:
    using Phase = ReviewFlowPhase;

    // How often findings that arrived during a scan are taken into the model.
    static constexpr int kScanBatchIntervalMs = 250;
    // The most findings taken in one turn of the event loop; more waiting are taken on the next turns, so
    // a burst of findings never holds the interface up.
    static constexpr std::size_t kMostFindingsPerTurn = 250;
    // The standard preference holding when the review last opened (seconds since 1970).
    static constexpr const char* kLastPreviewScanKey = "novra.lastPreviewScan";

    // `maintenance`, the one maintenance model, reports a quick clean's emptying of the Trash when
    // executeMove is given none; it must outlive the model.
    CleanViewModel(ScreenServices services, TrashTask& maintenance, CleanSources sources = {},
                   QObject* parent = nullptr);
    // Stops a scan or reading under way; a removal run goes on and publishes nothing.
    ~CleanViewModel() override;

    // Fields ----------------------------------------------------------------------------------------
    Phase phase() const { return phase_; }
    // Everything the current scan found, in arrival order: catalog findings, leftovers, installers.
    const std::vector<Candidate>& candidates() const { return candidates_; }
    // The outcomes of the last removal run, in removal order.
    const std::vector<OperationResult>& results() const { return results_; }
    // The quick clean's deletions from the Trash after the last run's moves, in order; empty after any
    // other run.
    const std::vector<OperationResult>& trashResults() const { return trashResults_; }
    // What the last removal run did, by outcome, its deletions from the Trash included (an item it moved
    // there and then deleted counts once as processed); whether the user stopped it or the Trash was
    // emptied after.
    CleanRunSummary runSummary() const;
    // The scan was stopped before its end (by the user, or a finder came back stopped): the review lists
    // only what it had found.
    bool isPartialScan() const { return scanStopped_; }
    // The counters of the running (or last) catalog scan (clean_scanner.h says what they count), for a
    // view to sample while it shows the scan; all zero before the first scan.
    ScanProgressSnapshot scanProgress() const {
        return scanProgress_ ? scanProgress_->snapshot() : ScanProgressSnapshot{};
    }
    // Catalog folders that could not be listed and entries of them that a scan run to its end could not
    // measure (still listed), each once, in arrival order.
    const std::vector<std::string>& inaccessibleRoots() const { return inaccessibleRoots_; }
    const std::unordered_set<Uuid>& selection() const { return selection_; }
    // Changes whenever the selection does, but for findings that arrive selected: a view that reads each
    // arriving finding's state tells a change of the rest by it.
    std::uint64_t selectionRevision() const { return selectionRevision_; }
    bool showConfirmation() const { return showConfirmation_; }
    bool showQuickCleanConfirmation() const { return showQuickCleanConfirmation_; }
    bool isQuickCleanFlow() const { return isQuickCleanFlow_; }
    const TrashScanner::Summary& quickCleanTrashSummary() const { return quickCleanTrashSummary_; }
    const std::vector<Candidate>& quickCleanTrashCandidates() const { return quickCleanTrashCandidates_; }
    const std::optional<CleanTrashScope>& pendingTrashScope() const { return pendingTrashScope_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    std::int64_t executedCount() const { return executedCount_; }
    std::int64_t executionTotal() const { return executionTotal_; }
    // The rule of every category: the catalog's rules and the three built-in ones, by identifier.
    const std::unordered_map<std::string, CleanRule>& rulesByID() const { return rulesByID_; }
    bool hasScanTask() const { return scanTask_.has_value(); }
    bool hasExecuteTask() const { return executeTask_.has_value(); }
    // The history store; nothing is removed while there is none.
    const std::shared_ptr<ActivityStore>& activityStore() const { return activityStore_; }

    // The flow ------------------------------------------------------------------------------------------
    // Makes the history store over `container` the first time; later calls change nothing.
    void configure(std::shared_ptr<const HistoryContainer> container);
    // Starts a scan unless one is running: plays Tink, empties the findings, loads the catalog (a
    // failure returns to idle with its message and Basso), then streams the catalog's findings,
    // preselecting the low-risk unprotected ones, while the leftover and installer searches run; their
    // findings are added unselected once the catalog's are all in, leftovers first.
    void startScan();
    // Starts a scan in the quick-clean flow; a running scan goes on in that flow.
    void startQuickClean();
    // Cancels the scan; opens the review with what was found, or returns to idle when nothing was.
    void stopScan();
    // Opens the review, stores the time of this preview and, in the quick-clean flow, reads the Trash.
    void enterReview();
    // Reads this home's Trash for the quick clean, then either ends the flow with "nothing to clean" or
    // opens the quick-clean confirmation.
    void readQuickCleanTrash();
    // What both confirmations' confirm actions call: closes them and moves the pending scope's items to
    // the Trash in one history session. In the quick clean, what this run moved to the Trash and the
    // confirmed Trash items are then deleted for good in that session, and `trashTask` (the shared
    // maintenance model when null) reports the emptying. Refused without a history store; does nothing
    // while a run is under way.
    void executeMove(TrashTask* trashTask = nullptr);
    // Stops the run after its current item; the phase becomes done at once, and the results of what the
    // run did before it stopped arrive when it has.
    void cancelExecution();

    // The review (clean_review_model.cpp) -------------------------------------------------------------
    // Candidates without a protection reason, in candidate order: what the review lists.
    std::vector<Candidate> unprotectedCandidates() const;
    std::vector<Candidate> protectedCandidates() const;
    std::int64_t protectedCount() const;
    // Selected candidates without a protection reason, in candidate order.
    std::vector<Candidate> visibleCandidates() const;
    std::int64_t selectedBytes() const;
    // The visible candidates going to the Trash, all of them or those of one category.
    std::vector<Candidate> candidatesInScope(const CleanTrashScope& scope) const;
    std::int64_t pendingScopeBytes() const;
    // The pending scope's items plus the items of the Trash read for the quick clean.
    std::int64_t quickCleanItemCount() const;
    // The unprotected candidates by category (categories without a rule left out), each group's items
    // largest first and the groups by their known bytes, largest first; both sorts stable.
    std::vector<CleanCategoryGroup> categorySummaries() const;
    // The plan of the pending scope: a new identifier, now, its items; none without items.
    std::optional<CleanupPlan> buildPlan() const;
    // The figures of one review page (during a scan, call it with the page of every category).
    CleanReviewFigures reviewFigures(const CleanPathReview& page) const;
    // What the running (or last) scan has found and how much of its catalog rules it has done; `done` is
    // unknown before the rules are counted and once they are done (leftovers and installers are looked for).
    CleanScanFigures scanFigures() const;
    // The figures of each category card, in the order of categorySummaries().
    std::vector<CleanCategorySummary> categoryFigures() const;
    // Whether any finding lacks a protection reason (the review has categories to show).
    bool hasUnprotectedCandidates() const;
    // The title of the group `candidate` is listed under on `page` (owned by the model, valid until the next
    // scan); null when the page does not list it (protected, of another category, or without a rule).
    const std::string* reviewGroupTitle(const Candidate& candidate, const CleanPathReview& page) const;
    // Known sizes of the results moved to the Trash or deleted for good; after a quick clean that emptied
    // the Trash, of what it deleted for good (what it moved there first counts once, when deleted).
    std::int64_t freedBytes() const;
    // executedCount / executionTotal; none while the total is below 1.
    std::optional<double> progress() const;

    // Adds the unprotected `items` to the selection, or removes them.
    void setCategorySelection(bool select, const std::vector<Candidate>& items);
    // Deselects `items` when every one is selected; otherwise selects all of them (protected ones never).
    void toggleSelection(const std::vector<Candidate>& items);
    // Selects or deselects one candidate.
    void setItemSelected(const Uuid& id, bool selected);
    // Opens the move confirmation for `scope` when it holds items; otherwise clears the pending scope.
    void requestMove(const CleanTrashScope& scope);
    // Closes both confirmations, leaves the quick-clean flow and forgets the Trash items read for it.
    void cancelConfirmation();
    // Closes the move confirmation only; the pending scope stays until the next request.
    void closeMoveConfirmation();

signals:
    // Some field changed (an equal write signals nothing; scan findings arrive in batches).
    void changed();
    void phaseChanged(CleanViewModel::Phase phase);
    void showConfirmationChanged(bool shown);
    void showQuickCleanConfirmationChanged(bool shown);
    // A text for assistive technologies, already localized.
    void announcement(const QString& text);

private:
    // Findings handed over by the scan's worker, taken in by the main thread in batches.
    struct ScanInbox {
        std::mutex mutex;
        std::vector<CleanScanner::Event> events;
    };

    void setPhase(Phase phase);
    void setShowConfirmation(bool shown);
    void setShowQuickCleanConfirmation(bool shown);
    void setErrorMessage(std::optional<QString> message);
    void setResults(std::vector<OperationResult> results);

    // Scan steps, each on the main thread. takeScanBatch takes at most `most` waiting findings; the
    // catalog's stream counts as ended once its last finding is taken.
    void takeScanBatch(std::size_t most = kMostFindingsPerTurn);
    void takeScanEvent(CleanScanner::Event& event);
    // `offered`: the paths of every finding the stream handed over.
    void scanStreamEnded(std::uint64_t scan, std::shared_ptr<PathSet> offered);
    void endScanStream();
    // Adds what the leftover and then the installer search found once the catalog's findings are all in,
    // and ends the scan when everything is.
    void scanStepDone();
    void finishScan();
    // Ends the scan as a stopped one: the review of what was found, or idle when nothing was.
    void endStoppedScan();
    bool isCurrentScan(std::uint64_t scan) const;
    void appendUnselected(std::vector<Candidate> items);

    // Run steps (clean_execution.cpp), on the main thread.
    void startRun(CleanupPlan plan, bool quickClean, TrashTask* trashTask);
    // `confirmedTrash`: the paths of the Trash items the quick clean's confirmation counted.
    void runEnded(std::uint64_t run, bool quickClean, CleanRunReport report, TrashTask* trashTask,
                  const std::unordered_set<std::string>& confirmedTrash);
    void setTrashResults(std::vector<OperationResult> results, std::int64_t alreadyInTrash);
    void setExecutedCount(std::int64_t count);
    // Shows the count the run's progress sampler last read.
    void takeRunProgress();
    void setExecutionTotal(std::int64_t total);

    ScreenServices services_;
    RemovalFlow removal_{services_};
    TrashTask& maintenance_;
    CleanSources sources_;

    Phase phase_ = Phase::idle;
    std::vector<Candidate> candidates_;
    std::vector<OperationResult> results_;
    std::vector<OperationResult> trashResults_;
    // How many of trashResults_ were items the user had put in the Trash.
    std::int64_t trashResultsAlreadyInTrash_ = 0;
    bool runStopped_ = false;
    bool trashEmptied_ = false;
    bool scanStopped_ = false;
    std::vector<std::string> inaccessibleRoots_;
    std::unordered_set<Uuid> selection_;
    // The review's figures over candidates_ and selection_, kept up to date as both change.
    CleanReviewTally tally_;
    std::uint64_t selectionRevision_ = 0;
    bool showConfirmation_ = false;
    bool showQuickCleanConfirmation_ = false;
    bool isQuickCleanFlow_ = false;
    TrashScanner::Summary quickCleanTrashSummary_{
        .itemCount = 0, .totalBytes = 0, .isTrustworthy = true, .isReadable = true, .isApproximate = false};
    std::vector<Candidate> quickCleanTrashCandidates_;
    // Which file each Trash item was when the quick clean read it: only an unchanged item is deleted.
    TrashIdentities quickCleanTrashIdentities_;
    std::optional<CleanTrashScope> pendingTrashScope_;
    std::optional<QString> errorMessage_;
    std::int64_t executedCount_ = 0;
    std::int64_t executionTotal_ = 0;
    std::unordered_map<std::string, CleanRule> rulesByID_;
    std::shared_ptr<ActivityStore> activityStore_;

    // The running (or last) scan: its stop source, identity and inbox; none once stopped.
    std::optional<std::stop_source> scanTask_;
    std::uint64_t scanID_ = 0;
    std::shared_ptr<ScanInbox> scanInbox_;
    // Shared with the scan's worker, which keeps it alive until the scanner has returned.
    std::shared_ptr<ScanProgress> scanProgress_;
    QTimer scanBatchTimer_;
    // The inbox's findings as last taken whole, taken in from `scanWaitingNext_` on (more than one turn's
    // worth may wait); the inbox is taken again once they are all in.
    std::vector<CleanScanner::Event> scanWaiting_;
    std::size_t scanWaitingNext_ = 0;
    // The catalog's stream handed over its last finding; the scan goes on until that one is taken in.
    bool streamClosed_ = false;
    // The paths of the findings taken in, gathered by the scan's worker as they passed and handed over with
    // the stream's end; the leftovers and installers kept are added. What keeps them from overlapping a
    // finding without a pass over all findings once the scan is done.
    std::shared_ptr<PathSet> offeredPaths_;
    // The steps of the running scan that have ended: the catalog's stream, and the leftover and installer
    // searches (whose findings wait here until the catalog's are in).
    bool streamEnded_ = false;
    std::optional<ScanResult<std::vector<Candidate>>> foundLeftovers_;
    bool leftoversAdded_ = false;
    std::optional<ScanResult<std::vector<Candidate>>> foundInstallers_;
    // The running Trash reading of the quick clean.
    std::stop_source trashRead_;
    // How far the running removal is, sampled from the counts its thread writes.
    RunProgressSampler runProgress_;
    // The running removal: its stop source and identity; none once cancelled.
    std::optional<std::stop_source> executeTask_;
    std::uint64_t runID_ = 0;
};

}  // namespace novra
