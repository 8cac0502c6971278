/*
 * Drives the review from catalog to scan, selection, removal and rescan, with phase_ deciding what
 * may start. scan() hands work to a pool and scanEnded() publishes its findings; confirmMove()
 * hands the selected entries to the removal flow and removalEnded() publishes the outcome, then
 * calls scan() again. A scan's result is accepted only if its number is still current and its stop
 * source has not been triggered. Fields are written through assignIfChanged, so observers hear of
 * real changes only. The static functions at the end hold the rules for selection, candidates and
 * totals.
 */
#include "app/features/ai_data/model/ai_data_view_model.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>

#include "app/access/widget_data/widget_fact_builders.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/apps/running_application_ids.h"
#include "app/core/home/real_home.h"
#include "app/core/safety/path_policy.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/tasks/trash_candidate.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr const char* kCatalogUnavailable = "The AI data catalog could not be loaded.";

// This counts targets, whereas moveOutcome counts entries: an entry with two failing targets adds
// 2 here but is one failed entry there.
bool countsAsAIDataFailure(const OperationResult& result) {
    return result.outcome.kind != OperationOutcome::Kind::trashed &&
           result.outcome.kind != OperationOutcome::Kind::skippedMissing;
}

}  // namespace

// Empty sources are filled in once here, so the other methods call them without checking.
AIDataViewModel::AIDataViewModel(ScreenServices services, AIDataSources sources, QObject* parent)
    : QObject(parent), services_(services), sources_(std::move(sources)) {
    if (!sources_.loadCatalog) sources_.loadCatalog = [] { return AIDataCatalog::loadBundled(); };
    if (!sources_.scan) {
        sources_.scan = [](const std::vector<AIToolSpec>& tools, ScanControl control) {
            // The home path and policy are obtained inside the function, so each scan uses those
            // in force when it runs.
            return scanAIToolData(tools, realHomeDirectoryPath(), PathPolicy::forCurrentRun(),
                                  std::move(control));
        };
    }
    if (!sources_.moveToTrash) {
        sources_.moveToTrash = [](const std::vector<Candidate>& candidates,
                                  std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                  const RunProgressCallback& progress) {
            return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, progress);
        };
    }
    if (!sources_.runningApplicationIds)
        sources_.runningApplicationIds = [] { return runningApplicationIds(); };
    if (!sources_.readingPool) sources_.readingPool = &DetachedWorkPool::shared();
    // Passes the sampler's signal on as the model's own, so a screen listening only to changed()
    // also follows removal progress.
    connect(&removalProgress_, &RunProgressSampler::changed, this, &AIDataViewModel::changed);
}

// Only asks the scan to stop and does not wait for it. The work holds its own scanner, tools and
// share of the progress counters, so it does not need the model's members to finish.
AIDataViewModel::~AIDataViewModel() {
    if (scanTask_) scanTask_->request_stop();
}

// A null container leaves the store unset, so a later call can still supply one; until then
// confirmMove refuses to remove anything.
void AIDataViewModel::prepare(std::shared_ptr<const HistoryContainer> container) {
    if (store_ || !container) return;
    store_ = std::make_shared<ActivityStore>(std::move(container));
    emit changed();
}

void AIDataViewModel::scan() {
    // A removal acts on the listed entries and scans again when it ends: one thing at a time.
    if (phase_ == Phase::executing) return;
    // This has to be read before the stop request below, after which stop_requested() would be
    // true and a scan cancelled here could not be told from one cancelled earlier.
    const bool cancelledRunning = scanTask_ && !scanTask_->stop_requested() && phase_ == Phase::scanning;
    if (scanTask_) scanTask_->request_stop();

    // The catalog is loaded before any field of the review is cleared, so a failed load leaves the
    // previous results and selection in place.
    AIDataCatalog catalog;
    try {
        catalog = sources_.loadCatalog();
    } catch (const std::exception&) {
        assignIfChanged(*this, loadError_, std::optional<QString>(localizedText(kCatalogUnavailable)));
        // The scan just cancelled will not report: the screen shows the idle layout with the message
        // rather than a scan that never ends.
        if (cancelledRunning) assignIfChanged(*this, phase_, Phase::idle);
        return;
    }

    assignIfChanged(*this, loadError_, std::optional<QString>());
    services_.playSound(SystemSound::started);
    assignIfChanged(*this, phase_, Phase::scanning);
    assignIfChanged(*this, results_, std::vector<AIToolScanResult>());
    assignIfChanged(*this, unreadableFolders_, std::vector<std::string>());
    assignIfChanged(*this, selection_, std::set<std::string>());
    assignIfChanged(*this, errorMessage_, std::optional<QString>());
    assignIfChanged(*this, lastMove_, std::optional<MoveOutcome>());

    // A stop source cannot be reset once triggered, so each scan gets a new one.
    scanTask_.emplace();
    const std::uint64_t scan = ++scanID_;
    scanProgress_ = std::make_shared<ScanProgress>();
    // The work shares ownership of the progress object because ScanControl receives only a raw
    // pointer to it. The scan number is captured by value so that scanEnded can recognise a late
    // result.
    runCancellableDetached(
        TaskPriority::userInitiated, scanTask_->get_token(), this,
        [scanner = sources_.scan, tools = std::move(catalog.tools), progress = scanProgress_](
            std::stop_token stop) { return scanner(tools, ScanControl(stop, progress.get())); },
        [this, scan](ScanResult<AIToolDataScan> found) { scanEnded(scan, std::move(found)); },
        *sources_.readingPool);
}

