/*
 * Drives emptying the Trash, a quick clean that adds junk from a scan, and the repair of broken
 * preference files. Each flow reads on a pool, stores what was found, and after a confirmation
 * removes only from that stored snapshot. Trash readings share one stop source, with preparation_
 * telling which flow owns the current one, while the repair scan and the repair run have sources
 * of their own. isEmptyingTrash_ keeps a second emptying from starting, and both Trash flows end
 * in report, which sets the toast, the problem list and the widget data.
 */
#include "app/features/maintenance/model/system_tasks_view_model.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/access/roots/granted_root.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/catalog/clean_catalog.h"
#include "app/core/home/real_home.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "app/core/language/text_format.h"
#include "app/core/removal/clean_removal_run.h"
#include "app/core/removal/removal_run.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/engines/clean/clean_scanner_for_current_run.h"
#include "app/features/maintenance/model/candidate_selection.h"
#include "app/features/maintenance/repair/model/preference_recheck.h"
#include "app/finders/preferences/broken_preference_finder.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/refusal_reason_text.h"
#include "platform/fs/path_rules.h"
#include "platform/trash/mount_table.h"
#include "platform/trash/trash_folder.h"
#include "platform/trash/volume_trash.h"

namespace novra {

namespace {

constexpr const char* kUnreadableTrash =
    "Unable to read the Trash. Check disk access in Settings ▸ Privacy & Security.";
constexpr const char* kTrashNotVisible =
    "Grant Full Disk Access so Novra can see the Trash, then reopen the app.";
constexpr const char* kAlreadyEmpty = "The Trash is already empty.";
constexpr const char* kQuickCleanFoundNothing = "Nothing to clean — your Mac is already clean.";
constexpr const char* kAlreadyEmptying = "The Trash is already being emptied.";
constexpr const char* kNothingDeleted = "History unavailable; nothing was deleted, for safety.";
constexpr const char* kEmptied = "Trash emptied — %@ freed.";
constexpr const char* kOneFailure = "%@ freed. Couldn’t delete “%@”: %@";
// The numbered places let a translation put the count before the bytes; report passes the bytes
// first and the failures second.
constexpr const char* kSeveralFailures = "%1$@ freed. %2$d items couldn’t be deleted — see the details.";
constexpr const char* kCleanupComplete = "Cleanup complete";
constexpr const char* kScanComplete = "Scan complete";

Date now() { return std::chrono::system_clock::now(); }

// Only a refusal for protection and a failed removal are problems. Other outcomes, such as a
// trashed item, stay out of the toast's count and the details.
bool isFailure(const OperationResult& result) {
    return result.outcome.kind == OperationOutcome::Kind::refusedProtected ||
           result.outcome.kind == OperationOutcome::Kind::failed;
}

}  // namespace

SystemTasksViewModel::SystemTasksViewModel(ScreenServices services, MaintenanceSources sources,
                                           QObject* parent)
    : TrashTask(parent),
      services_(services),
      sources_(std::move(sources)),
      tasks_(MaintenanceTask::makeAll()) {
    // Each source the caller left empty gets its real implementation here. The flows call the
    // sources without checking them, so none may still be empty once the constructor ends.
    if (!sources_.readingPool) sources_.readingPool = &DetachedWorkPool::shared();
    if (!sources_.preferenceScan) {
        sources_.preferenceScan = [](std::stop_token stop) {
            return scanPreferenceFiles(processHomeDirectory(), stop);
        };
    }
    if (!sources_.quickCleanScan) {
        // The scan holds a reference to the preferences and runs on the pool, so they have to
        // outlive it.
        sources_.quickCleanScan = [&preferences = services.preferences](std::stop_token stop) {
            // Without a catalog the quick clean goes on with the Trash alone.
            std::vector<CleanRule> rules;
            try {
                rules = CleanCatalog::load().rules;
            } catch (const std::exception&) {
            }
            return cleanScannerForCurrentRun(preferences)->scan(std::move(rules), std::move(stop));
        };
    }
    if (!sources_.otherVolumeTrashes) {
        // The user id is read once, when the model is built, and kept in the source for every
        // later reading.
        sources_.otherVolumeTrashes = [uid = ::getuid()](std::stop_token stop) {
            return TrashScanner::otherVolumes(readMountPoints(), defaultVolumeRoots(), uid, stop);
        };
    }
}

// request_stop does not wait: a reading still on the pool learns of the stop through its token.
SystemTasksViewModel::~SystemTasksViewModel() {
    trashRead_.request_stop();
    repairScan_.request_stop();
}

void SystemTasksViewModel::setTrash(const TrashScanner::Summary& summary) {
    assignIfChanged(*this, trash_, summary);
}

// The text is stored before the signals go out, so a slot that reads it sees the new one. Setting
// the text that is already shown emits nothing.
void SystemTasksViewModel::setToast(std::optional<QString> toast) {
    if (toast_ == toast) return;
    toast_ = std::move(toast);
    emit toastChanged();
    emit changed();
}

// The field changes before either signal, so a slot that calls the same setter again with this
// value ends at the first check instead of looping. The flag's own signal carries the value; the
// general one follows for views that redraw as a whole.
void SystemTasksViewModel::assignFlag(bool& field, bool value,
                                      void (SystemTasksViewModel::*flagChanged)(bool)) {
    if (field == value) return;
    field = value;
    emit(this->*flagChanged)(value);
    emit changed();
}

void SystemTasksViewModel::setShowEmptyTrashConfirmation(bool shown) {
    assignFlag(showEmptyTrashConfirmation_, shown, &SystemTasksViewModel::showEmptyTrashConfirmationChanged);
}

void SystemTasksViewModel::setQuickCleanRequested(bool requested) {
    assignFlag(quickCleanRequested_, requested, &SystemTasksViewModel::quickCleanRequestedChanged);
}

// The error code overload makes a missing or unreadable folder count as not installed instead of
// throwing. With a prefix of /opt/homebrew the folder looked for is /opt/homebrew/Cellar.
bool SystemTasksViewModel::isHomebrewInstalled(const std::function<std::string()>& locatePrefix) const {
    std::error_code error;
    return std::filesystem::is_directory((locatePrefix ? locatePrefix() : homebrewPrefix()) + "/Cellar",
                                         error);
}

SettingsDestination SystemTasksViewModel::trashAccessDestination() const {
    return {SettingsDestination::Kind::folder, homeTrashFolder().path};
}

void SystemTasksViewModel::setConfirmedTrashCandidates(std::vector<Candidate> candidates,
                                                       TrashIdentities identities) {
    // Stored first, because the assignment of the candidates can signal a change, and by then both
    // must come from the same reading: they are paired when the run starts.
    confirmedTrashIdentities_ = std::move(identities);
    assignIfChanged(*this, confirmedTrashCandidates_, std::move(candidates));
}

void SystemTasksViewModel::dismissToast() { setToast(std::nullopt); }

// Readings --------------------------------------------------------------------------------------------

void SystemTasksViewModel::configure(std::shared_ptr<const HistoryContainer> container) {
    // The first container given is kept, and later calls only refresh the Trash. Until one arrives
    // store_ stays null, and the Trash flows refuse to delete.
    if (!store_ && container) {
        store_ = std::make_shared<ActivityStore>(std::move(container));
        emit changed();
    }
    refreshTrash();
}

// Also fine to call with nothing under way: the flags are touched only while a preparation is
// open, and beginTrashRead puts a fresh source in place of the stopped one.
void SystemTasksViewModel::cancelTrashRead() {
    trashRead_.request_stop();
    // A cancelled preparation ends at once; its reading, when it comes back, is dropped. A quick clean
    // stays in its flow until the next flow changes it.
    if (preparation_ != Preparation::none) assignIfChanged(*this, isPreparingTrash_, false);
    if (preparation_ == Preparation::quickClean) assignIfChanged(*this, isPreparingQuickClean_, false);
    preparation_ = Preparation::none;
}

// The old source is stopped before it is replaced; afterwards nothing here could reach the earlier
// reading any more. A new source is needed each time, as a stop cannot be taken back. The latest
// reading therefore wins over whichever ran before.
std::stop_token SystemTasksViewModel::beginTrashRead(Preparation preparation) {
    cancelTrashRead();
    trashRead_ = std::stop_source();
    preparation_ = preparation;
    return trashRead_.get_token();
}

void SystemTasksViewModel::cancelBackgroundTasks() {
    cancelTrashRead();
    cancelRepairScan();
}

void SystemTasksViewModel::refreshTrash() {
    // A confirmation being prepared reads the Trash itself; a run that ends meanwhile does not cancel it.
    if (preparation_ != Preparation::none) return;
    // A refresh that is still reading is replaced by this one, so two quick calls give one result.
    const std::stop_token stop = beginTrashRead(Preparation::none);
    runCancellableDetached(
        TaskPriority::utility, stop, this,
        [home = realHomeDirectoryPath()](std::stop_token token) {
            // A stopped reading still lists every item and flags a folder it measured in part as
            // approximate, so its summary says itself how complete it is.
            return TrashScanner::summary(
                TrashScanner::trashCandidates(
                    home, homeTrashFolder(), [] { return std::chrono::steady_clock::now(); }, token)
                    .value);
        },
        [this, stop](TrashScanner::Summary summary) {
            // Checked again on delivery: the reading may have finished just before the stop was
            // asked for, and its summary must not overwrite that of a newer one.
            if (stop.stop_requested()) return;
            setTrash(summary);
            services_.widgets.recordTrashSize(summary, now());
        },
        *sources_.readingPool);
}

ScanResult<TrashScanner::OtherVolumes> SystemTasksViewModel::otherVolumeTrashNames(
    std::stop_token stop) const {
    // Runs in the caller's thread and not on the pool, so the caller chooses where the wait takes
    // place.
    return sources_.otherVolumeTrashes(stop);
}

// Turns a finished reading into the snapshot the confirmation stands for. The junk, the Trash
// items with their identities, the summary and the other volumes are all stored before either
// finish method may open the question, so the question never shows figures of an older reading.
void SystemTasksViewModel::finishPreparation(PreparationReading& reading) {
    const Preparation preparation = preparation_;
    const bool readable = reading.trash.reading.isReadable;
    const TrashScanner::Summary summary = TrashScanner::summary(reading.trash.reading);
    // For a plain emptying there is nothing to store here: prepareEmptyTrash has already cleared
    // the junk and the kept paths.
    if (preparation == Preparation::quickClean) {
        assignIfChanged(*this, confirmedQuickCleanJunk_, std::move(reading.junk));
        quickCleanKeptPaths_ = std::move(reading.keptPaths);
    }
    setConfirmedTrashCandidates(reading.trash.reading.items, std::move(reading.trash.identities));
    setTrash(summary);
    services_.widgets.recordTrashSize(summary, now());
    assignIfChanged(*this, otherVolumeTrashes_, std::move(reading.otherVolumes.value));
    // Reset before the finish methods signal, so that a refreshTrash called in answer is no longer
    // turned away. The local copy above keeps the kind for the branches below.
    preparation_ = Preparation::none;
    if (preparation == Preparation::quickClean) {
        finishQuickCleanReading(readable);
        assignIfChanged(*this, isPreparingQuickClean_, false);
    } else {
        finishEmptyTrashReading(readable);
    }
    assignIfChanged(*this, isPreparingTrash_, false);
}

// Tells two cases apart: a reading that failed asks the user to check disk access, while one that
// worked but whose summary cannot be relied on asks for Full Disk Access. It looks at trash_, so
// setTrash has to come first. True means that the caller must not go on to a confirmation.
bool SystemTasksViewModel::refuseUnseenTrash(bool readable) {
    if (readable && trash_.isTrustworthy) return false;
    setToast(localizedText(readable ? kTrashNotVisible : kUnreadableTrash));
    services_.playSound(SystemSound::failed);
    return true;
}

// Emptying the Trash ------------------------------------------------------------------------------------

void SystemTasksViewModel::prepareEmptyTrash() {
    // Comes before the flags are set, because beginning a reading cancels the previous
    // preparation, and that switches isPreparingTrash_ off.
    const std::stop_token stop = beginTrashRead(Preparation::emptyTrash);
    // A plain emptying leaves any quick clean.
    leaveQuickCleanFlow();
    assignIfChanged(*this, isPreparingTrash_, true);
    // The work takes copies of the home path and the volume source, so it does not touch this
    // object from the pool; only the second lambda does.
    runCancellableDetached(
        TaskPriority::userInitiated, stop, this,
        [home = realHomeDirectoryPath(), volumes = sources_.otherVolumeTrashes](std::stop_token token) {
            PreparationReading reading;
            reading.trash = readTrashWithIdentities(home, token);
            reading.otherVolumes = volumes(token);
            return reading;
        },
        [this, stop](PreparationReading reading) {
            if (stop.stop_requested()) return;
            // Without every volume's Trash looked into, the confirmation could not say what stays: a
            // stopped reading ends the preparation like a cancelled one.
            if (reading.otherVolumes.stopped) return cancelTrashRead();
            finishPreparation(reading);
        },
        *sources_.readingPool);
}

void SystemTasksViewModel::finishEmptyTrashReading(bool readable) {
    // Judged before the item count, since a Trash that could not be seen may count 0 items too and
    // would wrongly be called empty.
    if (refuseUnseenTrash(readable)) return;
    if (trash_.itemCount == 0) {
        setToast(localizedText(kAlreadyEmpty));
    } else {
        setShowEmptyTrashConfirmation(true);
    }
}

// True means that the caller must stop before it removes anything; the toast is already set. With
// a store the text comes from removal_, without one it is the text about a deletion for good.
bool SystemTasksViewModel::refuseWithoutHistory() {
    std::optional<QString> refusal = removal_.refusalWithoutHistory(store_);
    if (!refusal) return false;
    // What the Trash paths refuse is a deletion for good: they say so.
    setToast(store_ ? std::move(refusal) : std::optional<QString>(localizedText(kNothingDeleted)));
    return true;
}

void SystemTasksViewModel::emptyTrash() {
    setShowEmptyTrashConfirmation(false);
    if (isEmptyingTrash_) {
        setToast(localizedText(kAlreadyEmptying));
        return;
    }
    if (refuseWithoutHistory()) return;
    // Set before the run starts, so a second confirmation while it works ends at the check above.
    // The callback clears it on every path, also for a run that broke off, or no later emptying
    // could start.
    assignIfChanged(*this, isEmptyingTrash_, true);
    assignIfChanged(*this, trashProblems_, QStringList());
    // The confirmed items are paired and copied here, so a refresh or a new preparation during the
    // run does not change what it deletes. The last argument is the result for a run that broke
    // off, marked as abandoned.
    removal_.start<TrashRunResults>(
        this, store_,
        [confirmed = pairWithIdentities(confirmedTrashCandidates_, confirmedTrashIdentities_)](
            std::shared_ptr<SessionDeletionLog> log, std::stop_token stop) {
            return emptyConfirmedTrash(std::move(log), confirmed, stop);
        },
        [this](TrashRunResults results) {
            assignIfChanged(*this, isEmptyingTrash_, false);
            // A run that broke off reports nothing: an empty result would read as "Trash emptied".
            if (results.abandoned) return;
            // The same list goes in twice: in a plain emptying the items that may have failed are
            // also the ones that free space.
            report(results.trashResults, results.trashResults, results.historyFailed);
        },
        TrashRunResults{.trashResults = {}, .historyFailed = false, .abandoned = true});
}

// Closes the question and forgets the quick clean's junk. A run that has already started is not
// stopped from here.
void SystemTasksViewModel::cancelEmptyTrash() {
    setShowEmptyTrashConfirmation(false);
    leaveQuickCleanFlow();
}

// Quick clean -----------------------------------------------------------------------------------------------

std::int64_t SystemTasksViewModel::quickCleanBytes() const {
    // Junk of unknown size adds nothing: a Trash of 500 bytes with junk of 200 and of unknown size
    // gives 700.
    std::int64_t total = trash_.totalBytes;
    for (const Candidate& junk : confirmedQuickCleanJunk_) total += junk.sizeInBytes.value_or(0);
    return total;
}

// The confirmed Trash items stay, as the next preparation replaces them. The kept paths go with
// the junk, because both feed the plan of the next quick clean.
void SystemTasksViewModel::leaveQuickCleanFlow() {
    assignIfChanged(*this, isQuickCleanFlow_, false);
    assignIfChanged(*this, confirmedQuickCleanJunk_, std::vector<Candidate>());
    quickCleanKeptPaths_.clear();
}

void SystemTasksViewModel::startQuickClean() {
    // The preference scan goes on: it is a sheet of its own, which a cancelled scan would leave spinning.
    const std::stop_token stop = beginTrashRead(Preparation::quickClean);
    // A question still open about a plain emptying is replaced by this one's.
    setShowEmptyTrashConfirmation(false);
    assignIfChanged(*this, isPreparingTrash_, true);
    assignIfChanged(*this, isPreparingQuickClean_, true);
    // The two preparing flags end with the reading, but this one lasts through the question and
    // the run, until leaveQuickCleanFlow.
    assignIfChanged(*this, isQuickCleanFlow_, true);
    runCancellableDetached(
        TaskPriority::userInitiated, stop, this,
        [home = realHomeDirectoryPath(), scan = sources_.quickCleanScan,
         volumes = sources_.otherVolumeTrashes](std::stop_token token) {
            PreparationReading reading;
            ScanResult<std::vector<Candidate>> findings = scan(token);
            for (Candidate& found : findings.value) {
                // Splits the findings: what needs no review becomes junk for the plan, and of
                // everything else only the path is noted, so the plan can name what was left
                // alone.
                if (isSafeWithoutReview(found)) {
                    reading.junk.push_back(std::move(found));
                } else {
                    reading.keptPaths.push_back(found.path);
                }
            }
            // Skips the Trash reading once a stop was asked for. The reading goes back half
            // filled, and the callback drops it because it checks the stop first.
            if (token.stop_requested()) return reading;
            reading.trash = readTrashWithIdentities(home, token);
            reading.otherVolumes = volumes(token);
            return reading;
        },
        [this, stop](PreparationReading reading) {
            if (stop.stop_requested()) return;
            if (reading.otherVolumes.stopped) return cancelTrashRead();
            finishPreparation(reading);
        },
        *sources_.readingPool);
}

void SystemTasksViewModel::finishQuickCleanReading(bool readable) {
    // A Trash that cannot be read or seen stops the whole quick clean, junk or not.
    if (refuseUnseenTrash(readable)) return leaveQuickCleanFlow();
    // Both have to be empty: three junk items with an empty Trash still lead to the question, and
    // so does a full Trash without junk.
    if (confirmedQuickCleanJunk_.empty() && confirmedTrashCandidates_.empty()) {
        leaveQuickCleanFlow();
        setToast(localizedText(kQuickCleanFoundNothing));
        return;
    }
    setShowEmptyTrashConfirmation(true);
}

void SystemTasksViewModel::confirmQuickClean() {
    setShowEmptyTrashConfirmation(false);
    if (isEmptyingTrash_) {
        setToast(localizedText(kAlreadyEmptying));
        return;
    }
    // The refusal has set its toast already; leaving the flow also forgets the junk, so another
    // try begins with a new scan.
    if (refuseWithoutHistory()) return leaveQuickCleanFlow();
    assignIfChanged(*this, isEmptyingTrash_, true);
    assignIfChanged(*this, trashProblems_, QStringList());
    // Built from the stored snapshot and not from a new scan, so what runs is what the question
    // was about.
    CleanupPlan plan{Uuid::random(), now(), {}, quickCleanKeptPaths_};
    for (const Candidate& junk : confirmedQuickCleanJunk_) {
        if (!junk.protectionReason) plan.candidates.push_back(junk);
    }
    // The result for a run that broke off. Its mark makes the callback below return without a
    // report, so no success is claimed.
    CleanRunReport broken;
    broken.stoppedBeforeRemoval = true;
    // The plan and the paired Trash items are moved or copied into the work, but the preferences
    // go in as a pointer and have to outlive the run.
    removal_.start<CleanRunReport>(
        this, store_,
        [plan = std::move(plan),
         confirmed = pairWithIdentities(confirmedTrashCandidates_, confirmedTrashIdentities_),
         preferences = &services_.preferences](std::shared_ptr<SessionDeletionLog> log,
                                               std::stop_token stop) {
            // Catalog findings only: no leftover to look for again.
            const LeftoverRecheck unchanged = [](const std::vector<Candidate>& items) { return items; };
            return runCleanRemoval(plan, true, log, unchanged, *preferences, std::move(stop), {}, confirmed);
        },
        [this](CleanRunReport run) {
            assignIfChanged(*this, isEmptyingTrash_, false);
            leaveQuickCleanFlow();
            // Stopped before the Trash was emptied: what moved stays in the Trash with its history, and
            // nothing is reported, as nothing was emptied.
            if (run.stoppedBeforeRemoval || (!run.trashEmptied && !run.historyFailed)) return;
            // Joins the results of the junk's move and of the emptying, so a failure in either
            // step shows up among the problems.
            std::vector<OperationResult> all = std::move(run.results);
            all.insert(all.end(), run.trashResults.begin(), run.trashResults.end());
            // Only what left the Trash for good counts as freed: a junk item counts once, when deleted.
            report(all, run.trashResults, run.historyFailed);
        },
        std::move(broken));
}

// One list serves for both the problems and the freed bytes, as in a plain emptying.
void SystemTasksViewModel::reportTrashEmptied(const std::vector<OperationResult>& results,
                                              bool historyFailed) {
    report(results, results, historyFailed);
}

// Running and reporting -----------------------------------------------------------------------------------

void SystemTasksViewModel::report(const std::vector<OperationResult>& results,
                                  const std::vector<OperationResult>& freeing, bool historyFailed) {
    // Bytes come from `freeing` alone, while the problems below come from `results`; in a quick
    // clean the two differ, as moving junk to the Trash frees nothing yet.
    const std::int64_t freed = freedBytes(freeing);
    QStringList problems;
    // Points into `results`, which stays unchanged while this method runs. It is set whenever
    // failures is above 0, so the branch for one failure can use it unchecked.
    const OperationResult* firstFailure = nullptr;
    std::int64_t failures = 0;
    for (const OperationResult& result : results) {
        if (!isFailure(result)) continue;
        if (!firstFailure) firstFailure = &result;
        ++failures;
        // Each failure gets a line of file name and reason. The toast names the item only when
        // there is a single failure and otherwise gives the count.
        problems.append(QString::fromStdString(fs::lastPathComponent(result.candidate.path) + " — ") +
                        refusalReasonText(result.outcome.text));
    }
    assignIfChanged(*this, trashProblems_, problems);
    services_.widgets.recordLastCleanup(freed, std::nullopt, now());

    const std::string bytes = byteCountInSentence(freed);
    // Asked before the toast is chosen, because a text from `ended` takes the place of all three
    // summaries below.
    const std::optional<QString> stopped = removal_.ended(results, historyFailed);
    if (stopped) {
        setToast(stopped);
    } else if (failures == 0) {
        setToast(localizedText(kEmptied, {bytes}));
        // Counts as a success for the review request only without failures and with at least one
        // byte freed: emptying items that free 0 bytes shows the toast but is not recorded.
        if (freed >= 1) RequestsReviewAfterSuccess::recordSuccess(services_.preferences, now());
    } else if (failures == 1) {
        setToast(localizedText(kOneFailure, {bytes, fs::lastPathComponent(firstFailure->candidate.path),
                                             refusalReasonText(firstFailure->outcome.text).toStdString()}));
    } else {
        setToast(localizedText(kSeveralFailures, {bytes, failures}));
    }
    emit announcement(stopped.value_or(localizedText(kCleanupComplete)));
}

// Preference repair ---------------------------------------------------------------------------------------

void SystemTasksViewModel::setRepairPhase(RepairPhase phase) { assignIfChanged(*this, repairPhase_, phase); }

void SystemTasksViewModel::setShowRepairSheet(bool shown) {
    assignFlag(showRepairSheet_, shown, &SystemTasksViewModel::showRepairSheetChanged);
}

void SystemTasksViewModel::setShowRepairConfirmation(bool shown) {
    // The question does not open with nothing selected; closing it is always let through.
    if (shown && selectedRepairCandidates().empty()) return;
    assignFlag(showRepairConfirmation_, shown, &SystemTasksViewModel::showRepairConfirmationChanged);
}

std::vector<Candidate> SystemTasksViewModel::selectedRepairCandidates() const {
    return selectedCandidates(found_, selection_);
}

std::int64_t SystemTasksViewModel::selectedRepairBytes() const { return selectedBytes(found_, selection_); }

// Counts what reached the Trash; refused and failed items are in the results too but are not part
// of this figure.
std::int64_t SystemTasksViewModel::trashedRepairCount() const {
    return std::count_if(repairResults_.begin(), repairResults_.end(), [](const OperationResult& result) {
        return result.outcome.kind == OperationOutcome::Kind::trashed;
    });
}

std::set<Uuid> SystemTasksViewModel::selectableRepairIDs() const { return selectableIDs(found_); }

void SystemTasksViewModel::setRepairSelected(const Uuid& id, bool selected) {
    // Ticking a box that is already ticked gives an equal set, so nothing is signalled.
    assignIfChanged(*this, selection_, withSelected(selection_, id, selected));
}

void SystemTasksViewModel::toggleSelectAllRepair() {
    assignIfChanged(*this, selection_, toggledSelectAll(selection_, selectableRepairIDs()));
}

void SystemTasksViewModel::cancelRepairScan() { repairScan_.request_stop(); }

void SystemTasksViewModel::startRepairScan() {
    // The earlier scan is stopped while its source is still at hand; the new source then belongs
    // to this scan alone.
    cancelRepairScan();
    repairScan_ = std::stop_source();
    const std::stop_token stop = repairScan_.get_token();
    services_.playSound(SystemSound::started);
    // Everything from the last repair is reset before the sheet opens below, so it does not appear
    // with old findings, results or an old error.
    setRepairPhase(RepairPhase::scanning);
    assignIfChanged(*this, found_, std::vector<Candidate>());
    assignIfChanged(*this, repairScanStopped_, false);
    assignIfChanged(*this, selection_, std::set<Uuid>());
    // trashedRepairCount is worked out from this list, so emptying it has to be signalled by hand;
    // with an empty list there is nothing to tell.
    if (!repairResults_.empty()) {
        repairResults_.clear();
        emit changed();
    }
    assignIfChanged(*this, errorMessage_, std::optional<QString>());
    setShowRepairSheet(true);
    runCancellableDetached(
        TaskPriority::userInitiated, stop, this, sources_.preferenceScan,
        [this, stop](ScanResult<std::vector<Candidate>> found) {
            if (stop.stop_requested()) return;
            std::set<Uuid> all;
            // The identifiers are gathered before the findings are moved into found_, which leaves
            // the source list without them. Every finding starts out ticked, and the user unticks
            // what should stay.
            for (const Candidate& candidate : found.value) all.insert(candidate.id);
            assignIfChanged(*this, found_, std::move(found.value));
            assignIfChanged(*this, repairScanStopped_, found.stopped);
            assignIfChanged(*this, selection_, std::move(all));
            // Comes after the findings and the ticks, so a view that switches to the review finds
            // both in place.
            setRepairPhase(RepairPhase::review);
            services_.playSound(SystemSound::finished);
            // Only a scan that ran to its end is announced as complete.
            emit announcement(localizedText(found.stopped ? kPartialListText : kScanComplete));
        },
        *sources_.readingPool);
}

void SystemTasksViewModel::executeRepair() {
    setShowRepairConfirmation(false);
    // Copied before the run, so the work and the callback agree on what was handled even if the
    // ticks change meanwhile.
    const std::vector<Candidate> selected = selectedRepairCandidates();
    if (repairPhase_ == RepairPhase::executing || selected.empty()) return;
    if (std::optional<QString> refusal = removal_.refusalWithoutHistory(store_)) {
        // The refusal appears as the sheet's error message, unlike in the Trash flows, which use
        // the toast. The phase stays as it was, so the selection can still be used.
        assignIfChanged(*this, errorMessage_, std::move(refusal));
        return;
    }
    setRepairPhase(RepairPhase::executing);
    // A source of its own, handed to the run as well, lets closeRepairSheet stop the move without
    // touching any Trash run.
    repairRun_ = std::stop_source();
    const std::stop_token stop = repairRun_.get_token();
    removal_.start<SelectionRunResults>(
        this, store_,
        [selected](std::shared_ptr<SessionDeletionLog> log, std::stop_token token) {
            // The recheck goes in as `stillWanted`, so a file ticked after the scan can still be
            // turned down when its turn comes.
            return moveSelectionToTrash(selected, std::move(log), token, isStillBrokenPreference);
        },
        [this, stop, selected](SelectionRunResults run) {
            // What moved before a stop is in the Trash all the same.
            if (stop.stop_requested()) return;
            // Has to read the results before the next line moves them away.
            const std::optional<QString> stopped = removal_.ended(run.results, run.historyFailed);
            repairResults_ = std::move(run.results);
            std::set<Uuid> handled;
            // Everything that was selected leaves the list, also items that failed or were turned
            // down: with 5 found and 3 selected, 2 remain even if one of the 3 failed. The outcome
            // of each is kept in repairResults_.
            for (const Candidate& candidate : selected) handled.insert(candidate.id);
            std::vector<Candidate> remaining;
            for (const Candidate& candidate : found_) {
                if (!handled.contains(candidate.id)) remaining.push_back(candidate);
            }
            assignIfChanged(*this, found_, std::move(remaining));
            assignIfChanged(*this, selection_, std::set<Uuid>());
            if (stopped) assignIfChanged(*this, errorMessage_, stopped);
            setRepairPhase(RepairPhase::done);
            // repairResults_ was assigned directly and signals nothing itself, so views that show
            // the trashed count learn of it here.
            emit changed();
            emit announcement(stopped.value_or(localizedText(kCleanupComplete)));
        },
        SelectionRunResults{}, repairRun_);
}

// Stops both the scan and the move, so neither callback can bring the phase back after it is set
// to idle. Files moved before the stop stay in the Trash, and the findings are kept until the next
// scan clears them.
void SystemTasksViewModel::closeRepairSheet() {
    cancelRepairScan();
    repairRun_.request_stop();
    setShowRepairSheet(false);
    setRepairPhase(RepairPhase::idle);
}

}  // namespace novra
