#pragma once
// The duplicate-file screen's model: scans the folders it is given for files with identical content (one
// finder, the folders in turn, each file listed once), keeps the review (a keep strategy for all groups and
// per group, the copy picked per group, which groups take part, the content filter), derives the plan from
// it each time it changes, and moves the planned copies to the Trash after proving each again, with one
// history session per move. Lives on the main thread; needs Qt Core only.

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/engines/duplicates/duplicate_finder.h"
#include "app/engines/scan_control.h"
#include "app/features/duplicates/model/duplicate_keep_strategy.h"
#include "app/features/duplicates/model/duplicate_move_run.h"
#include "app/ui/tasks/assign_if_changed.h"
#include "app/ui/tasks/removal_flow.h"
#include "app/ui/tasks/run_progress_sampler.h"
#include "app/ui/tasks/screen_services.h"
#include "platform/desktop/sound_player.h"

namespace novra {

class DetachedWorkPool;

// What searches the folders of one scan. Called on a worker thread.
using DuplicateRootSearch = std::function<ScanResult<DuplicateFinder::Result>(
    const std::vector<std::string>& roots, ScanControl control)>;

struct DuplicatesSources {
    // Makes the search of a scan; by default one DuplicateFinder over the real home folder's path policy of
    // this moment, which scans the folders as one.
    std::function<DuplicateRootSearch()> makeSearch{};
    // Moves the copies of a confirmed plan; by default runDuplicateMove with the model's preferences. Runs on
    // the removal thread.
    std::function<DuplicateMoveReport(const std::vector<DuplicateMoveEntry>& plan,
                                      std::shared_ptr<DeletionLogging> log, const std::string& reason,
                                      std::stop_token stop, const RunProgressCallback& progress)>
        moveCopies{};
    DetachedWorkPool* readingPool = nullptr;
};

// The finder's progress as the scanning card shows it.
struct DuplicateScanProgress {
    bool comparing = false;
    std::int64_t filesFound = 0;  // while collecting
    double fraction = 0;          // while comparing, 0 to 1

