/*
 * Takes the duplicate screen from a scan through the review to a move, with the phase deciding
 * which step may run. scan() searches on a background pool and scanEnded() stores the groups;
 * derive() then turns groups, strategies, picks, filter and inclusion into the plan and its
 * figures. executeMove() copies that plan into a removal run, and moveEnded() takes the trashed
 * files out of the groups and derives again. Results come back tagged with a counter, so one from
 * an abandoned run is ignored.
 */
#include "app/features/duplicates/model/duplicates_view_model.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "app/access/widget_data/widget_fact_builders.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/home/real_home.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/formatted_list.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localized.h"
#include "app/core/safety/path_policy.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

constexpr const char* kDuplicatesScanComplete = "Scan complete";
constexpr const char* kNoDuplicatesFound = "No duplicates found";

Date duplicatesNow() { return std::chrono::system_clock::now(); }

// The sentences as one text: a title without a closing mark gets a full stop.
QString sentences(const QStringList& parts) {
    QString text;
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        // The separator depends on how the text so far ends: "Scan complete" gets ". " before the
        // next part, while a part that already ends in a full stop gets a space.
        if (!text.isEmpty()) text += text.back().isPunct() ? QStringLiteral(" ") : QStringLiteral(". ");
        text += part;
    }
    return text;
}

// `folders` as one list phrase, each path isolated left to right so it reads the same in a sentence of
// either direction.
std::string folderList(const std::vector<std::string>& folders) {
    std::vector<std::string> paths;
    paths.reserve(folders.size());
    for (const std::string& folder : folders) paths.push_back("\u2066" + folder + "\u2069");
    return formattedList(paths, interfaceLanguage());
}

// The finder is built on the calling thread, with the home folder and path policy of this moment.
// The returned function shares ownership of it, so it lives as long as the search does.
DuplicateRootSearch finderSearch(const PreferenceStore& preferences) {
    auto finder = std::make_shared<DuplicateFinder>(DuplicateScanFilter{
        fs::standardizePath(realHomeDirectoryPath()), PathPolicy::forCurrentRun(preferences)});
    return [finder](const std::vector<std::string>& roots, ScanControl control) {
        return finder->findDuplicates(roots, control);
    };
}

// `found` with each file listed once, by its standardised path: the first group to list a file keeps it,
// and a group left with one file is dropped.
DuplicateFinder::Result eachFileOnce(DuplicateFinder::Result found) {
    // Counting the files first lets the set reserve its room once instead of rehashing as it
    // grows.
    std::size_t files = 0;
    for (const DuplicateGroup& group : found.groups) files += group.files.size();
    std::unordered_set<std::string> seen;
    seen.reserve(files);
    DuplicateFinder::Result merged;
    merged.skippedCloud = found.skippedCloud;
    merged.unreadable = std::move(found.unreadable);
    merged.protectedRoots = std::move(found.protectedRoots);
    merged.groups.reserve(found.groups.size());
    for (DuplicateGroup& group : found.groups) {
        // Nearly always every file is new and the group is taken as it is.
        std::erase_if(group.files, [&](const DuplicateFile& file) {
            // Asking about a file also records it. If the roots are /a and /a/b, /a/b/x can be
            // listed twice: the first listing stays, and a later group of x and y shrinks to y
            // alone.
            return !seen.insert(fs::standardizePath(file.url)).second;
        });
        if (group.files.size() >= 2) merged.groups.push_back(std::move(group));
    }
    return merged;
}

}  // namespace

// Shared between the search, which reports into it, and the timer, which samples it. The search
// holds its own reference, so dropping scanState_ on a cancel does not pull the progress away from
// a search still winding down.
struct DuplicatesViewModel::ScanState {
    ScanProgress progress;
};

DuplicatesViewModel::DuplicatesViewModel(ScreenServices services, DuplicatesSources sources, QObject* parent)
    : QObject(parent), services_(services), sources_(std::move(sources)) {
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, &DuplicatesViewModel::sampleProgress);
    connect(&moveProgress_, &RunProgressSampler::changed, this, &DuplicatesViewModel::changed);
    if (!sources_.moveCopies) {
        // The default mover captures a pointer to the preferences and not the view model, because
        // a move may outlive the screen. The preferences must therefore stay alive for as long as
        // a move can run.
        sources_.moveCopies = [preferences = &services_.preferences](
                                  const std::vector<DuplicateMoveEntry>& plan,
                                  std::shared_ptr<DeletionLogging> log, const std::string& reason,
                                  std::stop_token stop, const RunProgressCallback& progress) {
            return runDuplicateMove(plan, std::move(log), reason, *preferences, std::move(stop), progress);
        };
    }
}

