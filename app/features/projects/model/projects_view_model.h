#pragma once
// The state and flow of the Projects screen: searches one or more folders for the build artifacts of
// software projects, keeps them in one list ordered by size, keeps the user's marks, and moves the marked
// artifacts to the Trash in one history session. It removes nothing itself and never hands over a path the
// search did not return.
//
// Lives on the main thread (Qt Core only). The search runs as detached work; the removal on a thread of its
// own registered with RemovalRunRegistry, which goes on to its end when the screen closes.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/review_flow_phase.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/engines/projects/project_artifact_finder.h"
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

// Where the model's search comes from; an empty member takes the live one.
struct ProjectsSources {
    // The artifacts below one root, largest first (ProjectArtifactFinder::find at depth 5 for the real
    // home folder). Worker thread.
    std::function<ScanResult<ProjectArtifactSearch>(const std::string& root, ScanControl control)> find{};
    // The move of the marked artifacts (moveSelectionToTrash); runs on the removal thread.
    SelectionMove moveToTrash{};
    // Where searches run; null: the shared detached pool.
    DetachedWorkPool* readingPool = nullptr;
};

class ProjectsViewModel : public QObject {
    Q_OBJECT

public:
    using Phase = ReviewFlowPhase;
    // How deep below each root the search looks.
    static constexpr int kSearchDepth = 5;
    // The title of a search that found nothing where it could not read everything.
    static constexpr const char* kScanIncompleteTitle = "Scan incomplete";

    explicit ProjectsViewModel(ScreenServices services, ProjectsSources sources = {},
                               QObject* parent = nullptr);
    // Stops a search under way; a removal run goes on and publishes nothing.
    ~ProjectsViewModel() override;

    // Fields -----------------------------------------------------------------------------------------
    Phase phase() const { return phase_; }
    // The last completed search, less what was moved to the Trash since; largest first.
    const std::vector<ProjectArtifact>& artifacts() const { return artifacts_; }
    // The standardised paths of the marked artifacts.
    const std::unordered_set<std::string>& selection() const { return selection_; }
    // The standardised path of each listed artifact, in list order.
    const std::vector<std::string>& paths() const { return paths_; }
    bool showConfirmation() const { return showConfirmation_; }
    // The last refusal, or why the last run left items in place.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::shared_ptr<ActivityStore>& activityStore() const { return store_; }
    bool hasScanTask() const { return scanTask_.has_value(); }
    // The outcomes of the last removal run, in plan order.
    const std::vector<OperationResult>& results() const { return results_; }
    // What the last removal run did, one item per artifact; none before the first run, from the start of
    // a search or of another run, and after a run that failed before its first item.
    const std::optional<MoveOutcome>& lastMove() const { return lastMove_; }
    // lastMove() as the sentence the screen shows.
    std::optional<QString> movedText() const;
    // The folders the last completed search could not read, in root and walk order: what they hold is
    // missing from `artifacts`.
    const std::vector<std::string>& unreadableFolders() const { return unreadableFolders_; }
    // How far the removal run in hand is (sampled a few times a second); the last run's counts after it.
    RunProgress removalProgress() const { return removalProgress_.progress(); }

    // The flow ---------------------------------------------------------------------------------------
    // Makes the history store over `container` the first time; later calls keep it.
    void configure(std::shared_ptr<const HistoryContainer> container);
    // Searches `roots` in turn (a running search is cancelled). An empty list, or a removal under way,
    // does nothing at all: the list stays the one the removal acts on. Nothing is marked afterwards.
    void scan(std::vector<std::string> roots);
    // Closes the confirmation and moves the marked artifacts to the Trash in one history session. Nothing
    // while a removal runs; nothing removed (with a message and Basso) without a history store; nothing at
    // all when nothing is marked.
    void moveSelectedToTrash();
    // Marks or unmarks every listed artifact at `path` (standardised here).
    void setSelected(const std::string& path, bool selected);
    void setSelection(std::unordered_set<std::string> selection);
    // Unmarks everything when every listed artifact is marked, else marks them all.
    void toggleSelectAll();
    void setShowConfirmation(bool shown);

    // Derived ----------------------------------------------------------------------------------------
    // The listed artifacts whose standardised path is marked, in list order.
    std::vector<ProjectArtifact> selectedArtifacts() const;
    // Their known sizes; an artifact without a size adds nothing.
    std::int64_t selectedBytes() const;
    // The number of selectedArtifacts() without building them.
    std::int64_t selectedCount() const;
    // The standardised paths of every listed artifact.
    std::unordered_set<std::string> allPaths() const;
    // The selection is exactly allPaths(): every listed artifact is marked, and nothing else is.
    bool isEverythingSelected() const;
    // The known sizes of every listed artifact.
    std::int64_t totalBytes() const;

    // Pure rules -------------------------------------------------------------------------------------
    // The artifact's `url` made standard.
    static std::string standardPath(const ProjectArtifact& artifact);
    // What each root's search gave, in root order, sorted largest first (an unknown size as 0); equal
    // sizes keep their order. Nothing is merged or dropped.
    static std::vector<ProjectArtifact> sortedBySize(std::vector<ProjectArtifact> gathered);
    // The candidate for one marked artifact.
    static Candidate trashCandidate(const ProjectArtifact& artifact);

signals:
    // Some field changed (an equal write signals nothing).
    void changed();
    // A text for assistive technologies, already localized. At the end of a search: "Scan complete", or
    // kScanIncompleteTitle when it found nothing, then the folders it could not read.
    void announcement(const QString& text);

private:
    void scanEnded(std::uint64_t scan, ProjectArtifactSearch found);
    void setArtifacts(std::vector<ProjectArtifact> artifacts);
    // `started` empty: the run failed before its first item.
    void removalEnded(std::optional<SelectionRunResults> started);

    ScreenServices services_;
    RemovalFlow removal_{services_};
    ProjectsSources sources_;

    Phase phase_ = Phase::idle;
    std::vector<ProjectArtifact> artifacts_;
    // standardPath of each artifact, in the same order.
    std::vector<std::string> paths_;
    // How many different paths `paths_` holds (overlapping roots list one artifact twice).
    std::size_t distinctPaths_ = 0;
    std::unordered_set<std::string> selection_;
    bool showConfirmation_ = false;
    std::optional<QString> errorMessage_;
    std::shared_ptr<ActivityStore> store_;
    std::vector<OperationResult> results_;
    std::optional<MoveOutcome> lastMove_;
    std::vector<std::string> unreadableFolders_;

    std::optional<std::stop_source> scanTask_;
    std::uint64_t scanID_ = 0;
    RunProgressSampler removalProgress_;
};

}  // namespace novra
