/*
 * Scans a Homebrew folder and its download cache for reclaimable items, keeps the user's selection
 * and moves it to the Trash. A scan resets the previous state, runs the reading on a pool and
 * hands the result back to applyScanResult(), which fills the fields and picks the next phase. The
 * removal works on a copy of the selected candidates and returns its results in one piece. Changes
 * are announced through changed(), and equal writes are left silent. A history store must have
 * been set through configure() before execute() will remove anything.
 */
#include "app/features/maintenance/homebrew/model/homebrew_view_model.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/access/roots/granted_root_store.h"
#include "app/core/home/real_home.h"
#include "app/core/language/localized.h"
#include "app/core/removal/removal_run.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/features/maintenance/model/candidate_selection.h"
#include "app/finders/homebrew/homebrew_inspector.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"
#include "platform/env/user_folders.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

constexpr const char* kCacheReason = "Homebrew download that will be fetched again if needed.";

struct SectionKind {
    CleanCategoryID category;
    const char* title;
};

// The order of this table is the order of the sections on screen. buildSections() shows only
// categories named here: a candidate of another category would still be in the list and could be
// selected, yet would appear in no section.
const SectionKind kSections[] = {
    {CleanCategoryID::homebrewCache(), "Downloads in cache"},
    {CleanCategoryID::homebrewOldVersions(), "Superseded versions"},
    {CleanCategoryID::homebrewCaskVersions(), "Old app versions"},
    {CleanCategoryID::homebrewUnused(), "Installed as dependency, now unused"},
};

// The error_code overload makes a missing or unreadable path count as "not a folder" instead of
// throwing on the scan's thread.
bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Any other outcome leaves its item out of freedBytes(), so a run that trashes one item and fails
// on another reports only the first.
bool freesSpace(const OperationResult& result) {
    return result.outcome.kind == OperationOutcome::Kind::trashed ||
           result.outcome.kind == OperationOutcome::Kind::removedPermanently;
}

}  // namespace

std::string homebrewCacheFolder(const std::string& home) {
    const std::optional<std::string> cache = baseFolder(BaseFolder::cache, home);
    return cache ? fs::appendingPathComponent(*cache, "Homebrew") : std::string();
}

// Fills the empty members once, so beginScan() can use both without checking. The pool is
// borrowed, not owned.
HomebrewViewModel::HomebrewViewModel(ScreenServices services, HomebrewSources sources, QObject* parent)
    : QObject(parent), services_(services), sources_(std::move(sources)) {
    if (!sources_.readingPool) sources_.readingPool = &DetachedWorkPool::shared();
    if (!sources_.inspect) sources_.inspect = &HomebrewViewModel::inspect;
}

std::vector<Candidate> HomebrewViewModel::selectedCandidates() const {
    // The `novra::` is needed: inside the class the plain name finds this member and hides the
    // free function.
    return novra::selectedCandidates(candidates_, selection_);
}

std::int64_t HomebrewViewModel::selectedBytes() const {
    return novra::selectedBytes(candidates_, selection_);
}

std::int64_t HomebrewViewModel::freedBytes() const {
    std::int64_t total = 0;
    for (const OperationResult& result : results_) {
        if (freesSpace(result)) total += result.candidate.sizeInBytes.value_or(0);
    }
    return total;
}

std::set<Uuid> HomebrewViewModel::selectableIDs() const { return novra::selectableIDs(candidates_); }

// Goes through all candidates once per section, which keeps the scan order within each. The items
// are copies, so a later scan does not disturb sections already handed out.
std::vector<HomebrewViewModel::Section> HomebrewViewModel::buildSections() const {
    std::vector<Section> sections;
    for (const SectionKind& kind : kSections) {
        Section section{kind.category, localizedText(kind.title), {}};
        for (const Candidate& candidate : candidates_) {
            if (candidate.category == kind.category) section.items.push_back(candidate);
        }
        if (!section.items.empty()) sections.push_back(std::move(section));
    }
    return sections;
}

// A null container leaves the store empty, so a later call with a real one can still set it. The
// signal is sent by hand because the pointer is assigned directly.
void HomebrewViewModel::configure(std::shared_ptr<const HistoryContainer> container) {
    if (activityStore_ || !container) return;
    activityStore_ = std::make_shared<ActivityStore>(std::move(container));
    emit changed();
}

ScanResult<std::vector<Candidate>> HomebrewViewModel::inspect(const std::string& prefix,
                                                              const std::string& cacheFolder,
                                                              std::stop_token stop) {
    const HomebrewInspector inspector(prefix);
    // Without a Cellar the folder is not treated as a Homebrew prefix, and the result is empty and
    // not stopped. The check comes before the cache is read, so downloads alone are never offered.
    if (!isDirectory(fs::appendingPathComponent(prefix, "Cellar"))) return {};
    ScanResult<std::vector<Candidate>> found = inspector.downloadCache(
        cacheFolder, CleanCategoryID::homebrewCache(), localized(kCacheReason), RiskLevel::low, stop);
    // The three readings share one signature, so they are called through member pointers, in the
    // order their items join the list.
    for (auto more : {&HomebrewInspector::oldFormulaVersions, &HomebrewInspector::caskCandidates,
                      &HomebrewInspector::orphanedDependencies}) {
        ScanResult<std::vector<Candidate>> items = (inspector.*more)(stop);
        // One stopped reading marks the whole result as partial. The loop does not break off: the
        // remaining readings get the same token, and whatever they return is still added.
        found.stopped = found.stopped || items.stopped;
        found.value.insert(found.value.end(), std::make_move_iterator(items.value.begin()),
                           std::make_move_iterator(items.value.end()));
    }
    return found;
}