DuplicatesViewModel::~DuplicatesViewModel() {
    // A scan is dropped with its screen; a move runs to its end and keeps its history.
    if (scanTask_) scanTask_->request_stop();
}

// The first container wins: a null one or a second call changes nothing, so the store that a move
// writes its history to is never swapped.
void DuplicatesViewModel::attach(std::shared_ptr<const HistoryContainer> container) {
    if (store_ || !container) return;
    store_ = std::make_shared<ActivityStore>(std::move(container));
    emit changed();
}

void DuplicatesViewModel::setPhase(Phase phase) {
    if (phase_ == phase) return;
    // The phase is stored before either signal, so a listener that asks for it gets the new one.
    phase_ = phase;
    emit phaseChanged(phase);
    emit changed();
}

// The scan
// ---------------------------------------------------------------------------------------------------

void DuplicatesViewModel::scan(std::vector<std::string> roots) {
    // A move in hand finishes first: its commit would otherwise land in the new scan's review.
    if (roots.empty() || phase_ == Phase::executing) return;
    // The former scan is asked to stop but not waited for. Should it still deliver a result, the
    // new scanID_ makes scanEnded drop it.
    if (scanTask_) scanTask_->request_stop();
    services_.playSound(SystemSound::started);
    setPhase(Phase::scanning);
    assignIfChanged(*this, progress_, DuplicateScanProgress{});

    // Strategies, picks and inclusion belong to groups of the former result. They are cleared
    // before setGroups({}) derives, which leaves an empty plan while the new scan runs.
    strategyByGroup_.clear();
    manualKeeper_.clear();
    includedGroups_.clear();
    listFilter_ = DuplicateContentFilter::all;
    assignIfChanged(*this, errorMessage_, std::optional<QString>());
    assignIfChanged(*this, skippedCloudFiles_, std::int64_t{0});
    assignIfChanged(*this, unreadableFolders_, std::vector<std::string>());
    assignIfChanged(*this, protectedFolders_, std::vector<std::string>());
    assignIfChanged(*this, movedByLastMove_, std::int64_t{0});
    assignIfChanged(*this, freedByLastMove_, std::int64_t{0});
    assignIfChanged(*this, changedSinceScan_, std::int64_t{0});
    assignIfChanged(*this, notMovedByRemover_, std::int64_t{0});
    setGroups({});
    // The roots are copied here because the work below takes the vector itself.
    scannedRoots_ = roots;

    std::stop_source stop;
    scanTask_ = stop;
    const std::uint64_t scanID = ++scanID_;
    auto state = std::make_shared<ScanState>();
    scanState_ = state;
    progressTimer_.start();

    DuplicateRootSearch search =
        sources_.makeSearch ? sources_.makeSearch() : finderSearch(services_.preferences);
    // The work captures the search, the roots and the shared state, but not the view model, so it
    // can finish after the screen is gone. Only the completion touches members.
    runCancellableDetached(
        TaskPriority::userInitiated, stop.get_token(), this,
        [search = std::move(search), roots = std::move(roots),
         state](std::stop_token token) -> std::optional<DuplicateFinder::Result> {
            ScanResult<DuplicateFinder::Result> found;
            try {
                found = search(roots, ScanControl(token, &state->progress));
            } catch (const std::exception&) {
                // No folder could be searched: nothing was compared, which the review must say.
                DuplicateFinder::Result unread;
                unread.unreadable = roots;
                std::sort(unread.unreadable.begin(), unread.unreadable.end());
                return unread;
            }
            // A stopped search gives no result rather than a partial one, which would show a group
            // with some of its copies missing. scanEnded ignores the empty value.
            if (found.stopped || token.stop_requested()) return std::nullopt;
            // One folder's search names each file once: only several folders can list one twice.
            if (roots.size() == 1) return std::move(found.value);
            return eachFileOnce(std::move(found.value));
        },
        [this, scanID](std::optional<DuplicateFinder::Result> merged) {
            scanEnded(scanID, std::move(merged));
        },
        sources_.readingPool ? *sources_.readingPool : DetachedWorkPool::shared());
}