void AIDataViewModel::scanEnded(std::uint64_t scan, ScanResult<AIToolDataScan> found) {
    // Both checks are needed. If scan 1 is replaced by scan 2, the stop source is new and
    // untriggered, and only the number 1 against 2 rejects the late result. After cancelScan the
    // number still matches, and only the stop request rejects it.
    if (scan != scanID_ || !scanTask_ || scanTask_->stop_requested()) return;
    // Worked out before the next line moves the tools out of the result.
    std::set<std::string> preselected = defaultSelection(found.value.tools);
    assignIfChanged(*this, results_, std::move(found.value.tools));
    assignIfChanged(*this, unreadableFolders_, std::move(found.value.unreadableFolders));
    assignIfChanged(*this, selection_, std::move(preselected));
    assignIfChanged(*this, phase_, Phase::review);
    services_.widgets.recordAIDataResults(results_, std::chrono::system_clock::now());
    services_.playSound(SystemSound::finished);
    emit announcement(localizedText("Scan complete"));
}

// The stop request stays in force after this returns, which is how scanEnded comes to drop
// findings that were already on their way.
void AIDataViewModel::cancelScan() {
    if (scanTask_) scanTask_->request_stop();
    if (phase_ != Phase::idle) assignIfChanged(*this, phase_, Phase::idle);
}

void AIDataViewModel::confirmMove() {
    setShowConfirmation(false);
    if (phase_ == Phase::executing) return;
    const std::vector<AIDataEntry> selected = selectedEntries();
    // The missing history is checked before the empty selection, so its message appears even when
    // nothing is selected.
    if (std::optional<QString> refusal = removal_.refusalWithoutHistory(store_)) {
        assignIfChanged(*this, errorMessage_, std::move(refusal));
        return;
    }
    if (selected.empty()) return;

    // Set before the run is handed over: from here on scan() and a second confirmMove() return at
    // once.
    assignIfChanged(*this, phase_, Phase::executing);
    assignIfChanged(*this, lastMove_, std::optional<MoveOutcome>());
    std::vector<Candidate> candidates = trashCandidates(selected);
    // The entries are captured by value because the selection can still change during the run,
    // while moveOutcome needs exactly the entries the candidates were made from.
    removal_.moveSelection(
        this, store_, std::move(candidates), sources_.moveToTrash, removalProgress_.start(),
        [this, selected](std::optional<SelectionRunResults> run) { removalEnded(std::move(run), selected); });
}

// Tells a run that never started, which keeps the review, from one that ran, even partly, which is
// recorded and followed by a rescan.
void AIDataViewModel::removalEnded(std::optional<SelectionRunResults> started,
                                   const std::vector<AIDataEntry>& entries) {
    removalProgress_.finish();
    if (!started) {
        // Nothing was touched: the review stays as it was, selection included, with the reason.
        assignIfChanged(*this, phase_, Phase::review);
        removal_.tellNotStarted(*this, errorMessage_);
        return;
    }
    SelectionRunResults& run = *started;
    assignIfChanged(*this, lastOutcomeFailures_,
                    static_cast<std::int64_t>(
                        std::count_if(run.results.begin(), run.results.end(), countsAsAIDataFailure)));
    // The phase must leave executing before scan() is called below, or that call would return
    // without scanning.
    assignIfChanged(*this, phase_, Phase::done);
    services_.widgets.recordLastCleanup(freedBytes(run.results), WidgetFacts::Category::aiData,
                                        std::chrono::system_clock::now());
    std::optional<QString> stopped = removal_.ended(run.results, run.historyFailed);
    // Computed before the rescan from the entries passed in, since scan() empties results_.
    const MoveOutcome moved = moveOutcome(entries, run.results);
    emit announcement(moveEndAnnouncement(moved));
    scan();
    // The rescan clears the last messages; what the run did, and a run cut short by the history, are told
    // over the new review.
    assignIfChanged(*this, lastMove_, std::optional(moved));
    if (stopped) assignIfChanged(*this, errorMessage_, std::move(stopped));
}