    friend bool operator==(const DuplicateScanProgress&, const DuplicateScanProgress&) = default;
};

class DuplicatesViewModel : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle, scanning, review, executing, done };

    static constexpr int kProgressIntervalMs = 250;
    static constexpr const char* kMoveReason = "Exact duplicate — one copy is kept";
    static constexpr const char* kNotMovedText =
        "%@ copies were refused or could not be moved — the details are in Activity.";
    static constexpr const char* kChangedText = "%@ copies changed since the scan and were left in place.";
    static constexpr const char* kNothingMovedText = "No copy was moved to the Trash.";
    // The title of the page a scan that compared nothing ends on, and the line naming what it could not read.
    static constexpr const char* kNothingComparedTitle = "Scan incomplete";
    static constexpr const char* kSomeFoldersUnreadable = "Some folders could not be read: %@";
    static constexpr const char* kProtectedNotScanned = "Protected folders are not scanned: %@";
    // The title of a move's end, and the line of what it moved: "3 items moved to the Trash — 12 MB freed."
    static constexpr const char* kCleanupComplete = "Cleanup complete";
    static constexpr const char* kMovedText = "%1$@ moved to the Trash — %2$@ freed.";

    // One group of the plan: indices into groups() and the group's keeper.
    struct PlannedGroup {
        std::size_t group = 0;
        std::size_t keeper = 0;
    };

    explicit DuplicatesViewModel(ScreenServices services, DuplicatesSources sources = {},
                                 QObject* parent = nullptr);
    ~DuplicatesViewModel() override;

    // Makes the model's history store once; later calls change nothing.
    void attach(std::shared_ptr<const HistoryContainer> container);
    bool hasStore() const { return store_ != nullptr; }

    // Starts a scan of `roots` (nothing for none, nor while a move runs).
    void scan(std::vector<std::string> roots);
    void cancelScan();
    // The confirmation's action: moves the plan of this moment.
    void executeMove();

    Phase phase() const { return phase_; }
    const std::vector<DuplicateGroup>& groups() const { return groups_; }
    DuplicateScanProgress progress() const { return progress_; }
    const std::vector<std::string>& scannedRoots() const { return scannedRoots_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    std::int64_t skippedCloudFiles() const { return skippedCloudFiles_; }
    // How far the move in hand is, in copies (sampled a few times a second); the last move's counts after it.
    RunProgress moveProgress() const { return moveProgress_.progress(); }
    // The folders the last scan could not read (all the folders asked for when none could be read), sorted.
    const std::vector<std::string>& unreadableFolders() const { return unreadableFolders_; }
    // "Some folders could not be read: …" with those folders.
    QString unreadableText() const;
    // The folders the last scan left out because the safety policy refuses them with all they hold.
    const std::vector<std::string>& protectedFolders() const { return protectedFolders_; }
    // What the last scan left out, protected folders first, then unreadable ones; empty for nothing.
    QString leftOutText() const;
    // Copies the last move put in the Trash, and the bytes that freed (0 before a move of this scan).
    std::int64_t movedByLastMove() const { return movedByLastMove_; }
    std::int64_t freedByLastMove() const { return freedByLastMove_; }
    // "3 items moved to the Trash — 12 MB freed." after a move that moved any copy; none otherwise.
    std::optional<QString> movedText() const;
    // Planned copies of the last move left in place because their content, or their keeper's, changed.
    std::int64_t changedSinceScan() const { return changedSinceScan_; }
    // Planned copies of the last move the remover refused, found missing or could not move.
    std::int64_t notMovedByRemover() const { return notMovedByRemover_; }
    bool showConfirmation() const { return showConfirmation_; }

    DuplicateKeepStrategy defaultStrategy() const { return defaultStrategy_; }
    DuplicateContentFilter listFilter() const { return listFilter_; }
    DuplicateKeepStrategy strategy(const Uuid& group) const;
    std::optional<Uuid> manualKeeper(const Uuid& group) const;
    bool isIncluded(const Uuid& group) const { return includedGroups_.contains(group); }
    const std::unordered_set<Uuid>& includedGroups() const { return includedGroups_; }

    // Indices into groups() of those the filter shows, in order.
    const std::vector<std::size_t>& visibleGroups() const { return visible_; }
    // The keeper of groups()[index] under its strategy, or null.
    const DuplicateFile* keeper(std::size_t index) const;
    // What removing the copies of groups()[index] frees: nothing while the group has no keeper.
    std::uint64_t reclaimableBytes(std::size_t index) const;
    // The sum of that over the visible groups, whether they take part or not.
    std::uint64_t reclaimableBytes() const;
    const std::vector<PlannedGroup>& plannedRemovals() const { return plan_; }
    std::int64_t plannedCopyCount() const { return plannedCount_; }
    std::int64_t plannedBytes() const { return plannedBytes_; }
    bool allVisibleGroupsIncluded() const;
    // Whether every group of groups() takes part (false when there is none).
    bool allGroupsIncluded() const;

    void setDefaultStrategy(DuplicateKeepStrategy strategy);
    void setListFilter(DuplicateContentFilter filter);
    // Pins `strategy` for the group, also when it equals the default.
    void setGroupStrategy(const Uuid& group, DuplicateKeepStrategy strategy);
    // Makes `file` the group's keeper: the group's strategy becomes manual.
    void keepThisCopy(const Uuid& group, const Uuid& file);
    void setGroupIncluded(const Uuid& group, bool included);
    void setAllVisibleGroupsIncluded(bool included);
    // Includes every group, hidden ones too; or, when every group already is, none.
    void toggleAllGroups();
    void setShowConfirmation(bool shown);

signals:
    void changed();
    void phaseChanged(DuplicatesViewModel::Phase phase);
    // The groups or the keepers are about to be derived again: the rows still show what they showed.
    void reviewAboutToChange();
    // The groups were replaced (a scan or a move): a list resets.
    void groupsChanged();
    // Strategies, picks, inclusion or the filter changed: marks and the plan follow.
    void reviewChanged();
    void showConfirmationChanged(bool shown);
    void announcement(const QString& text);

private:
    struct ScanState;

    void setPhase(Phase phase);
    void sampleProgress();
    void scanEnded(std::uint64_t scan, std::optional<DuplicateFinder::Result> merged);
    void moveEnded(std::uint64_t move, DuplicateMoveReport report);
    void setGroups(std::vector<DuplicateGroup> groups);
    // Recomputes the visible groups, keepers and the plan after a change of the review, and says so.
    // `keepersChanged` is false when only the filter or the groups taking part changed.
    void replan(bool keepersChanged = true);
    // Recomputes them without a word.
    void derive(bool keepersChanged = true);

    ScreenServices services_;
    RemovalFlow removal_{services_};
    DuplicatesSources sources_;
    std::shared_ptr<ActivityStore> store_;

    Phase phase_ = Phase::idle;
    std::vector<DuplicateGroup> groups_;
    DuplicateScanProgress progress_;
    std::vector<std::string> scannedRoots_;
    std::optional<QString> errorMessage_;
    std::int64_t skippedCloudFiles_ = 0;
    std::vector<std::string> unreadableFolders_;
    std::vector<std::string> protectedFolders_;
    std::int64_t movedByLastMove_ = 0;
    std::int64_t freedByLastMove_ = 0;
    std::int64_t changedSinceScan_ = 0;
    std::int64_t notMovedByRemover_ = 0;
    bool showConfirmation_ = false;
    DuplicateKeepStrategy defaultStrategy_ = DuplicateKeepStrategy::oldest;
    std::unordered_map<Uuid, DuplicateKeepStrategy> strategyByGroup_;
    std::unordered_map<Uuid, Uuid> manualKeeper_;
    std::unordered_set<Uuid> includedGroups_;
    DuplicateContentFilter listFilter_ = DuplicateContentFilter::all;

    // Derived, recomputed by replan().
    std::vector<std::size_t> visible_;
    std::vector<std::ptrdiff_t> pickedKeepers_;  // per group whether shown or not, -1 for none
    std::vector<std::ptrdiff_t> keepers_;        // per group, -1 for none and for a hidden group
    std::vector<PlannedGroup> plan_;
    std::int64_t plannedCount_ = 0;
    std::int64_t plannedBytes_ = 0;
    std::uint64_t visibleReclaimableBytes_ = 0;
    std::size_t includedCount_ = 0;         // groups of groups_ taking part
    std::size_t visibleIncludedCount_ = 0;  // visible groups taking part

    std::optional<std::stop_source> scanTask_;
    std::shared_ptr<ScanState> scanState_;
    std::uint64_t scanID_ = 0;
    QTimer progressTimer_;
    std::uint64_t moveID_ = 0;
    RunProgressSampler moveProgress_;
};

}  // namespace novra