void DuplicatesViewModel::sampleProgress() {
    // The timer ends itself on the first tick that finds no scan running.
    if (phase_ != Phase::scanning || !scanState_) {
        progressTimer_.stop();
        return;
    }
    const ScanProgressSnapshot snapshot = scanState_->progress.snapshot();
    DuplicateScanProgress sampled;
    // While comparing, progress is a share of bytes: 300 of 1,200 gives 0.25. A total of zero
    // gives 0 instead of a division by zero, and the clamp holds the share at 1 if more bytes are
    // counted than the total. Before that stage no total is used, and the number of items found is
    // shown.
    if (snapshot.stage == ScanStage::comparing || snapshot.stage == ScanStage::finished) {
        sampled.comparing = true;
        sampled.fraction =
            snapshot.totalBytes > 0
                ? std::clamp(static_cast<double>(snapshot.bytes) / static_cast<double>(snapshot.totalBytes),
                             0.0, 1.0)
                : 0.0;
    } else {
        sampled.filesFound = snapshot.items;
    }
    assignIfChanged(*this, progress_, sampled);
}

// The scan's number stays as it is. A late result is refused because the phase is no longer
// scanning or, if another scan has begun by then, because that scan raised the number.
void DuplicatesViewModel::cancelScan() {
    if (scanTask_) scanTask_->request_stop();
    scanTask_.reset();
    scanState_.reset();
    progressTimer_.stop();
    setPhase(Phase::idle);
}

void DuplicatesViewModel::scanEnded(std::uint64_t scan, std::optional<DuplicateFinder::Result> merged) {
    // Three results are dropped: one of an older scan, one that arrives after a cancel, and the
    // empty one of a stopped search.
    if (scan != scanID_ || phase_ != Phase::scanning || !merged) return;
    scanTask_.reset();
    scanState_.reset();
    progressTimer_.stop();

    // The groups that waste most come first. The sort is stable, so groups wasting the same amount
    // keep the order the search gave them.
    std::stable_sort(
        merged->groups.begin(), merged->groups.end(),
        [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.wastedBytes() > b.wastedBytes(); });
    // Each group starts out included. The set is filled before setGroups because derive reads it
    // to build the plan.
    includedGroups_.reserve(merged->groups.size());
    for (const DuplicateGroup& group : merged->groups) includedGroups_.insert(group.id);
    assignIfChanged(*this, skippedCloudFiles_, merged->skippedCloud);
    assignIfChanged(*this, unreadableFolders_, std::move(merged->unreadable));
    assignIfChanged(*this, protectedFolders_, std::move(merged->protectedRoots));
    setGroups(std::move(merged->groups));
    setPhase(Phase::review);
    services_.widgets.recordDuplicateGroups(groups_, duplicatesNow());
    services_.playSound(SystemSound::finished);
    // What is heard is what the page shows: its title, then the folders it left out.
    const QString leftOut = leftOutText();
    // With no groups, "No duplicates found" is claimed only when no folder was left out; otherwise
    // the title says that nothing was compared.
    const QString title = groups_.empty()
                              ? localizedText(leftOut.isEmpty() ? kNoDuplicatesFound : kNothingComparedTitle)
                              : localizedText(kDuplicatesScanComplete);
    emit announcement(sentences({title, leftOut}));
}

QString DuplicatesViewModel::unreadableText() const {
    return localizedText(kSomeFoldersUnreadable, {folderList(unreadableFolders_)});
}

// Empty when no folder was protected or unreadable, which scanEnded relies on to choose its title.
// Protected folders are named first.
QString DuplicatesViewModel::leftOutText() const {
    return sentences({protectedFolders_.empty()
                          ? QString()
                          : localizedText(kProtectedNotScanned, {folderList(protectedFolders_)}),
                      unreadableFolders_.empty() ? QString() : unreadableText()});
}

std::optional<QString> DuplicatesViewModel::movedText() const {
    if (movedByLastMove_ < 1) return std::nullopt;
    return localizedText(kMovedText, {isolatedFigure(itemCountPhrase(movedByLastMove_, interfaceLanguage())),
                                      byteCountInSentence(freedByLastMove_)});
}

// The review
// -------------------------------------------------------------------------------------------------

