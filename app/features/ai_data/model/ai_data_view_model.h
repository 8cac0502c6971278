#pragma once
// The state and flow of the AI Data screen: loads the AI-tool catalog, scans the home folder for what the
// chat and coding tools keep there (caches and logs, histories, downloaded models, and protected places that
// are listed but never offered), preselects the caches, and moves what the user confirms to the Trash in one
// history session, then scans again so the screen shows what is left.
//
// Lives on the main thread (Qt Core only). The scan runs as detached work; the removal on a thread of its
// own registered with RemovalRunRegistry, which goes on to its end when the screen closes.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/ai_catalog/ai_data_catalog.h"
#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/review_flow_phase.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/engines/ai_data/ai_tool_data_scanner.h"
#include "app/engines/scan_control.h"
#include "app/ui/tasks/assign_if_changed.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/removal_flow.h"
#include "app/ui/tasks/run_progress_sampler.h"
#include "app/ui/tasks/screen_services.h"
#include "app/ui/text/move_outcome_text.h"
#include "platform/desktop/sound_player.h"

namespace novra {

class RemovalRunRegistry;

// Where the model's catalog, scans and running applications come from; an empty member takes the live one.
struct AIDataSources {
    // The shipped catalog; throws AIDataCatalog::LoadError (or anything else) when it cannot be had. Main
    // thread.
    std::function<AIDataCatalog()> loadCatalog{};
    // What the tools keep in the real home folder under the safety policy of this moment. Worker thread.
    std::function<ScanResult<AIToolDataScan>(const std::vector<AIToolSpec>& tools, ScanControl control)>
        scan{};
    // The move of the confirmed targets (moveSelectionToTrash); runs on the removal thread.
    SelectionMove moveToTrash{};
    // The identifiers of the desktop's applications running now. Main thread.
    std::function<std::vector<std::string>()> runningApplicationIds{};
    // Where scans run; null: the shared detached pool.
    DetachedWorkPool* readingPool = nullptr;
};

class AIDataViewModel : public QObject {
    Q_OBJECT

public:
    using Phase = ReviewFlowPhase;

    // The coverage figures of one review: the cache entries and the model entries, each with their
    // knownTotalBytes.
    struct CoverageSummary {
        std::int64_t cacheCount = 0;
        std::optional<std::int64_t> cacheBytes;
        std::int64_t modelCount = 0;
        std::optional<std::int64_t> modelBytes;
        friend bool operator==(const CoverageSummary&, const CoverageSummary&) = default;
    };

    explicit AIDataViewModel(ScreenServices services, AIDataSources sources = {}, QObject* parent = nullptr);
    // Stops a scan under way; a removal run goes on and publishes nothing.
    ~AIDataViewModel() override;

    // Fields -----------------------------------------------------------------------------------------
    Phase phase() const { return phase_; }
    // One element per tool with at least one entry, in catalog order.
    const std::vector<AIToolScanResult>& results() const { return results_; }
    // "The AI data catalog could not be loaded." after a scan whose catalog failed; cleared by the next
    // scan that loads it.
    const std::optional<QString>& loadError() const { return loadError_; }
    // Why the last confirmed removal removed nothing, or stopped early.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    // The folders the last completed scan could not read, in scan order: what they hold is not listed.
    const std::vector<std::string>& unreadableFolders() const { return unreadableFolders_; }
    // Items of the last removal that were neither moved to the Trash nor already gone.
    std::int64_t lastOutcomeFailures() const { return lastOutcomeFailures_; }
    // What the last removal did, one item per entry (see moveOutcome); it stays over the rescan that
    // follows it. None before the first removal, from a scan the user starts or the start of another
    // removal, and after a removal that failed before its first item.
    const std::optional<MoveOutcome>& lastMove() const { return lastMove_; }
    // lastMove() as the sentence the screen shows.
    std::optional<QString> movedText() const;
    // How far the removal run in hand is (sampled a few times a second); the last run's counts after it.
    RunProgress removalProgress() const { return removalProgress_.progress(); }
    // The identifiers of the selected entries.
    const std::set<std::string>& selection() const { return selection_; }
    bool showConfirmation() const { return showConfirmation_; }
    const std::shared_ptr<ActivityStore>& activityStore() const { return store_; }
    bool hasScanTask() const { return scanTask_.has_value(); }
    // The counters of the running (or last) scan; all zero before the first.
    ScanProgressSnapshot scanProgress() const {
        return scanProgress_ ? scanProgress_->snapshot() : ScanProgressSnapshot{};
    }