std::optional<QString> AIDataViewModel::movedText() const {
    return lastMove_ ? std::optional(moveOutcomeText(*lastMove_)) : std::nullopt;
}

// The change is made on a copy so that it can be compared with the current set: selecting an entry
// that is already selected gives an equal set and no signal.
void AIDataViewModel::setSelected(const AIDataEntry& entry, bool selected) {
    if (!isActionable(entry)) return;
    std::set<std::string> next = selection_;
    if (selected)
        next.insert(entry.id);
    else
        next.erase(entry.id);
    assignIfChanged(*this, selection_, std::move(next));
}

// Identifiers are stored unchecked. Protected or unknown ones have no effect on a removal, because
// selectedEntries() filters them out.
void AIDataViewModel::setSelection(std::set<std::string> selection) {
    assignIfChanged(*this, selection_, std::move(selection));
}

void AIDataViewModel::setShowConfirmation(bool shown) { assignIfChanged(*this, showConfirmation_, shown); }

std::vector<AIDataEntry> AIDataViewModel::allEntries() const {
    std::vector<AIDataEntry> entries;
    for (const AIToolScanResult& result : results_)
        entries.insert(entries.end(), result.entries.begin(), result.entries.end());
    return entries;
}

std::vector<AIDataEntry> AIDataViewModel::selectedEntries() const {
    std::vector<AIDataEntry> entries;
    for (const AIToolScanResult& result : results_) {
        for (const AIDataEntry& entry : result.entries) {
            if (isActionable(entry) && selection_.contains(entry.id)) entries.push_back(entry);
        }
    }
    return entries;
}

// An unknown size adds 0, so the total covers known sizes only: entries of 4096 bytes and of
// unknown size give 4096, where knownTotalBytes would give no value.
std::int64_t AIDataViewModel::selectedBytes() const {
    std::int64_t total = 0;
    for (const AIDataEntry& entry : selectedEntries()) total += entry.sizeInBytes.value_or(0);
    return total;
}

bool AIDataViewModel::selectionIncludesHistoryOrModels() const {
    const std::vector<AIDataEntry> entries = selectedEntries();
    return std::any_of(entries.begin(), entries.end(), [](const AIDataEntry& entry) {
        return entry.category == AIDataCategory::history || entry.category == AIDataCategory::models;
    });
}

std::vector<std::string> AIDataViewModel::runningToolNames() const {
    std::set<std::string> selectedTools;
    for (const AIDataEntry& entry : selectedEntries()) selectedTools.insert(entry.toolID);
    // With nothing selected the answer is already known, so the desktop is not asked for its
    // running applications.
    if (selectedTools.empty()) return {};
    const std::vector<std::string> running = sources_.runningApplicationIds();
    const std::set<std::string> runningSet(running.begin(), running.end());
    std::vector<std::string> names;
    for (const AIToolScanResult& result : results_) {
        if (!selectedTools.contains(result.tool.id) || !result.tool.applicationIDs) continue;
        const std::vector<std::string>& applications = *result.tool.applicationIDs;
        // One running application is enough to name the tool. Repeats are found by display name,
        // so two tools sharing a name are listed once.
        if (std::any_of(applications.begin(), applications.end(),
                        [&](const std::string& application) { return runningSet.contains(application); }) &&
            std::find(names.begin(), names.end(), result.tool.name) == names.end())
            names.push_back(result.tool.name);
    }
    return names;
}

std::set<std::string> AIDataViewModel::selectableIDs() const {
    std::set<std::string> ids;
    for (const AIToolScanResult& result : results_) {
        for (const AIDataEntry& entry : result.entries) {
            if (isActionable(entry)) ids.insert(entry.id);
        }
    }
    return ids;
}