void DuplicatesViewModel::setGroups(std::vector<DuplicateGroup> groups) {
    // Sent while the old groups are still in place. Pointers from keeper() lead into groups_ and
    // must not be used once the next line has replaced it.
    emit reviewAboutToChange();
    groups_ = std::move(groups);
    // Lists rebuild from the visible groups: they are derived before anyone hears of the new groups.
    derive();
    emit groupsChanged();
    emit reviewChanged();
    emit changed();
}

// For changes that leave the groups themselves alone, such as a filter or a strategy, so
// groupsChanged is not sent.
void DuplicatesViewModel::replan(bool keepersChanged) {
    emit reviewAboutToChange();
    derive(keepersChanged);
    emit reviewChanged();
    emit changed();
}

void DuplicatesViewModel::derive(bool keepersChanged) {
    // Each group is looked at once: its keeper (only when a strategy or a pick changed), whether it is shown
    // and takes part, and what it adds to the figures, which are kept as sums.
    if (keepersChanged || pickedKeepers_.size() != groups_.size()) {
        // -1 means that no keeper is chosen. The entries go by position in groups_, so a different
        // number of groups forces a new pick even when the caller said the keepers had not
        // changed.
        pickedKeepers_.assign(groups_.size(), -1);
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            const DuplicateGroup& group = groups_[i];
            const DuplicateFile* kept = novra::keeper(group, strategy(group.id), manualKeeper(group.id));
            // The keeper is stored as its offset into the group's files: a pointer to the third
            // file becomes 2.
            if (kept) pickedKeepers_[i] = kept - group.files.data();
        }
    }
    visible_.clear();
    keepers_.assign(groups_.size(), -1);
    plan_.clear();
    plannedCount_ = 0;
    plannedBytes_ = 0;
    visibleReclaimableBytes_ = 0;
    includedCount_ = 0;
    visibleIncludedCount_ = 0;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        const DuplicateGroup& group = groups_[i];
        const bool included = includedGroups_.contains(group.id);
        if (included) ++includedCount_;
        // A group hidden by the filter still counts as included, but it never enters the plan:
        // what the list does not show is not moved.
        if (!matches(listFilter_, group)) continue;
        visible_.push_back(i);
        if (included) ++visibleIncludedCount_;
        const std::ptrdiff_t keeperIndex = pickedKeepers_[i];
        // A group without a keeper stays visible, so that one can be picked, but it adds nothing
        // to the plan or the byte sums.
        if (keeperIndex < 0) continue;
        keepers_[i] = keeperIndex;
        // This sum takes in visible groups that are not included; the planned figures below leave
        // them out.
        visibleReclaimableBytes_ += group.wastedBytes();
        if (group.files.size() < 2 || !included) continue;
        plan_.push_back({i, static_cast<std::size_t>(keeperIndex)});
        // One file stays, so a group of four files of 10 MB plans three copies and 30 MB.
        const auto copies = static_cast<std::int64_t>(group.files.size() - 1);
        plannedCount_ += copies;
        plannedBytes_ += copies * group.sizeInBytes;
    }
}

// A group's own strategy wins over the default.
DuplicateKeepStrategy DuplicatesViewModel::strategy(const Uuid& group) const {
    const auto found = strategyByGroup_.find(group);
    return found == strategyByGroup_.end() ? defaultStrategy_ : found->second;
}

std::optional<Uuid> DuplicatesViewModel::manualKeeper(const Uuid& group) const {
    const auto found = manualKeeper_.find(group);
    return found == manualKeeper_.end() ? std::nullopt : std::optional<Uuid>(found->second);
}

// Null for an index out of range, for a group with no keeper and for one hidden by the filter,
// since derive fills keepers_ for visible groups only. The pointer is good until groups_ next
// changes.
const DuplicateFile* DuplicatesViewModel::keeper(std::size_t index) const {
    if (index >= keepers_.size() || keepers_[index] < 0) return nullptr;
    return &groups_[index].files[static_cast<std::size_t>(keepers_[index])];
}

std::uint64_t DuplicatesViewModel::reclaimableBytes(std::size_t index) const {
    // A group waiting for its keeper to be picked frees nothing until then.
    if (!keeper(index)) return 0;
    return groups_[index].wastedBytes();
}

std::uint64_t DuplicatesViewModel::reclaimableBytes() const { return visibleReclaimableBytes_; }

// An empty list counts as not all included.
bool DuplicatesViewModel::allVisibleGroupsIncluded() const {
    return !visible_.empty() && visibleIncludedCount_ == visible_.size();
}