    // The flow ---------------------------------------------------------------------------------------
    // Makes the history store over `container` the first time; later calls keep it.
    void prepare(std::shared_ptr<const HistoryContainer> container);
    // Cancels a running scan and loads the catalog: when it loads, plays Tink, empties the review and
    // scans again; when it fails, only `loadError` changes (and a scan it cancelled ends in idle). Nothing
    // while a removal runs: its review stays until it ends (and then scans again itself).
    void scan();
    // Cancels the running scan, dropping its findings, and returns to idle.
    void cancelScan();
    // Closes the confirmation and moves the selected entries' targets to the Trash in one history session.
    // Nothing while a removal runs; nothing removed (with a message and Basso) without a history store;
    // nothing at all when nothing actionable is selected.
    void confirmMove();
    // Selects or deselects an actionable entry; others are ignored.
    void setSelected(const AIDataEntry& entry, bool selected);
    void setSelection(std::set<std::string> selection);
    void setShowConfirmation(bool shown);

    // Derived, recomputed on each read --------------------------------------------------------------------
    // Every entry of every result, in result and entry order.
    std::vector<AIDataEntry> allEntries() const;
    // The actionable entries of allEntries() that are selected, in that order.
    std::vector<AIDataEntry> selectedEntries() const;
    // The known sizes of selectedEntries(); 0 when nothing is selected.
    std::int64_t selectedBytes() const;
    bool selectionIncludesHistoryOrModels() const;
    // The names of the tools that own a selected entry and have an application running now, in result
    // order, each once. Only applications (bundle identifiers) are matched: a tool the catalog lists no
    // bundle for is never named, also while its command-line program runs.
    std::vector<std::string> runningToolNames() const;
    // The identifiers of every actionable entry of every result.
    std::set<std::string> selectableIDs() const;

    // Pure rules -------------------------------------------------------------------------------------
    // Not protected and with at least one target.
    static bool isActionable(const AIDataEntry& entry);
    // The cache entries that have at least one target.
    static std::set<std::string> defaultSelection(const std::vector<AIToolScanResult>& results);
    // One candidate per target of each actionable entry, in order, each with the identity the scan saw.
    static std::vector<Candidate> trashCandidates(const std::vector<AIDataEntry>& entries);
    static CoverageSummary cacheAndModelsSummary(const std::vector<AIDataEntry>& entries);
    // The sum of the sizes; none for no entries or when any entry has no size.
    static std::optional<std::int64_t> knownTotalBytes(const std::vector<AIDataEntry>& entries);
    // What a removal of `entries` did, counted in entries as its confirmation counted them: an entry with a
    // target that failed counts as failed, else one with a refused target as refused, else one with a
    // target in the Trash as moved, freeing its size (what its trashed targets measured when it has none);
    // an entry whose targets were all gone already counts nowhere. A refused or failed entry still frees
    // what its trashed targets measured.
    static MoveOutcome moveOutcome(const std::vector<AIDataEntry>& entries,
                                   const std::vector<OperationResult>& results);

signals:
    // Some field changed (an equal write signals nothing).
    void changed();
    // A text for assistive technologies, already localized.
    void announcement(const QString& text);

private:
    void scanEnded(std::uint64_t scan, ScanResult<AIToolDataScan> found);
    // `started` empty: the run failed before its first item. `entries`: the entries it was given.
    void removalEnded(std::optional<SelectionRunResults> started, const std::vector<AIDataEntry>& entries);

    ScreenServices services_;
    RemovalFlow removal_{services_};
    AIDataSources sources_;

    Phase phase_ = Phase::idle;
    std::vector<AIToolScanResult> results_;
    std::vector<std::string> unreadableFolders_;
    std::optional<QString> loadError_;
    std::optional<QString> errorMessage_;
    std::int64_t lastOutcomeFailures_ = 0;
    std::optional<MoveOutcome> lastMove_;
    std::set<std::string> selection_;
    bool showConfirmation_ = false;
    std::shared_ptr<ActivityStore> store_;

    // The running (or last) scan: its stop source and identity.
    std::optional<std::stop_source> scanTask_;
    std::uint64_t scanID_ = 0;
    std::shared_ptr<ScanProgress> scanProgress_;
    RunProgressSampler removalProgress_;
};

}  // namespace novra
