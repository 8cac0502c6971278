/*
 * Drives a search, a review of its results and a removal, with the phase deciding what may start:
 * while a removal is executing, neither a new search nor a second removal begins. A search gathers
 * artifacts on a pool and its end handler publishes them; a removal turns the marked ones into
 * candidates, and its end handler takes the trashed ones off the list. Marks are standardised
 * paths kept apart from the artifacts, so they are matched through a parallel path list that is
 * rebuilt with every change of the list. A history store has to be configured before a removal can
 * run.
 */
#include "app/features/projects/model/projects_view_model.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "app/core/home/real_home.h"
#include "app/core/language/localized.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/tasks/trash_candidate.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/unreadable_folders_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

constexpr const char* kArtifactReason = "Build artifact in the selected project";
constexpr const char* kItemsLeftListed =
    "Some artifacts were not moved to the Trash and stay listed; the history says why.";

}  // namespace

ProjectsViewModel::ProjectsViewModel(ScreenServices services, ProjectsSources sources, QObject* parent)
    : QObject(parent), services_(services), sources_(std::move(sources)) {
    // Each member is filled in on its own, so a caller can replace the search alone or the move
    // alone.
    if (!sources_.find) {
        sources_.find = [](const std::string& root, ScanControl control) {
            return ProjectArtifactFinder::find(root, kSearchDepth, realHomeDirectoryPath(),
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
    if (!sources_.readingPool) sources_.readingPool = &DetachedWorkPool::shared();
    connect(&removalProgress_, &RunProgressSampler::changed, this, &ProjectsViewModel::changed);
}

ProjectsViewModel::~ProjectsViewModel() {
    // This only asks the search to stop and does not wait for it. The worker may outlive the model
    // because its closure owns copies of the find function and the roots and holds no pointer to
    // the model.
    if (scanTask_) scanTask_->request_stop();
}

// Replaces the list together with what is derived from it, so that paths_[i] always belongs to
// artifacts_[i]. With two overlapping roots that both return one folder, paths_ has 2 entries and
// distinctPaths_ is 1.
void ProjectsViewModel::setArtifacts(std::vector<ProjectArtifact> artifacts) {
    if (artifacts == artifacts_) return;
    artifacts_ = std::move(artifacts);
    paths_.clear();
    paths_.reserve(artifacts_.size());
    for (const ProjectArtifact& artifact : artifacts_) paths_.push_back(standardPath(artifact));
    distinctPaths_ = allPaths().size();
    emit changed();
}

void ProjectsViewModel::configure(std::shared_ptr<const HistoryContainer> container) {
    // A null container leaves the store unset, so a later call can still supply it.
    if (store_ || !container) return;
    store_ = std::make_shared<ActivityStore>(std::move(container));
    emit changed();
}

void ProjectsViewModel::scan(std::vector<std::string> roots) {
    // A removal acts on the listed artifacts and reports on them when it ends: one thing at a time.
    if (roots.empty() || phase_ == Phase::executing) return;
    if (scanTask_) scanTask_->request_stop();
    services_.playSound(SystemSound::started);
    assignIfChanged(*this, phase_, Phase::scanning);
    setArtifacts({});
    // Marks from the previous list go before the new search starts, so none carries over to its
    // results.
    assignIfChanged(*this, selection_, std::unordered_set<std::string>());
    assignIfChanged(*this, errorMessage_, std::optional<QString>());
    assignIfChanged(*this, unreadableFolders_, std::vector<std::string>());
    assignIfChanged(*this, lastMove_, std::optional<MoveOutcome>());

    // A requested stop cannot be withdrawn, so every search needs a new stop source. The number
    // identifies this search when its result arrives.
    scanTask_.emplace();
    const std::uint64_t scan = ++scanID_;
    runCancellableDetached(
        TaskPriority::userInitiated, scanTask_->get_token(), this,
        [find = sources_.find, roots = std::move(roots)](std::stop_token stop) {
            ProjectArtifactSearch gathered;
            for (const std::string& root : roots) {
                // A stopped search hands back what it has, unsorted: its caller drops it.
                if (stop.stop_requested()) return gathered;
                ScanResult<ProjectArtifactSearch> found = find(root, ScanControl(stop));
                std::move(found.value.artifacts.begin(), found.value.artifacts.end(),
                          std::back_inserter(gathered.artifacts));
                std::move(found.value.unreadableFolders.begin(), found.value.unreadableFolders.end(),
                          std::back_inserter(gathered.unreadableFolders));
            }
            // Sorting has to wait for the last root, since each root arrives with its own order:
            // sizes 9, 2 from one and 5 from the next become 9, 5, 2.
            gathered.artifacts = sortedBySize(std::move(gathered.artifacts));
            return gathered;
        },
        [this, scan](ProjectArtifactSearch found) { scanEnded(scan, std::move(found)); },
        *sources_.readingPool);
}

void ProjectsViewModel::scanEnded(std::uint64_t scan, ProjectArtifactSearch found) {
    // A result can arrive after its search was replaced or stopped. It is dropped here, before it
    // can overwrite the list or the phase of a newer search.
    if (scan != scanID_ || !scanTask_ || scanTask_->stop_requested()) return;
    setArtifacts(std::move(found.artifacts));
    assignIfChanged(*this, unreadableFolders_, std::move(found.unreadableFolders));
    assignIfChanged(*this, phase_, Phase::review);
    services_.playSound(SystemSound::finished);
    // What is heard is what the page shows: its title, then the folders the search could not read.
    const std::optional<QString> unreadable = unreadableFoldersNotice(unreadableFolders_);
    // The incomplete title needs both an empty list and unreadable folders. With some artifacts
    // found, the text still opens with "Scan complete" and the notice follows.
    QString text = localizedText(artifacts_.empty() && unreadable ? kScanIncompleteTitle : "Scan complete");
    // A title that already ends in punctuation gets only a space, otherwise a full stop is put in
    // between.
    if (unreadable)
        text += (text.back().isPunct() ? QStringLiteral(" ") : QStringLiteral(". ")) + *unreadable;
    emit announcement(text);
}

void ProjectsViewModel::moveSelectedToTrash() {
    // Comes before the early returns, so the confirmation closes even when the removal is refused.
    setShowConfirmation(false);
    if (phase_ == Phase::executing) return;
    if (std::optional<QString> refusal = removal_.refusalWithoutHistory(store_)) {
        assignIfChanged(*this, errorMessage_, std::move(refusal));
        return;
    }
    const std::vector<ProjectArtifact> selected = selectedArtifacts();
    if (selected.empty()) return;

    // Set before the run is started, so that a search requested from here on is turned away and
    // the list stays the one the candidates came from.
    assignIfChanged(*this, phase_, Phase::executing);
    assignIfChanged(*this, lastMove_, std::optional<MoveOutcome>());
    std::vector<Candidate> candidates;
    candidates.reserve(selected.size());
    for (const ProjectArtifact& artifact : selected) candidates.push_back(trashCandidate(artifact));
    removal_.moveSelection(this, store_, std::move(candidates), sources_.moveToTrash,
                           removalProgress_.start(),
                           [this](std::optional<SelectionRunResults> run) { removalEnded(std::move(run)); });
}

void ProjectsViewModel::removalEnded(std::optional<SelectionRunResults> started) {
    // Sampling was started for the run whether or not it reached an item, so it is ended before
    // the two cases part.
    removalProgress_.finish();
    if (!started) {
        // Nothing was touched: the review stays as it was, marks included, with the reason.
        assignIfChanged(*this, phase_, Phase::review);
        removal_.tellNotStarted(*this, errorMessage_);
        return;
    }
    SelectionRunResults& run = *started;
    std::unordered_set<std::string> trashed;
    bool leftListed = false;
    // Sorts the outcomes three ways: a trashed item leaves the list, a missing one stays listed
    // without causing a message, and any other outcome stays listed and causes one.
    for (const OperationResult& result : run.results) {
        if (result.outcome.kind == OperationOutcome::Kind::trashed)
            trashed.insert(result.candidate.path);
        else if (result.outcome.kind != OperationOutcome::Kind::skippedMissing)
            leftListed = true;
    }
    std::vector<ProjectArtifact> remaining;
    remaining.reserve(artifacts_.size());
    for (const ProjectArtifact& artifact : artifacts_) {
        // Compared by the raw url, because that is what trashCandidate passes as the path; the
        // standardised form serves only the marks.
        if (!trashed.contains(artifact.url)) remaining.push_back(artifact);
    }
    setArtifacts(std::move(remaining));
    // A message about the run as a whole takes precedence over the general one about items left,
    // and with neither the old message is cleared.
    std::optional<QString> stopped = removal_.ended(run.results, run.historyFailed);
    if (stopped)
        assignIfChanged(*this, errorMessage_, std::move(stopped));
    else if (leftListed)
        assignIfChanged(*this, errorMessage_, localizedText(kItemsLeftListed));
    else
        assignIfChanged(*this, errorMessage_, std::nullopt);
    // The summary is taken before the results are moved away. These three fields are written
    // directly and share one signal, so its listeners see the done phase together with the
    // outcome.
    lastMove_ = moveOutcomeOf(run.results);
    results_ = std::move(run.results);
    phase_ = Phase::done;
    emit changed();
    emit announcement(moveEndAnnouncement(*lastMove_));
}

std::optional<QString> ProjectsViewModel::movedText() const {
    return lastMove_ ? std::optional(moveOutcomeText(*lastMove_)) : std::nullopt;
}

void ProjectsViewModel::setSelected(const std::string& path, bool selected) {
    // Marks are stored standardised, so the argument must be converted before it is looked up or
    // the same artifact could be marked under two spellings.
    const std::string standard = fs::standardizePath(path);
    if (selection_.contains(standard) == selected) return;
    if (selected)
        selection_.insert(standard);
    else
        selection_.erase(standard);
    emit changed();
}

void ProjectsViewModel::setSelection(std::unordered_set<std::string> selection) {
    // The paths are stored as given, so they must already be standardised; others match no listed
    // artifact.
    assignIfChanged(*this, selection_, std::move(selection));
}

void ProjectsViewModel::toggleSelectAll() {
    assignIfChanged(*this, selection_,
                    isEverythingSelected() ? std::unordered_set<std::string>() : allPaths());
}

bool ProjectsViewModel::isEverythingSelected() const {
    // The size check rules out marks for unlisted paths, and the count check rules out unmarked
    // entries. For paths A, A, B there are 2 distinct ones: marks A, B give size 2 and count 3, so
    // true; marks A, X give size 2 but count 2, so false. An empty list is never fully selected.
    return !paths_.empty() && selection_.size() == distinctPaths_ &&
           selectedCount() == static_cast<std::int64_t>(paths_.size());
}

void ProjectsViewModel::setShowConfirmation(bool shown) { assignIfChanged(*this, showConfirmation_, shown); }

std::vector<ProjectArtifact> ProjectsViewModel::selectedArtifacts() const {
    std::vector<ProjectArtifact> selected;
    for (std::size_t i = 0; i < artifacts_.size(); ++i) {
        if (selection_.contains(paths_[i])) selected.push_back(artifacts_[i]);
    }
    return selected;
}

std::int64_t ProjectsViewModel::selectedBytes() const {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < artifacts_.size(); ++i) {
        if (selection_.contains(paths_[i])) total += artifacts_[i].sizeInBytes.value_or(0);
    }
    return total;
}

std::int64_t ProjectsViewModel::selectedCount() const {
    std::int64_t count = 0;
    for (const std::string& path : paths_) count += selection_.contains(path) ? 1 : 0;
    return count;
}

std::unordered_set<std::string> ProjectsViewModel::allPaths() const {
    return std::unordered_set<std::string>(paths_.begin(), paths_.end());
}

std::int64_t ProjectsViewModel::totalBytes() const {
    std::int64_t total = 0;
    for (const ProjectArtifact& artifact : artifacts_) total += artifact.sizeInBytes.value_or(0);
    return total;
}

std::string ProjectsViewModel::standardPath(const ProjectArtifact& artifact) {
    return fs::standardizePath(artifact.url);
}

std::vector<ProjectArtifact> ProjectsViewModel::sortedBySize(std::vector<ProjectArtifact> gathered) {
    // The sort is stable and treats an unknown size as 0, so sizes 5, unknown, 9, 0 become 9, 5,
    // unknown, 0.
    std::stable_sort(gathered.begin(), gathered.end(),
                     [](const ProjectArtifact& a, const ProjectArtifact& b) {
                         return a.sizeInBytes.value_or(0) > b.sizeInBytes.value_or(0);
                     });
    return gathered;
}

Candidate ProjectsViewModel::trashCandidate(const ProjectArtifact& artifact) {
    // The identity recorded by the search travels with the path, and the reason is localized when
    // the candidate is built.
    return trashCandidateFor(ReviewedEntry{.path = artifact.url,
                                           .sizeInBytes = artifact.sizeInBytes,
                                           .identity = artifact.identity,
                                           .category = CleanCategoryID{"projects"},
                                           .reason = localized(kArtifactReason),
                                           .risk = RiskLevel::moderate,
                                           .isRebuildable = true});
}

}  // namespace novra
