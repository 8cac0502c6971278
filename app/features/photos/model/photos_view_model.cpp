/*
 * Drives the Photos screen as a state machine on the main thread: analyze() sends a worker to read
 * the library, analysisEnded() turns its result into groups, a preselection and a filter, and
 * deleteSelected() hands the guarded choice to a removal run that finishes in deletionEnded().
 * Workers get copies and shared counters instead of the model, and their results come back through
 * callbacks that alone touch the fields. An analysis counts as current while its number equals
 * analysisID_ and task_ is set. prepare() has to run with a history container before a deletion
 * can start. Fields are written through assignIfChanged or setters that skip equal values.
 */
#include "app/features/photos/model/photos_view_model.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/home/real_home.h"
#include "app/features/photos/model/photo_selection.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"
#include "platform/photos/folder_photo_library.h"

namespace novra {

namespace {

// The placeholder takes the text of the first failure; further failures are not listed.
constexpr const char* kSomePhotosStayed = "Some photos were not deleted: %@";

Date currentDate() { return std::chrono::system_clock::now(); }

// The desktop's Pictures folder of the real home, as the user's folder settings name it.
std::string defaultLibraryRoot() {
    // Only an absolute value is passed on. An unset, empty or relative one becomes an empty
    // string, so a relative path is not resolved against the working directory.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return FolderPhotoLibrary::defaultRootFolder(
        realHomeDirectoryPath(), config && *config == '/' ? std::string(config) : std::string());
}

}  // namespace

// The failed count is what remains of the failures after refused and already missing photos are
// taken out. With 5 failures, of which 1 was refused and 1 was missing, failed is 5 - 1 - 1 = 3.
// The clamp at 0 keeps the count from going negative should the results name more such photos than
// the failures do.
MoveOutcome photoMoveOutcome(const PhotoRemovalReport& report) {
    const MoveOutcome handled = moveOutcomeOf(report.results);
    std::int64_t gone = 0;
    for (const OperationResult& result : report.results)
        gone += result.outcome.kind == OperationOutcome::Kind::skippedMissing ? 1 : 0;
    // Every photo that stayed is among the failures: the remover's refusals and failures, those already
    // gone, and those the library or the kept photo's check held back before the remover saw them.
    const auto stayed = static_cast<std::int64_t>(report.failures.size());
    return MoveOutcome{.moved = static_cast<std::int64_t>(report.trashedIDs.size()),
                       .freedBytes = report.freedBytes,
                       .refused = handled.refused,
                       .failed = std::max<std::int64_t>(0, stayed - handled.refused - gone)};
}

// Empty sources fall back at different times: the folder is settled here once, while the pool and
// the analysis function are chosen at each analyze(). The timer is only set up here; analyze()
// starts it.
PhotosViewModel::PhotosViewModel(ScreenServices services, PhotosSources sources, QObject* parent)
    : QObject(parent),
      services_(services),
      root_(sources.libraryRoot.empty() ? defaultLibraryRoot() : std::move(sources.libraryRoot)),
      askAccess_(std::move(sources.askAccess)),
      readingPool_(sources.readingPool),
      analyzeLibrary_(std::move(sources.analyzeLibrary)) {
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, &PhotosViewModel::sampleProgress);
}

PhotosViewModel::~PhotosViewModel() {
    // This is a request and does not wait for the worker, which holds its own copy of the folder
    // and a share of the counters and so needs nothing from the dying model.
    if (task_) task_->request_stop();
}

// The slash after the home path keeps siblings out: with home /home/u, the folder /home/u/Bilder
// becomes ~/Bilder, while /home/user2 stays whole. A home of "/" is not shortened, since every
// absolute path lies below it.
QString PhotosViewModel::libraryFolderText() const {
    const std::string home = realHomeDirectoryPath();
    if (home != "/" && root_ == home) return QStringLiteral("~");
    if (home != "/" && root_.starts_with(home + "/"))
        return QStringLiteral("~/") + QString::fromStdString(root_.substr(home.size() + 1));
    return QString::fromStdString(root_);
}

// The field is written before the signals, so a slot that asks for phase() already sees the new
// one. phaseChanged goes out before the general changed.
void PhotosViewModel::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged(phase);
    emit changed();
}

// Access ------------------------------------------------------------------------------------------------

void PhotosViewModel::prepare(std::shared_ptr<const HistoryContainer> container) {
    // The store is made once and kept; a later container is ignored. With a null container it
    // stays empty, and deleteSelected() then refuses.
    if (!store_ && container) store_ = std::make_shared<ActivityStore>(std::move(container));
    const PhotoLibraryAccess::Status status = PhotoLibraryAccess(services_.preferences).currentStatus();
    assignIfChanged(*this, libraryAccess_, status);
    // Only an idle screen turns to the notice, so a review or a running deletion is not replaced
    // when the screen appears again.
    if (phase_ == Phase::idle && status == PhotoLibraryAccess::Status::denied) setPhase(Phase::denied);
}