bool AIDataViewModel::isActionable(const AIDataEntry& entry) {
    return entry.category != AIDataCategory::protectedData && !entry.targets.empty();
}

// Histories, models and other categories start unselected, so removing them takes a deliberate
// choice.
std::set<std::string> AIDataViewModel::defaultSelection(const std::vector<AIToolScanResult>& results) {
    std::set<std::string> ids;
    for (const AIToolScanResult& result : results) {
        for (const AIDataEntry& entry : result.entries) {
            if (entry.category == AIDataCategory::cache && !entry.targets.empty()) ids.insert(entry.id);
        }
    }
    return ids;
}

std::vector<Candidate> AIDataViewModel::trashCandidates(const std::vector<AIDataEntry>& entries) {
    std::vector<Candidate> candidates;
    for (const AIDataEntry& entry : entries) {
        if (!isActionable(entry)) continue;
        // The scan gives one size per entry, not per target. With two targets it cannot be
        // divided, and giving it to both would count it twice, so neither carries a size.
        const bool single = entry.targets.size() == 1;
        // Identities are paired with targets by index, so they are used only when the two lists
        // have the same length; otherwise no target of the entry gets one.
        const bool identified = entry.targetIdentities.size() == entry.targets.size();
        for (std::size_t i = 0; i < entry.targets.size(); ++i) {
            candidates.push_back(trashCandidateFor(ReviewedEntry{
                .path = entry.targets[i],
                .sizeInBytes = single ? entry.sizeInBytes : std::nullopt,
                .identity = identified ? entry.targetIdentities[i] : std::nullopt,
                .category = CleanCategoryID{"ai." + entry.id},
                .reason = entry.title,
                .risk = entry.category == AIDataCategory::cache ? RiskLevel::low : RiskLevel::moderate,
                .isRebuildable = entry.category != AIDataCategory::history,
            }));
        }
    }
    return candidates;
}

// A category without entries yields a count of 0 and no size, which aiDataCoverageFigure shows as
// "None in this review".
AIDataViewModel::CoverageSummary AIDataViewModel::cacheAndModelsSummary(
    const std::vector<AIDataEntry>& entries) {
    std::vector<AIDataEntry> caches;
    std::vector<AIDataEntry> models;
    for (const AIDataEntry& entry : entries) {
        if (entry.category == AIDataCategory::cache) caches.push_back(entry);
        if (entry.category == AIDataCategory::models) models.push_back(entry);
    }
    return {static_cast<std::int64_t>(caches.size()), knownTotalBytes(caches),
            static_cast<std::int64_t>(models.size()), knownTotalBytes(models)};
}

MoveOutcome AIDataViewModel::moveOutcome(const std::vector<AIDataEntry>& entries,
                                         const std::vector<OperationResult>& results) {
    MoveOutcome outcome;
    for (const AIDataEntry& entry : entries) {
        // This must stay the same string that trashCandidates gives its candidates. If the two
        // differed, no result would match its entry and the entry would be counted nowhere.
        const CleanCategoryID category{"ai." + entry.id};
        std::vector<OperationResult> own;
        std::copy_if(results.begin(), results.end(), std::back_inserter(own),
                     [&](const OperationResult& result) { return result.candidate.category == category; });
        const MoveOutcome targets = moveOutcomeOf(own);
        // The worst target decides: with two targets trashed and one failed, the entry adds 1 to
        // failed and nothing to moved, yet the bytes of the two trashed targets are still added
        // below.
        if (targets.failed > 0) {
            ++outcome.failed;
        } else if (targets.refused > 0) {
            ++outcome.refused;
        } else if (targets.moved > 0) {
            ++outcome.moved;
            outcome.freedBytes += entry.sizeInBytes.value_or(targets.freedBytes);
            // Skips the addition below, which would count the bytes twice: an entry of 4096 bytes
            // would free 8192.
            continue;
        }
        outcome.freedBytes += targets.freedBytes;
    }
    return outcome;
}

std::optional<std::int64_t> AIDataViewModel::knownTotalBytes(const std::vector<AIDataEntry>& entries) {
    // No entries means no value rather than 0, so a total of 0 always comes from entries whose
    // sizes are known.
    if (entries.empty()) return std::nullopt;
    std::int64_t total = 0;
    for (const AIDataEntry& entry : entries) {
        if (!entry.sizeInBytes) return std::nullopt;
        total += *entry.sizeInBytes;
    }
    return total;
}

}  // namespace novra