void HomebrewViewModel::startScan(const GrantedRootStore& roots) {
    const GrantedRootStore::State state = roots.state(GrantedRoot::homebrew);
    // Checked on each start, so a caller that bypasses the button cannot read the folder without a
    // grant either.
    if (state != GrantedRootStore::State::notSandboxed && state != GrantedRootStore::State::granted) return;
    // The cache folder is looked for on the scan's thread.
    beginScan(roots.url(GrantedRoot::homebrew),
              [home = realHomeDirectoryPath()] { return homebrewCacheFolder(home); });
}

void HomebrewViewModel::startScan(const std::string& prefix, const std::string& cacheFolder) {
    beginScan(prefix, [cacheFolder] { return cacheFolder; });
}

// `cacheFolder` is a function so that the lookup runs on the worker. The old list, selection and
// results are cleared before the work starts, so nothing from the last scan can be acted on while
// the new one runs.
void HomebrewViewModel::beginScan(const std::string& prefix, std::function<std::string()> cacheFolder) {
    if (phase_ == Phase::scanning) return;
    assignIfChanged(*this, phase_, Phase::scanning);
    assignIfChanged(*this, candidates_, std::vector<Candidate>());
    assignIfChanged(*this, scanStopped_, false);
    assignIfChanged(*this, selection_, std::set<Uuid>());
    if (!results_.empty()) {
        results_.clear();
        emit changed();
    }
    // Each scan gets a stop source of its own. If a scan is cancelled and another started, the
    // late result of the first still sees its own token stopped and is dropped, while the second
    // is unaffected.
    scanTask_.emplace();
    const std::stop_token stop = scanTask_->get_token();
    // The reading lambda holds copies and no `this`, so it does not touch the model from the
    // worker. Only the second lambda does, with the finished result.
    runCancellableDetached(
        TaskPriority::userInitiated, stop, this,
        [inspect = sources_.inspect, prefix, cacheFolder = std::move(cacheFolder)](std::stop_token token) {
            return inspect(prefix, cacheFolder(), token);
        },
        [this, stop](ScanResult<std::vector<Candidate>> found) {
            if (stop.stop_requested()) return;
            applyScanResult(std::move(found));
        },
        *sources_.readingPool);
}

// The phase is written last, so whoever reacts to it finds the list and selection in place. Five
// items give review, stopped or not; none from a whole scan gives done; none from a stopped scan
// gives idle.
void HomebrewViewModel::applyScanResult(ScanResult<std::vector<Candidate>> found) {
    std::set<Uuid> preselected;
    for (const Candidate& candidate : found.value) {
        if (isSafeWithoutReview(candidate)) preselected.insert(candidate.id);
    }
    // Must be asked before the next line moves the vector away.
    const bool any = !found.value.empty();
    assignIfChanged(*this, candidates_, std::move(found.value));
    assignIfChanged(*this, scanStopped_, found.stopped);
    assignIfChanged(*this, selection_, std::move(preselected));
    // A stopped scan that found nothing has nothing to say: it is not "nothing to reclaim".
    assignIfChanged(*this, phase_, any ? Phase::review : found.stopped ? Phase::idle : Phase::done);
}

void HomebrewViewModel::cancel() {
    if (scanTask_) {
        // The stop has to be requested before the source is dropped; the scan's own token shares
        // that state and keeps the request.
        scanTask_->request_stop();
        scanTask_.reset();
    }
    if (phase_ == Phase::scanning) assignIfChanged(*this, phase_, Phase::idle);
}

void HomebrewViewModel::execute() {
    // Closes the confirmation first, so it goes away on the early returns too.
    setShowConfirmation(false);
    const std::vector<Candidate> selected = selectedCandidates();
    if (selected.empty() || phase_ == Phase::executing) return;
    // On refusal the phase and selection stay as they are, and the user is still in the review
    // with the reason shown.
    if (std::optional<QString> refusal = removal_.refusalWithoutHistory(activityStore_)) {
        assignIfChanged(*this, errorMessage_, std::move(refusal));
        return;
    }
    assignIfChanged(*this, errorMessage_, std::optional<QString>());
    assignIfChanged(*this, phase_, Phase::executing);
    removal_.start<SelectionRunResults>(
        this, activityStore_,
        [selected](std::shared_ptr<SessionDeletionLog> log, std::stop_token stop) {
            return moveSelectionToTrash(selected, std::move(log), stop);
        },
        [this](SelectionRunResults run) {
            // Results and phase are assigned directly and announced together, so a listener that
            // sees done also sees the results.
            results_ = std::move(run.results);
            if (run.historyFailed) assignIfChanged(*this, errorMessage_, RemovalFlow::historyStoppedText());
            phase_ = Phase::done;
            emit changed();
        });
}

void HomebrewViewModel::setSelected(const Uuid& id, bool selected) {
    assignIfChanged(*this, selection_, withSelected(selection_, id, selected));
}

void HomebrewViewModel::setSelection(std::set<Uuid> selection) {
    assignIfChanged(*this, selection_, std::move(selection));
}

void HomebrewViewModel::toggleSelectAll() {
    // With two of five selectable items selected, the first call selects all five and the second
    // clears them.
    assignIfChanged(*this, selection_, toggledSelectAll(selection_, selectableIDs()));
}

void HomebrewViewModel::setShowConfirmation(bool shown) {
    if (shown && selectedCandidates().empty()) return;
    assignIfChanged(*this, showConfirmation_, shown);
}

}  // namespace novra