bool DuplicatesViewModel::allGroupsIncluded() const {
    // The set may still hold groups a move emptied: only the groups there are count.
    return !groups_.empty() && includedCount_ == groups_.size();
}

// Groups with a strategy of their own keep it; the others follow the new default when the keepers
// are picked again.
void DuplicatesViewModel::setDefaultStrategy(DuplicateKeepStrategy strategy) {
    if (defaultStrategy_ == strategy) return;
    defaultStrategy_ = strategy;
    replan();
}

void DuplicatesViewModel::setListFilter(DuplicateContentFilter filter) {
    if (listFilter_ == filter) return;
    listFilter_ = filter;
    // A filter does not affect which file a group keeps, so the keepers already picked are reused.
    replan(false);
}

void DuplicatesViewModel::setGroupStrategy(const Uuid& group, DuplicateKeepStrategy strategy) {
    const auto found = strategyByGroup_.find(group);
    if (found != strategyByGroup_.end() && found->second == strategy) return;
    // The choice is recorded even when it equals the default, so a later change of default leaves
    // this group alone. A file picked by hand earlier stays in manualKeeper_.
    strategyByGroup_[group] = strategy;
    replan();
}

void DuplicatesViewModel::keepThisCopy(const Uuid& group, const Uuid& file) {
    // The strategy and the pick are both set before the one replan, so no listener sees the manual
    // strategy with an older pick.
    strategyByGroup_[group] = DuplicateKeepStrategy::manual;
    manualKeeper_.insert_or_assign(group, file);
    replan();
}

void DuplicatesViewModel::setGroupIncluded(const Uuid& group, bool included) {
    // insert and erase tell whether the set really changed, so setting the state a group already
    // has sends no signals.
    const bool changedNow =
        included ? includedGroups_.insert(group).second : includedGroups_.erase(group) > 0;
    if (changedNow) replan(false);
}

// Works on the groups the filter shows; hidden ones keep their state.
void DuplicatesViewModel::setAllVisibleGroupsIncluded(bool included) {
    if (visible_.empty()) return;
    for (std::size_t index : visible_) {
        if (included)
            includedGroups_.insert(groups_[index].id);
        else
            includedGroups_.erase(groups_[index].id);
    }
    replan(false);
}

// Unlike setAllVisibleGroupsIncluded, this reaches the groups the filter hides. Unless every group
// is already included, all of them become so: with 3 of 5 included, one call gives 5 and the next
// gives 0.
void DuplicatesViewModel::toggleAllGroups() {
    if (allGroupsIncluded()) {
        includedGroups_.clear();
    } else {
        // Clearing first also drops the ids of groups that a move has removed.
        includedGroups_.clear();
        for (const DuplicateGroup& group : groups_) includedGroups_.insert(group.id);
    }
    replan(false);
}

void DuplicatesViewModel::setShowConfirmation(bool shown) {
    if (showConfirmation_ == shown) return;
    showConfirmation_ = shown;
    emit showConfirmationChanged(shown);
    emit changed();
}

// The move
// ---------------------------------------------------------------------------------------------------

void DuplicatesViewModel::executeMove() {
    // The confirmation closes whatever happens next, including when the move is refused.
    setShowConfirmation(false);
    // A move may also start from done, to handle what the last one left in the list.
    if (phase_ != Phase::review && phase_ != Phase::done) return;
    // Asked before anything is built: a move that could not be recorded in the history is refused
    // with a message, and the phase stays as it was.
    if (std::optional<QString> refusal = removal_.refusalWithoutHistory(store_)) {
        assignIfChanged(*this, errorMessage_, std::move(refusal));
        return;
    }
    if (plan_.empty()) return;

    std::vector<DuplicateMoveEntry> entries;
    entries.reserve(plan_.size());
    // Each entry holds copies of the group and its files, so the run never reads groups_ from its
    // own thread.
    for (const PlannedGroup& planned : plan_) {
        const DuplicateGroup& group = groups_[planned.group];
        DuplicateMoveEntry entry{group, group.files[planned.keeper], {}};
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            if (i != planned.keeper) entry.copies.push_back(group.files[i]);
        }
        entries.push_back(std::move(entry));
    }
    assignIfChanged(*this, errorMessage_, std::optional<QString>());
    // From here until moveEnded, scan() and a second executeMove() return early.
    setPhase(Phase::executing);

    const std::uint64_t move = ++moveID_;
    // Handed to the run as its report for the case where it cannot start, so moveEnded is reached
    // on that path too.
    DuplicateMoveReport failed;
    failed.failedToStart = true;
    // Inside the work, move is the function that moves the copies; inside the completion it is
    // this run's number. The work does not capture the view model, so it can go on without it.
    removal_.start<DuplicateMoveReport>(
        this, store_,
        [entries = std::move(entries), reason = localized(kMoveReason), move = sources_.moveCopies,
         progress = moveProgress_.start()](std::shared_ptr<SessionDeletionLog> log, std::stop_token token) {
            return move(entries, std::move(log), reason, token, progress);
        },
        [this, move](DuplicateMoveReport report) { moveEnded(move, std::move(report)); }, std::move(failed));
}