void PhotosViewModel::askAccessAgain() {
    // Without a question to ask, or when the user declines again, nothing is written and the
    // stored answer and the phase stay as they were.
    if (!askAccess_ || !askAccess_()) return;
    services_.preferences.set(PhotoLibraryAccess::kPreferenceKey,
                              std::string(rawValue(PhotoLibraryAccess::Status::authorized)));
    assignIfChanged(*this, libraryAccess_, PhotoLibraryAccess::Status::authorized);
    if (phase_ == Phase::denied) setPhase(Phase::idle);
}

// The analysis --------------------------------------------------------------------------------------------

void PhotosViewModel::analyze() {
    // A deletion's end opens the review, which must not land under a new analysis.
    if (phase_ == Phase::analyzing || phase_ == Phase::deleting) return;
    PhotoLibraryAccess access(services_.preferences);
    PhotoLibraryAccess::Status status = access.currentStatus();
    // The question is put only while no answer is stored; a stored refusal goes straight to the
    // denied phase below. askAccessAgain() is the way to ask once more.
    if (status == PhotoLibraryAccess::Status::notDetermined && askAccess_)
        status = access.requestAuthorization(askAccess_);
    assignIfChanged(*this, libraryAccess_, status);
    if (!PhotoLibraryAccess::allowsReading(status)) {
        setPhase(Phase::denied);
        return;
    }

    if (task_) task_->request_stop();
    std::stop_source stop;
    // Copies of a stop_source share one stop state, so a request through task_ reaches the token
    // given to the worker.
    task_ = stop;
    // The callback carries this number. If analysis 1 is cancelled and analysis 2 started, the
    // late result of 1 no longer matches and is dropped.
    const std::uint64_t analysis = ++analysisID_;
    // Each run counts into its own object, so a stopped worker that is still winding down cannot
    // add to the new run's progress.
    scanProgress_ = std::make_shared<ScanProgress>();
    setPhase(Phase::analyzing);
    assignIfChanged(*this, progress_, std::optional<PhotoAnalysisProgress>());
    assignIfChanged(*this, lastError_, std::optional<QString>());
    assignIfChanged(*this, lastMove_, std::optional<MoveOutcome>());
    progressTimer_.start();

    // The worker uses this store through a plain pointer, so the store must outlive the run. The
    // lambda captures no model pointer, which lets it run on after the model is gone.
    PreferenceStore* preferences = &services_.preferences;
    runCancellableDetached(
        TaskPriority::userInitiated, stop.get_token(), this,
        [preferences, root = root_, progress = scanProgress_,
         analyzeLibrary = analyzeLibrary_](std::stop_token token) {
            if (analyzeLibrary) return analyzeLibrary(ScanControl(std::move(token), progress.get()));
            // No file mover is given here, unlike in deleteSelected(), where the library is built
            // around the one it receives.
            const FolderPhotoLibrary library(*preferences, root, nullptr);
            PhotoLibraryAnalyzer analyzer(library, 512.0, 256, 48);
            return analyzer.analyze(ScanControl(std::move(token), progress.get()));
        },
        [this, analysis](ScanResult<PhotoAnalysisResult> result) {
            analysisEnded(analysis, std::move(result));
        },
        readingPool_ ? *readingPool_ : DetachedWorkPool::shared());
}

void PhotosViewModel::sampleProgress() {
    if (!scanProgress_) return;
    const ScanProgressSnapshot snapshot = scanProgress_->snapshot();
    // Until the worker has counted something, progress stays unset instead of showing 0 of 0.
    if (snapshot.totalItems == 0 && snapshot.items == 0) return;
    assignIfChanged(
        *this, progress_,
        std::optional<PhotoAnalysisProgress>(PhotoAnalysisProgress{
            static_cast<std::int64_t>(snapshot.items), static_cast<std::int64_t>(snapshot.totalItems)}));
}

void PhotosViewModel::analysisEnded(std::uint64_t analysis, ScanResult<PhotoAnalysisResult> result) {
    // Both tests are needed. cancel() empties task_ but leaves the number alone, so the empty task
    // tells of a cancel; once a new analysis has filled task_ again, only the number tells the old
    // result apart.
    if (analysis != analysisID_ || !task_) return;  // replaced or cancelled: dropped whole
    progressTimer_.stop();
    // One last reading after the timer has stopped, as the previous one may be a whole interval
    // old.
    sampleProgress();
    if (result.stopped) {
        // A stopped analysis knows nothing about the library as a whole.
        setPhase(Phase::idle);
        return;
    }
    // The groups go in first because the preselection and the filter below are worked out from
    // groups_.
    assignIfChanged(*this, groups_, std::move(result.value.groups));
    assignIfChanged(*this, analyzedCount_, result.value.analyzedCount);
    assignIfChanged(*this, selection_, preselectedPhotoIDs(groups_));
    // Opens the first kind, in the order of kAllPhotoGroupKinds, that has photos. When none has,
    // the loop ends without a write and the user's filter stays. The novra:: prefix is needed
    // because the member photoCount hides the free function.
    for (PhotoGroupKind kind : kAllPhotoGroupKinds) {
        if (novra::photoCount(groups_, kind) > 0) {
            assignIfChanged(*this, filter_, kind);
            break;
        }
    }
    // The phase changes after the fields, so a slot on phaseChanged finds groups, selection and
    // filter of the same analysis.
    setPhase(Phase::review);
    services_.widgets.upsertCategory(photosFact(groups_, currentDate()));
}

void PhotosViewModel::cancel() {
    if (task_) task_->request_stop();
    // Emptying task_ is what makes analysisEnded() drop a result that still arrives.
    task_.reset();
    progressTimer_.stop();
    // Analyzing, review and denied all go to idle. Deleting is left alone, because deletionEnded()
    // will open the review.
    if (phase_ != Phase::idle && phase_ != Phase::deleting) setPhase(Phase::idle);
}

// Selection ------------------------------------------------------------------------------------------------

void PhotosViewModel::toggleSelection(const std::string& id) {
    // Works on a copy so that assignIfChanged can compare it with the old set. erase returns how
    // many entries it removed, so 0 means the photo was not selected and is added.
    PhotoIDSet selection = selection_;
    if (!selection.erase(id)) selection.insert(id);
    assignIfChanged(*this, selection_, std::move(selection));
}

void PhotosViewModel::setSelection(PhotoIDSet selection) {
    assignIfChanged(*this, selection_, std::move(selection));
}

void PhotosViewModel::setFilter(PhotoGroupKind filter) { assignIfChanged(*this, filter_, filter); }

void PhotosViewModel::setShowConfirmation(bool shown) {
    if (showConfirmation_ == shown) return;
    showConfirmation_ = shown;
    emit showConfirmationChanged(shown);
    emit changed();
}

// Uses the selectable set, which leaves out keepers and offers nothing for a duplicates group
// without one; toggleVisibleSelection() uses the wider visible set. Photos selected under other
// filters stay unless they also belong to this set.
void PhotosViewModel::setAllVisibleSelected(bool selected) {
    const PhotoIDSet ids = selectablePhotoIDs(groups_, filter_);
    if (ids.empty()) return;
    PhotoIDSet selection = selection_;
    for (const std::string& id : ids) {
        if (selected)
            selection.insert(id);
        else
            selection.erase(id);
    }
    assignIfChanged(*this, selection_, std::move(selection));
}

void PhotosViewModel::toggleVisibleSelection() {
    const PhotoIDSet ids = visiblePhotoIDs(groups_, filter_);
    if (ids.empty()) return;
    // A partly selected set is completed first: with a, b and c visible and only a selected, one
    // call adds b and c, and the next removes all three.
    const bool deselect = visibleSetSelected();
    PhotoIDSet selection = selection_;
    for (const std::string& id : ids) {
        if (deselect)
            selection.erase(id);
        else
            selection.insert(id);
    }
    assignIfChanged(*this, selection_, std::move(selection));
}

bool PhotosViewModel::allVisibleSelected() const {
    const PhotoIDSet ids = selectablePhotoIDs(groups_, filter_);
    // An empty set would pass the loop below and count as selected, so it is answered here.
    if (ids.empty()) return false;
    for (const std::string& id : ids)
        if (!selection_.contains(id)) return false;
    return true;
}

bool PhotosViewModel::visibleSetSelected() const {
    const PhotoIDSet ids = visiblePhotoIDs(groups_, filter_);
    if (ids.empty()) return false;
    for (const std::string& id : ids)
        if (!selection_.contains(id)) return false;
    return true;
}

std::int64_t PhotosViewModel::photoCount(PhotoGroupKind kind) const {
    return novra::photoCount(groups_, kind);
}

std::vector<PhotoSample> PhotosViewModel::selectedPhotos() const {
    // The keeper guard is applied in here too, so the list can be shorter than the selection;
    // identifiers that belong to no group are left out.
    return photosToDelete(selection_, groups_);
}

// The pointers lead into groups_ and hold only until an analysis or a deletion replaces it, so
// callers must not keep them.
std::vector<const PhotoGroup*> PhotosViewModel::visibleGroups() const {
    std::vector<const PhotoGroup*> visible;
    for (const PhotoGroup& group : groups_)
        if (group.kind == filter_) visible.push_back(&group);
    return visible;
}

// Deletion
// ---------------------------------------------------------------------------------------------------