void DuplicatesViewModel::moveEnded(std::uint64_t move, DuplicateMoveReport report) {
    if (move != moveID_) return;
    moveProgress_.finish();

    // Files that reached the Trash are kept by path, to be taken out of the groups below. Any
    // other outcome counts as not moved and its file stays listed.
    std::unordered_set<std::string> trashed;
    std::int64_t notMoved = 0;
    for (const OperationResult& result : report.results) {
        if (result.outcome.kind == OperationOutcome::Kind::trashed)
            trashed.insert(result.candidate.path);
        else
            ++notMoved;
    }
    std::vector<DuplicateGroup> remaining;
    remaining.reserve(groups_.size());
    for (DuplicateGroup& group : groups_) {
        std::erase_if(group.files, [&](const DuplicateFile& file) { return trashed.contains(file.url); });
        // A group left with one file is no longer a duplicate. From three files, one trashed
        // leaves a group of two, while two trashed drop the group.
        if (group.files.size() >= 2) remaining.push_back(std::move(group));
    }
    assignIfChanged(*this, changedSinceScan_, report.changedSinceScan);
    assignIfChanged(*this, notMovedByRemover_, notMoved);
    assignIfChanged(*this, movedByLastMove_, static_cast<std::int64_t>(trashed.size()));
    assignIfChanged(*this, freedByLastMove_, freedBytes(report.results));
    // A run that never started has no outcomes to sound; it says so below. A run that moved nothing is a
    // failure, whatever its items did.
    const bool movedNothing = trashed.empty();
    std::optional<QString> stopped;
    if (!report.failedToStart && movedNothing) {
        if (report.historyFailed)
            stopped = removal_.stoppedByHistory();
        else
            services_.playSound(SystemSound::failed);
    } else if (!report.failedToStart) {
        stopped = removal_.ended(report.results, report.historyFailed);
    }
    // executeMove cleared the message, so it stays empty unless the run has something to say about
    // how it ended.
    if (stopped) assignIfChanged(*this, errorMessage_, stopped);
    // The groups are replaced before the phase changes, so a listener to done already finds the
    // remaining groups and the new plan.
    setGroups(std::move(remaining));
    setPhase(Phase::done);

    const Date date = duplicatesNow();
    services_.widgets.recordLastCleanup(freedBytes(report.results), WidgetFacts::Category::duplicates, date);
    // groups_ now holds what is left after the move, so the widget gets the reduced list.
    services_.widgets.recordDuplicateGroups(groups_, date);
    // When the run did not start, its reason is the whole announcement; a summary of moved and
    // remaining files would suggest that some had been handled.
    if (report.failedToStart) {
        const QString reason = removal_.notStarted();
        assignIfChanged(*this, errorMessage_, reason);
        emit announcement(reason);
        return;
    }
    // What is heard is what the page shows: how the run ended, what it moved, then the lines of what stayed.
    const AppLanguage language = interfaceLanguage();
    QStringList heard{stopped.value_or(localizedText(movedNothing ? kNothingMovedText : kCleanupComplete)),
                      movedText().value_or(QString())};
    // A line is added only for a count of at least one: with 2 changed and 0 not moved, just the
    // changed line is heard.
    for (const auto& [text, count] :
         {std::pair{kChangedText, changedSinceScan_}, {kNotMovedText, notMoved}}) {
        if (count >= 1) heard.append(localizedText(text, {isolatedFigure(groupedCount(count, language))}));
    }
    emit announcement(sentences(heard));
}

}  // namespace novra