void PhotosViewModel::deleteSelected() {
    // Writes the guarded set back, so the screen shows what will really go: with d1, d2 and d3
    // selected and d1 the keeper, the selection becomes d2 and d3. A run without a kept photo
    // clears the notice of an earlier one.
    const PhotoKeeperSelection guarded = selectPhotoKeepers(selection_, groups_);
    if (!guarded.keptIDs.empty()) {
        assignIfChanged(*this, selection_, guarded.selection);
        assignIfChanged(*this, notice_, std::optional<QString>(localizedText(kKeeperNotice)));
    } else {
        assignIfChanged(*this, notice_, std::optional<QString>());
    }
    const std::vector<PhotoSample> photos = selectedPhotos();
    if (photos.empty()) return;
    // Checked before the phase changes, so a refusal leaves the review open with its selection.
    if (std::optional<QString> refusal = removal_.refusalWithoutHistory(store_)) {
        assignIfChanged(*this, lastError_, std::move(refusal));
        return;
    }

    setPhase(Phase::deleting);
    assignIfChanged(*this, lastError_, std::optional<QString>());
    assignIfChanged(*this, lastMove_, std::optional<MoveOutcome>());
    std::vector<PhotoRemovalBatch> batches = photoRemovalBatches(photos, groups_);

    PreferenceStore* preferences = &services_.preferences;
    removal_.start<std::optional<PhotoRemovalReport>>(
        this, store_,
        [batches = std::move(batches), preferences, root = root_](std::shared_ptr<SessionDeletionLog> log,
                                                                  std::stop_token stop) {
            // The library is made inside the run, around the mover that the removal code supplies,
            // so its file moves go through that code.
            const PhotoLibraryMaker makeLibrary = [preferences, root](PhotoFileMover mover) {
                return std::unique_ptr<PhotoLibrary>(
                    std::make_unique<FolderPhotoLibrary>(*preferences, root, std::move(mover)));
            };
            return std::optional(
                removePhotosThroughRemover(batches, makeLibrary, log, std::move(stop), *preferences));
        },
        [this](std::optional<PhotoRemovalReport> report) {
            if (report) {
                deletionEnded(std::move(*report));
                return;
            }
            // The run threw before its first photo: nothing was touched, the review stays as it was.
            removal_.tellNotStarted(*this, lastError_);
            setPhase(Phase::review);
        });
}

void PhotosViewModel::deletionEnded(PhotoRemovalReport report) {
    // Only photos that reached the Trash leave the groups and the selection. Those that stayed
    // remain selected and can be tried again.
    const PhotoIDSet removed(report.trashedIDs.begin(), report.trashedIDs.end());
    if (!removed.empty()) {
        assignIfChanged(*this, groups_, PhotoGroup::pruneRemoved(groups_, removed));
        PhotoIDSet selection = selection_;
        for (const std::string& id : removed) selection.erase(id);
        assignIfChanged(*this, selection_, std::move(selection));
        // One time serves both widget entries. The category fact is built after the pruning, so it
        // describes the groups that are left.
        const Date date = currentDate();
        services_.widgets.recordLastCleanup(report.freedBytes, WidgetFacts::Category::photos, date);
        services_.widgets.upsertCategory(photosFact(groups_, date));
    }

    // A history failure outranks the failures of single photos. Without either, the empty value
    // clears the old error.
    std::optional<QString> error;
    if (report.historyFailed)
        error = RemovalFlow::historyStoppedText();
    else if (!report.failures.empty())
        error = localizedFilled(kSomePhotosStayed, QString::fromStdString(report.failures.front().second));
    assignIfChanged(*this, lastError_, std::move(error));

    bool failed = report.historyFailed;
    bool refused = false;
    for (const OperationResult& result : report.results) {
        failed = failed || result.outcome.kind == OperationOutcome::Kind::failed;
        refused = refused || result.outcome.kind == OperationOutcome::Kind::refusedProtected;
    }
    // Photos the library would not hand over (no permission) count as failed.
    if (report.results.empty() && !report.failures.empty()) failed = true;
    // Photos left with a group whose kept photo changed were held back, as a refused photo is.
    refused = refused || report.keeperChanged > 0;
    // Failure wins over refusal: one failed and one refused photo give the failure sound, and
    // success sounds only when neither flag is set.
    services_.playSound(failed    ? SystemSound::failed
                        : refused ? SystemSound::partlyRefused
                                  : SystemSound::succeeded);
    // Must come before the announcement, which reads *lastMove_.
    assignIfChanged(*this, lastMove_, std::optional(photoMoveOutcome(report)));
    emit announcement(moveEndAnnouncement(*lastMove_));
    setPhase(Phase::review);
}

std::optional<QString> PhotosViewModel::movedText() const {
    return lastMove_ ? std::optional(moveOutcomeText(*lastMove_)) : std::nullopt;
}

}  // namespace novra
