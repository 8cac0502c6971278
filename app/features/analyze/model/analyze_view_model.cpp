/*
 * Drives a disk usage screen: it measures a set of root folders, lists one folder's children while
 * they are being sized, searches for large files, and moves chosen items to the Trash. The three
 * kinds of scan run on detached workers from the reading pool; each has an optional stop source
 * that doubles as its "running" flag and a counter that tells its results from those of an earlier
 * run. Navigation changes the path stack and then goes through loadCurrentFolder, which clears the
 * old rows before it starts new work. Listing rows travel from the worker's inbox through a
 * backlog into the entries, and the worker's sorted list is adopted at the end. A move is first
 * requested, then confirmed, then run, and moveEnded corrects rows and totals from the run's
 * report instead of measuring again.
 */
#include "app/features/analyze/model/analyze_view_model.h"

#include <sys/stat.h>

#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <numeric>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "app/core/home/real_home.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "app/core/safety/path_policy.h"
#include "app/core/text/localized_compare.h"
#include "app/engines/scan_errors.h"
#include "app/ui/tasks/post_to_main_thread.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/tasks/trash_candidate.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/refusal_reason_text.h"
#include "platform/async/work_pool.h"
#include "platform/fs/path_rules.h"
#include "platform/preferences/preference_store.h"
#include "platform/trash/mount_table.h"
#include "platform/trash/trash_folder.h"
#include "platform/trash/volume_trash.h"

namespace novra {

namespace {

constexpr const char* kMediaLibraryText =
    "Music, Photos and TV libraries are not measured — Novra never opens them.";
// The %@ here and in kProtectedItemText is replaced by localizedFilled with a name or a reason;
// the texts without a placeholder go through localizedText or localized. A changed text has to
// keep its placeholder, or the name of the item is lost.
constexpr const char* kDeniedEntryText =
    "macOS denied access to \"%@\". Grant access in System Settings › Privacy & Security.";
constexpr const char* kDeniedFolderText =
    "macOS denied read access to this folder. Grant access in System Settings › Privacy & Security.";
constexpr const char* kMissingFolderText = "This folder no longer exists.";
constexpr const char* kUnreadableFolderText = "This folder could not be read.";
constexpr const char* kManualReason = "Manually selected in the disk analyzer";
constexpr const char* kProtectedItemText = "Protected item, nothing was removed: %@";
constexpr const char* kSomeRefusedText = "Some items were refused or failed — the details are in Activity.";
constexpr const char* kScanComplete = "Scan complete";
constexpr const char* kCleanupComplete = "Cleanup complete";

// Travels as an int in the failure field of ListingEnd and LargeFileSearchEnd and is cast back to
// pick the message. A value of none has to mean success, since both end handlers compare with it
// before they look at anything else.
enum class ReadFailure { none, denied, missing, other };

// The default branch also catches none, so callers rule out success first; otherwise a good read
// would be reported as an unreadable folder.
QString readFailureText(ReadFailure failure) {
    switch (failure) {
        case ReadFailure::denied:
            return localizedText(kDeniedFolderText);
        case ReadFailure::missing:
            return localizedText(kMissingFolderText);
        default:
            return localizedText(kUnreadableFolderText);
    }
}

// ENOTDIR counts as missing because some part of the path is no longer a folder, for instance when
// a folder was replaced by a file of the same name. Any code outside the two pairs becomes the
// general "could not be read" case.
ReadFailure failureOfErrno(int code) {
    if (code == EACCES || code == EPERM) return ReadFailure::denied;
    if (code == ENOENT || code == ENOTDIR) return ReadFailure::missing;
    return ReadFailure::other;
}

// Fills in each source the caller left empty and keeps the ones it supplied, so single parts can
// be replaced on their own. The home path is settled first because the large file search below
// copies it.
AnalyzeSources withLiveSources(AnalyzeSources sources) {
    if (sources.homePath.empty()) sources.homePath = realHomeDirectoryPath();
    if (!sources.measureDirectory) sources.measureDirectory = AnalyzeOverviewMeasurer::fastMeasure();
    if (!sources.isReadable) sources.isReadable = AnalyzeOverviewMeasurer::accessReadable();
    if (!sources.measureListedFolder) sources.measureListedFolder = fastDirectoryMeasurer();
    if (!sources.findLargeFiles) {
        // The home path is captured by value: the function is copied into worker tasks and may run
        // after this call has returned.
        sources.findLargeFiles = [home = sources.homePath](const std::string& root, std::int64_t minimum,
                                                           std::size_t limit, std::stop_token stop) {
            return LargeFileFinder(LargeFileFinder::Boundaries::system(home))
                .find(root, minimum, limit, std::move(stop));
        };
    }
    if (!sources.moveToTrash) {
        sources.moveToTrash = [](const std::vector<Candidate>& candidates,
                                 std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                 const RunProgressCallback& progress) {
            return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, progress);
        };
    }
    if (!sources.trashFolderOf) {
        sources.trashFolderOf = [](const Candidate& moved) -> std::optional<std::string> {
            // An item goes to the home Trash when it lies on the home Trash's volume.
            const std::string files = fs::standardizePath(homeTrashFolder().filesPath());
            struct stat trash {};
            // stat needs something that exists, and the Trash folder may not have been created
            // yet, so the loop climbs to the nearest existing parent. With a missing /h/T/files
            // and /h/T, it is the device of /h that gets compared.
            std::string existing = files;
            while (!existing.empty() && existing != "/" && ::stat(existing.c_str(), &trash) != 0)
                existing = fs::deletingLastPathComponent(existing);
            std::optional<std::uint64_t> device;
            // The item has already been moved when this is asked, so its own path can no longer be
            // examined. The device recorded in its identity is used first, and the folder it lay
            // in serves as the fallback.
            if (moved.identity) device = moved.identity->file.device;
            struct stat folder {};
            if (!device && ::stat(fs::deletingLastPathComponent(moved.path).c_str(), &folder) == 0)
                device = static_cast<std::uint64_t>(folder.st_dev);
            // No known device, or a different one, gives no destination. The caller then counts
            // the item's bytes as having left its old folders without arriving anywhere.
            if (!device || *device != static_cast<std::uint64_t>(trash.st_dev)) return std::nullopt;
            return files;
        };
    }
    if (!sources.readingPool) sources.readingPool = &DetachedWorkPool::shared();
    return sources;
}

// An item that was already missing counts as gone too: in both cases its row, its cached size and
// its share of the folder totals have to go.
bool isGone(const OperationOutcome& outcome) {
    return outcome.kind == OperationOutcome::Kind::trashed ||
           outcome.kind == OperationOutcome::Kind::skippedMissing;
}

// Why the remover would refuse to move each item asked about: its checks of a user's selection that do
// not look at the entry itself, with the links of an item's folder resolved once for the folder's items.
// Built on the thread that asks (it reads the preferences and the home folder).
class MoveRefusals {
public:
    // Remembers the last folder, so a run of siblings resolves symbolic links once, while a path
    // from another folder replaces the remembered value. The call changes this state without a
    // lock, so an instance belongs to one thread at a time; the listing makes one for each sizing
    // thread.
    std::optional<std::string> of(const std::string& path) {
        const std::string folder = fs::deletingLastPathComponent(path);
        if (!resolvedFolder_ || folder != folder_) {
            folder_ = folder;
            resolvedFolder_ = fs::resolveSymlinks(folder);
        }
        return coordinator_->moveRefusal(path, *resolvedFolder_, RemovalContext::userSelection);
    }

private:
    std::unique_ptr<SafeActionCoordinator> coordinator_ = SafeActionCoordinator::forCurrentRun(nullptr);
    std::string folder_;
    std::optional<std::string> resolvedFolder_;
};

// The collation keys of the names of some entries (LocalizedComparator::appendSortKey): comparing two
// keys is a comparison of bytes, where comparing two names collates them, so a large folder is sorted by
// name in a fraction of the time. Worked out in parts on several threads, each with a comparator of its own.
class NameKeys {
public:
    // Keys of the entries at `which` (indices into `entries`); the others have none.
    NameKeys(const std::vector<AnalyzeEntry>& entries, const std::vector<std::size_t>& which)
        : keys_(entries.size()) {
        constexpr std::size_t kPartSize = 2048;
        constexpr std::size_t kMaxParts = 8;
        // One part for each full 2048 names, between 1 and 8. For example 1000 names give 0,
        // raised to 1 part; 5000 give 2 parts; 100000 give 48, cut to 8.
        const std::size_t parts = std::max<std::size_t>(1, std::min(kMaxParts, which.size() / kPartSize));
        // Sized before the threads start, so no string moves while another thread writes to its
        // own. Later the views in keys_ point into these strings.
        buffers_.resize(parts);
        parallelFor(parts, parts, [&](std::size_t part) {
            const LocalizedComparator comparator(LocalizedComparator::Kind::standard);
            // Both bounds use the same formula, so neighbouring parts meet without a gap or an
            // overlap whatever the remainder. With 5001 names in 2 parts the ranges are 0 to 2500
            // and 2500 to 5001.
            const std::size_t begin = which.size() * part / parts;
            const std::size_t end = which.size() * (part + 1) / parts;
            std::string& buffer = buffers_[part];
            // End offsets are kept instead of views because appending can reallocate the buffer,
            // which would leave earlier views dangling. An offset stays right.
            std::vector<std::size_t> ends;
            ends.reserve(end - begin);
            for (std::size_t at = begin; at < end; ++at) {
                comparator.appendSortKey(fs::lastPathComponent(entries[which[at]].url), buffer);
                ends.push_back(buffer.size());
            }
            // Views into the buffer once it has stopped growing.
            std::size_t from = 0;
            for (std::size_t at = begin; at < end; ++at) {
                const std::size_t to = ends[at - begin];
                // Threads write to different elements of keys_ because their ranges of `which` do
                // not overlap. This relies on `which` holding no index twice.
                keys_[which[at]] = std::string_view(buffer).substr(from, to - from);
                from = to;
            }
        });
    }

    // Compares raw key bytes. An index that was not in `which` has an empty key, which would come
    // before every real name, so both arguments should be among the indices the keys were made
    // for.
    bool less(std::size_t a, std::size_t b) const { return keys_[a] < keys_[b]; }

private:
    // Owns the bytes that keys_ views. Copying an instance would leave the copy's views pointing
    // into the source's strings, so it is handed around by reference and has to outlive the sort
    // that uses it.
    std::vector<std::string> buffers_;
    std::vector<std::string_view> keys_;
};

// Sorts the indices [first, last) stably by the keys of the names they point at. A long run is sorted in
// parts on several threads and the parts merged: the same order as one stable sort gives.
void stableSortByName(std::vector<std::size_t>::iterator first, std::vector<std::size_t>::iterator last,
                      const NameKeys& keys) {
    const auto byName = [&keys](std::size_t a, std::size_t b) { return keys.less(a, b); };
    constexpr std::size_t kPartSize = 8192;
    constexpr std::size_t kMaxParts = 8;
    const auto count = static_cast<std::size_t>(last - first);
    // Below 16384 indices this gives 0 or 1, and a single stable sort on the calling thread does
    // the work. 20000 indices give 2 parts, and from 65536 on the count stays at 8.
    const std::size_t parts = std::min(kMaxParts, count / kPartSize);
    if (parts < 2) {
        std::stable_sort(first, last, byName);
        return;
    }
    // Start of a part, with bound(parts) equal to `last`. Sorting and merging both take their
    // borders from here, so a merge finds exactly the runs that were sorted.
    const auto bound = [&](std::size_t part) {
        return first + static_cast<std::ptrdiff_t>(count * part / parts);
    };
    parallelFor(parts, parts,
                [&](std::size_t part) { std::stable_sort(bound(part), bound(part + 1), byName); });
    // Neighbouring sorted parts merged pairwise, the left part's names first on a tie, until one is left.
    for (std::size_t step = 1; step < parts; step *= 2) {
        const std::size_t merges = (parts + 2 * step - 1) / (2 * step);
        parallelFor(merges, merges, [&](std::size_t merge) {
            const std::size_t left = merge * 2 * step;
            const std::size_t middle = std::min(left + step, parts);
            const std::size_t right = std::min(left + 2 * step, parts);
            // A last part without a right neighbour is already sorted and waits for a later round.
            // In the example of 5 parts this happens to part 4 at steps 1 and 2.
            if (middle >= right) return;
            std::inplace_merge(bound(left), bound(middle), bound(right), byName);
        });
    }
}

// Asks the worker to stop but does not wait for it. Emptying the optional is what makes results
// that still arrive be dropped, since the handlers test it.
void stopTask(std::optional<std::stop_source>& task) {
    if (task) task->request_stop();
    task.reset();
}

}  // namespace

// Collects the mounts that lie below one of the volume roots; the software folders keep their
// default value.
AnalyzeViewModel::OverviewPlaces AnalyzeViewModel::OverviewPlaces::system() {
    OverviewPlaces places;
    const std::vector<std::string> roots = defaultVolumeRoots();
    for (const std::string& mount : readMountPoints()) {
        for (const std::string& root : roots) {
            // The length test demands at least one character after the slash. For a root of /mnt,
            // both /mnt and /mnt/ fail while /mnt/disk passes.
            if (mount.size() > root.size() + 1 && mount.starts_with(root + "/")) {
                places.volumes.push_back(mount);
                // A mount is listed once even if two roots contain it.
                break;
            }
        }
    }
    return places;
}

// Builds the rows in a fixed order: home, software folders, then volumes. A path that is missing,
// is not a folder or cannot be examined is left out without an error, because the error_code form
// of is_directory returns false instead of throwing.
std::vector<AnalyzeViewModel::OverviewRoot> AnalyzeViewModel::defaultOverviewRoots(
    const std::string& homePath, const OverviewPlaces& places) {
    const auto isFolder = [](const std::string& path) {
        std::error_code error;
        return std::filesystem::is_directory(path, error);
    };
    std::vector<OverviewRoot> roots;
    const std::string home = fs::standardizePath(homePath);
    if (isFolder(home)) roots.push_back({localizedText("Home folder"), home, std::nullopt, {}});
    for (const std::string& folder : places.softwareFolders) {
        const std::string path = fs::standardizePath(folder);
        if (!isFolder(path)) continue;
        // The choice rests on the last path component alone, so /opt becomes "Optional software"
        // and /usr becomes "System software".
        const char* title = fs::lastPathComponent(path) == "opt" ? "Optional software" : "System software";
        roots.push_back({localizedText(title), path, QString::fromStdString(path), {}});
    }
    for (const std::string& volume : places.volumes) {
        const std::string path = fs::standardizePath(volume);
        if (!isFolder(path)) continue;
        roots.push_back(
            {QString::fromStdString(fs::lastPathComponent(path)), path, QString::fromStdString(path), {}});
    }
    return roots;
}

// A given list of roots is used as it is, even an empty one; the default roots stand in when none
// is given. overviewRoots_ and scanner_ read sources_ after withLiveSources has completed it, and
// members are initialised in the order the class declares them, so sources_ has to be declared
// before both.
AnalyzeViewModel::AnalyzeViewModel(ScreenServices services, std::optional<std::vector<OverviewRoot>> roots,
                                   AnalyzeSources sources, QObject* parent)
    : QObject(parent),
      services_(services),
      sources_(withLiveSources(std::move(sources))),
      overviewRoots_(roots ? std::move(*roots) : defaultOverviewRoots(sources_.homePath)),
      scanner_(sources_.measureListedFolder) {
    // The timers get their interval here but stay idle until a load starts them.
    overviewTimer_.setInterval(kBatchIntervalMs);
    connect(&overviewTimer_, &QTimer::timeout, this, &AnalyzeViewModel::sampleOverviewProgress);
    listingTimer_.setInterval(kBatchIntervalMs);
    connect(&listingTimer_, &QTimer::timeout, this, &AnalyzeViewModel::takeListingBatch);
    connect(&removalProgress_, &RunProgressSampler::changed, this, &AnalyzeViewModel::changed);
}

// The workers are asked to stop but not waited for. They can finish after the model is gone
// because they work on copies and shared pointers, and the overview updates reach the model
// through a QPointer.
AnalyzeViewModel::~AnalyzeViewModel() {
    stopTask(overviewTask_);
    stopTask(directoryTask_);
    stopTask(largeFilesTask_);
}

// The first container wins: a null one and any later one are ignored, so the activity store does
// not change once it is set.
void AnalyzeViewModel::configure(std::shared_ptr<const HistoryContainer> container) {
    if (activityStore_ || !container) return;
    activityStore_ = std::make_shared<ActivityStore>(std::move(container));
    emit changed();
}

// The overview
// -------------------------------------------------------------------------------------------------

void AnalyzeViewModel::loadOverview(bool refresh) {
    // Set as soon as a load begins, not when it ends. stop takes it back if it interrupts the
    // load, and moveEnded takes it back after items have gone.
    assignIfChanged(*this, hasLoadedOverview_, true);
    stopTask(overviewTask_);
    std::vector<OverviewRoot> roots = overviewRoots_;
    for (OverviewRoot& root : roots) root.measurement = {};
    assignIfChanged(*this, overviewRoots_, std::move(roots));
    setErrorMessage(std::nullopt);
    assignIfChanged(*this, isLoadingOverview_, true);
    assignIfChanged(*this, overviewSkippedMediaLibraries_, false);
    // Refresh forgets every cached size, also those the listings stored, before anything is measured.
    if (refresh) sizeCache_->clear();

    std::stop_source stop;
    overviewTask_ = stop;
    // Updates from an earlier run may still be queued for the main thread when a new one starts,
    // and this number lets them be recognised. The task is tested as well, because stop empties it
    // without raising the number.
    const std::uint64_t run = ++overviewID_;
    std::vector<std::string> urls;
    for (const OverviewRoot& root : overviewRoots_) urls.push_back(root.url);
    // New progress objects are made for each run. Workers of a stopped run hold a copy of the old
    // map and so go on writing to the old objects, not into the new totals.
    overviewProgress_.clear();
    for (const std::string& url : urls)
        overviewProgress_.emplace(url, std::make_shared<AnalyzeOverviewMeasurer::RootProgress>());
    const std::vector<AnalyzeOverviewMeasurer::Job> jobs = AnalyzeOverviewMeasurer::jobs(urls);
    // Set before the first job is started, because each ending job counts it down and the last one
    // closes the load.
    overviewJobsLeft_ = jobs.size();
    // Without jobs no end callback would ever come, so the loading state is closed right here.
    if (jobs.empty()) {
        overviewTask_.reset();
        assignIfChanged(*this, isLoadingOverview_, false);
        return;
    }
    overviewTimer_.start();
    // The update callback is handed to the measurer, which runs on a worker, so the model may be
    // destroyed before an update is delivered. The guarded pointer covers that gap.
    QPointer<AnalyzeViewModel> model(this);
    for (const AnalyzeOverviewMeasurer::Job& job : jobs) {
        runCancellableDetached(
            TaskPriority::userInitiated, stop.get_token(), this,
            [job, model, run, cache = sizeCache_, home = sources_.homePath,
             measure = sources_.measureDirectory, readable = sources_.isReadable,
             progress = overviewProgress_](std::stop_token token) {
                AnalyzeOverviewMeasurer::run(job, cache, home, measure, readable, progress, token,
                                             [model, run](AnalyzeOverviewMeasurer::Update update) {
                                                 postToMainThread(
                                                     model, [run, update](AnalyzeViewModel& self) {
                                                         if (self.overviewID_ == run && self.overviewTask_)
                                                             self.applyOverviewUpdate(update);
                                                     });
                                             });
                // The result carries no information; the end callback just needs to know that one
                // more job is over.
                return true;
            },
            [this, run](bool) { overviewJobEnded(run); }, *sources_.readingPool);
    }
}

// Counts down the jobs of the current run and ends the loading state with the last one. A job of
// an earlier or stopped run must not count, or the current load would be declared finished too
// soon.
void AnalyzeViewModel::overviewJobEnded(std::uint64_t run) {
    if (run != overviewID_ || !overviewTask_) return;
    if (overviewJobsLeft_ > 0) --overviewJobsLeft_;
    if (overviewJobsLeft_ > 0) return;
    overviewTask_.reset();
    overviewTimer_.stop();
    assignIfChanged(*this, isLoadingOverview_, false);
}

// Polls the running totals on a timer instead of receiving one message for each change. Roots that
// are not being walked at the moment are skipped, and partial values cannot replace final ones
// because applyOverviewUpdate filters them.
void AnalyzeViewModel::sampleOverviewProgress() {
    if (!overviewTask_) return;
    for (const auto& [url, progress] : overviewProgress_) {
        if (!progress->walking.load()) continue;
        applyOverviewUpdate({AnalyzeOverviewMeasurer::Update::Kind::partial, url, progress->runningTotal()});
    }
}

// Applies both timer samples and the worker's updates to the row with the same url. An update for
// a url that is no longer among the roots is dropped.
void AnalyzeViewModel::applyOverviewUpdate(const AnalyzeOverviewMeasurer::Update& update) {
    using Kind = AnalyzeOverviewMeasurer::Update::Kind;
    using State = DirectoryMeasurement::Kind;
    if (update.kind == Kind::skippedMediaLibraries) {
        assignIfChanged(*this, overviewSkippedMediaLibraries_, true);
        return;
    }
    auto root = std::find_if(overviewRoots_.begin(), overviewRoots_.end(),
                             [&](const OverviewRoot& candidate) { return candidate.url == update.url; });
    if (root == overviewRoots_.end()) return;
    DirectoryMeasurement next = root->measurement;
    if (update.kind == Kind::partial) {
        // Sampling and final results race, so a sample may come in after the result. A root
        // already measured at 500 stays at 500 even if a late sample says 480.
        if (next.kind != State::pending && next.kind != State::measuring) return;
        next = {State::measuring, update.bytes.value_or(0)};
    } else {
        // An update that is not partial is final: with bytes the root is measured, without them it
        // is unreadable.
        next = update.bytes ? DirectoryMeasurement{State::measured, *update.bytes}
                            : DirectoryMeasurement{State::unreadable, 0};
    }
    if (next == root->measurement) return;
    root->measurement = next;
    emit changed();
}

// Stops all three scans but keeps what has been shown so far. Roots that were already measured
// keep their value, unfinished ones become stopped, and rows already listed remain. A move in
// progress is not touched.
void AnalyzeViewModel::stop() {
    stopTask(overviewTask_);
    stopTask(directoryTask_);
    stopTask(largeFilesTask_);
    overviewTimer_.stop();
    listingTimer_.stop();
    // The worker's end result may be waiting for the last rows to be taken over. It is dropped, as
    // those rows will not be taken any more.
    listingEnd_.reset();
    if (isLoadingOverview_) {
        assignIfChanged(*this, hasLoadedOverview_, false);
        std::vector<OverviewRoot> roots = overviewRoots_;
        for (OverviewRoot& root : roots) {
            const auto kind = root.measurement.kind;
            if (kind == DirectoryMeasurement::Kind::pending || kind == DirectoryMeasurement::Kind::measuring)
                root.measurement = {DirectoryMeasurement::Kind::stopped, 0};
        }
        assignIfChanged(*this, overviewRoots_, std::move(roots));
        assignIfChanged(*this, isLoadingOverview_, false);
    }
    assignIfChanged(*this, isLoadingDirectory_, false);
    assignIfChanged(*this, isLoadingLargeFiles_, false);
}

// Width of a root's bar relative to the largest measured root: 100 bytes next to a largest of 400
// gives 0.25. A root that is not measured, or holds nothing, gives 0. With a largest value below 2
// the divisor is 1, which rules out a division by zero.
double AnalyzeViewModel::rootFraction(const OverviewRoot& root) const {
    std::int64_t largest = 0;
    bool any = false;
    for (const OverviewRoot& other : overviewRoots_) {
        if (other.measurement.kind != DirectoryMeasurement::Kind::measured) continue;
        any = true;
        largest = std::max(largest, other.measurement.bytes);
    }
    if (root.measurement.kind != DirectoryMeasurement::Kind::measured || root.measurement.bytes <= 0)
        return 0;
    const double divisor = any && largest >= 2 ? static_cast<double>(largest) : 1.0;
    return std::min(1.0, static_cast<double>(root.measurement.bytes) / divisor);
}

// Sums the measured roots without counting nested ones twice. With /data at 500 and /data/home at
// 200 the total is 500; while /data is still being measured the inner root counts and the total is
// 200. With nothing measured there is no total, which differs from a total of 0.
std::optional<std::int64_t> AnalyzeViewModel::overviewMeasuredBytes() const {
    std::optional<std::int64_t> total;
    for (const OverviewRoot& root : overviewRoots_) {
        if (root.measurement.kind != DirectoryMeasurement::Kind::measured) continue;
        const std::string path = fs::standardizePath(root.url);
        const bool inside =
            std::any_of(overviewRoots_.begin(), overviewRoots_.end(), [&](const OverviewRoot& other) {
                return other.url != root.url &&
                       other.measurement.kind == DirectoryMeasurement::Kind::measured &&
                       path.starts_with(fs::standardizePath(other.url) + "/");
            });
        if (inside) continue;
        total = total.value_or(0) + root.measurement.bytes;
    }
    return total;
}

// Navigation
// ----------------------------------------------------------------------------------------------------

void AnalyzeViewModel::openFolder(const std::string& url) {
    std::vector<std::string> stack = pathStack_;
    stack.push_back(url);
    assignIfChanged(*this, pathStack_, std::move(stack));
    loadCurrentFolder();
}

// The checks run from the silent case to the explained ones: files are ignored, media libraries
// and unreadable folders set a message. In each of these cases the path stack stays as it was, so
// the listing on screen is not lost.
void AnalyzeViewModel::openEntry(const AnalyzeEntry& entry) {
    if (!entry.isDirectory) return;
    if (isMediaLibraryPath(fs::standardizePath(entry.url), sources_.homePath)) {
        setErrorMessage(localizedText(kMediaLibraryText));
        return;
    }
    if (entry.isReadable) {
        openFolder(entry.url);
        return;
    }
    setErrorMessage(
        localizedFilled(kDeniedEntryText, QString::fromStdString(fs::lastPathComponent(entry.url))));
}

// Removing the last folder leaves an empty stack; loadCurrentFolder then clears the rows and
// starts no listing.
void AnalyzeViewModel::goBack() {
    if (pathStack_.empty()) return;
    std::vector<std::string> stack = pathStack_;
    stack.pop_back();
    assignIfChanged(*this, pathStack_, std::move(stack));
    loadCurrentFolder();
}

// `count` is how many folders are kept from the start. With three open folders, 1 returns to the
// first and 0 leaves the stack empty; 3 or more does nothing, so naming the current folder does
// not reload it.
void AnalyzeViewModel::truncatePath(std::size_t count) {
    if (count >= pathStack_.size()) return;
    std::vector<std::string> stack(pathStack_.begin(),
                                   pathStack_.begin() + static_cast<std::ptrdiff_t>(count));
    assignIfChanged(*this, pathStack_, std::move(stack));
    loadCurrentFolder();
}

// An empty stack stands for the home folder, which is therefore what a large file search covers
// when no folder is open.
std::string AnalyzeViewModel::currentFolderURL() const {
    return pathStack_.empty() ? fs::standardizePath(sources_.homePath) : pathStack_.back();
}

// A folder that is one of the overview roots keeps the title shown there; others use the last part
// of their path. Both sides are standardized so that different spellings of one path still match.
QString AnalyzeViewModel::folderTitle(const std::string& url) const {
    const std::string path = fs::standardizePath(url);
    for (const OverviewRoot& root : overviewRoots_) {
        if (fs::standardizePath(root.url) == path) return root.title;
    }
    return QString::fromStdString(fs::lastPathComponent(url));
}

// The folder listing
// ----------------------------------------------------------------------------------------------

void AnalyzeViewModel::countEntry(const AnalyzeEntry& entry) {
    // Adds one entry to the running tallies. Each entry must be counted once, so setEntries resets
    // the tallies before it recounts and appendArrivedEntries counts just the new ones.
    if (!entry.protectionReason) ++movableEntries_;
    // An entry of unknown size adds nothing. If no child has a known size, childrenBytes_ stays
    // empty instead of claiming 0.
    if (!entry.allocatedBytes) return;
    // Two names of one file (hard links side by side) hold its bytes once.
    if (!entry.isDirectory && entry.identity &&
        !childFiles_.insert(entry.identity->file.device * 1000003u ^ entry.identity->file.inode).second)
        return;
    childrenBytes_ = childrenBytes_.value_or(0) + *entry.allocatedBytes;
}

// Replaces the whole list and recounts its tallies. The new list goes into a new vector, so
// whoever still holds the old pointer keeps the old rows. entriesReplacements_ rises here but not
// when rows are appended, which lets the two kinds of change be told apart. `keepArrivalOrder`
// drops any sorted list; otherwise the rows are sorted at once.
void AnalyzeViewModel::setEntries(std::vector<AnalyzeEntry> list, bool keepArrivalOrder) {
    // Starts at 1 so that the largest size is usable as a divisor even for an empty folder or one
    // with unknown sizes.
    std::int64_t largest = 1;
    for (const AnalyzeEntry& entry : list) {
        if (entry.allocatedBytes && *entry.allocatedBytes >= 2)
            largest = std::max(largest, *entry.allocatedBytes);
    }
    if (*entries_ != list) {
        childrenBytes_.reset();
        childFiles_.clear();
        movableEntries_ = 0;
        for (const AnalyzeEntry& entry : list) countEntry(entry);
        entries_ = std::make_shared<std::vector<AnalyzeEntry>>(std::move(list));
        ++entriesRevision_;
        ++entriesReplacements_;
        emit changed();
    }
    assignIfChanged(*this, maxEntryBytes_, largest);
    if (!keepArrivalOrder) {
        resortEntries();
    } else if (sortedEntries_) {
        sortedEntries_.reset();
        ++entriesRevision_;
        emit changed();
    }
}

void AnalyzeViewModel::appendArrivedEntries(std::vector<AnalyzeEntry> arrived) {
    // The rows shown in arrival order grow at their end; a sort in between gives way to arrival order.
    std::int64_t largest = maxEntryBytes_;
    for (const AnalyzeEntry& entry : arrived) {
        if (entry.allocatedBytes && *entry.allocatedBytes >= 2)
            largest = std::max(largest, *entry.allocatedBytes);
        // Counted here because the insertion below moves the entries out of `arrived`.
        countEntry(entry);
    }
    entries_->insert(entries_->end(), std::make_move_iterator(arrived.begin()),
                     std::make_move_iterator(arrived.end()));
    sortedEntries_.reset();
    ++entriesRevision_;
    maxEntryBytes_ = largest;
    emit changed();
}

// Takes the list by value, so a caller that no longer needs it can move it in. It uses no state of
// the model, which is what lets the listing worker call it away from the main thread.
std::vector<AnalyzeEntry> AnalyzeViewModel::sorted(std::vector<AnalyzeEntry> entries, EntrySortOrder order) {
    // The order is worked out on indices and the entries, which are large, moved once at the end.
    std::vector<std::size_t> indices(entries.size());
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    if (order == EntrySortOrder::name) {
        stableSortByName(indices.begin(), indices.end(), NameKeys(entries, indices));
    } else {
        // Largest first; entries of equal size by name, so they keep one order whatever order the listing
        // delivered them in. Only names within a run of equal sizes are compared, and only theirs keyed.
        std::vector<std::int64_t> sizes;
        sizes.reserve(entries.size());
        // An unknown size becomes -1 and so sorts below a known size of 0.
        for (const AnalyzeEntry& entry : entries) sizes.push_back(entry.allocatedBytes.value_or(-1));
        const auto bytes = [&sizes](std::size_t i) { return sizes[i]; };
        std::stable_sort(indices.begin(), indices.end(),
                         [&bytes](std::size_t a, std::size_t b) { return bytes(a) > bytes(b); });
        std::vector<std::pair<std::size_t, std::size_t>> runs;  // [first, last) positions in `indices`
        std::vector<std::size_t> shared;
        // Finds the stretches of equal size. Sizes 5, 9, 5 give the indices 1, 0, 2 after the
        // first sort; positions 1 to 3 form a run, and entries 0 and 2 are the ones that need name
        // keys.
        for (std::size_t run = 0; run < indices.size();) {
            std::size_t runEnd = run + 1;
            while (runEnd < indices.size() && bytes(indices[runEnd]) == bytes(indices[run])) ++runEnd;
            if (runEnd - run > 1) {
                runs.emplace_back(run, runEnd);
                shared.insert(shared.end(), indices.begin() + static_cast<std::ptrdiff_t>(run),
                              indices.begin() + static_cast<std::ptrdiff_t>(runEnd));
            }
            run = runEnd;
        }
        if (!runs.empty()) {
            const NameKeys keys(entries, shared);
            for (const auto& [first, last] : runs)
                stableSortByName(indices.begin() + static_cast<std::ptrdiff_t>(first),
                                 indices.begin() + static_cast<std::ptrdiff_t>(last), keys);
        }
    }
    // The entries put in that order where they are, one cycle of the permutation after another: no second
    // list of them is made.
    for (std::size_t start = 0; start < indices.size(); ++start) {
        // indices[i] names the entry that belongs at i. For C, A, B the indices are 1, 2, 0: C is
        // held, A moves to 0, B moves to 1, and C is put at 2. Positions that are done are marked
        // by pointing at themselves, so later starts skip them.
        if (indices[start] == start) continue;
        AnalyzeEntry held = std::move(entries[start]);
        std::size_t at = start;
        while (indices[at] != start) {
            const std::size_t from = indices[at];
            entries[at] = std::move(entries[from]);
            indices[at] = at;
            at = from;
        }
        entries[at] = std::move(held);
        indices[at] = at;
    }
    return entries;
}

// Sorts a copy, because entries_ has to stay in arrival order for further rows to be appended. If
// the result equals what is already shown, the revision stays the same and nothing is announced.
void AnalyzeViewModel::resortEntries() {
    std::vector<AnalyzeEntry> order = sorted(*entries_, sortOrder_);
    if (order == sortedEntries()) return;
    sortedEntries_ = std::make_shared<const std::vector<AnalyzeEntry>>(std::move(order));
    ++entriesRevision_;
    emit changed();
}

// The common path after each change of the path stack. The old listing is stopped and its timer
// halted before the rows are cleared, so no late batch can land in the emptied list. Selections go
// too, as their ids belong to the old rows.
void AnalyzeViewModel::loadCurrentFolder() {
    stopTask(directoryTask_);
    listingTimer_.stop();
    setEntries({}, false);
    assignIfChanged(*this, selectedEntryIDs_, {});
    assignIfChanged(*this, selectedLargeFileIDs_, {});
    assignIfChanged(*this, folderMissing_, false);
    listedFolderBytes_.reset();
    setErrorMessage(std::nullopt);
    assignIfChanged(*this, isLoadingDirectory_, false);
    // With no open folder there is nothing to list, but the large file search below still runs if
    // that mode is on, since it falls back to the home folder.
    if (!pathStack_.empty()) startFolderListing();
    if (showsLargeFiles_) loadLargeFiles();
}

// Starts a worker for the top folder and resets the hand-over state. It leaves the current rows
// alone: after a move they stay visible until the first new batch replaces them.
void AnalyzeViewModel::startFolderListing() {
    if (pathStack_.empty()) return;
    const std::string folder = pathStack_.back();
    assignIfChanged(*this, isLoadingDirectory_, true);
    std::stop_source stop;
    directoryTask_ = stop;
    const std::uint64_t listing = ++listingID_;
    // A new inbox for each listing: a stopped worker that is still busy fills the one it holds, so
    // its children cannot mix with those of the new folder.
    auto inbox = std::make_shared<ListingInbox>();
    listingInbox_ = inbox;
    // Makes the first batch replace the rows; later batches are appended.
    listingBufferEmpty_ = true;
    listingBacklog_.clear();
    listingBacklogTaken_ = 0;
    listingExpected_ = 0;
    listingEnd_.reset();
    listingTimer_.start();
    // The worker hands the children over as they come (the main thread takes them in every
    // kBatchIntervalMs) and, at the end, sorts its own copy of them, so the main thread never sorts a
    // listing.
    runCancellableDetached(
        TaskPriority::userInitiated, stop.get_token(), this,
        [scanner = scanner_, folder, cache = sizeCache_, home = sources_.homePath, inbox,
         sortOrder = listingSortOrder_](std::stop_token token) {
            ListingEnd end;
            std::vector<AnalyzeEntry> listed;
            ScanProgress progress;
            try {
                // Each of the scanner's sizing threads judges the entries it sized with its own refusals.
                const ProtectionCheckMaker protection = [] {
                    // MoveRefusals owns a unique_ptr and cannot be copied itself; behind a
                    // shared_ptr the check can be.
                    return [refusals = std::make_shared<MoveRefusals>()](const std::string& path) {
                        return refusals->of(path);
                    };
                };
                DiskScanner::Stream stream =
                    scanner.scan(folder, cache, home, protection, ScanControl(token, &progress));
                while (std::optional<std::vector<ScanEntry>> batch = stream.nextBatch()) {
                    std::vector<AnalyzeEntry> children;
                    children.reserve(batch->size());
                    for (ScanEntry& entry : *batch)
                        children.push_back({entry.id, std::move(entry.url), entry.isDirectory,
                                            entry.allocatedBytes, entry.isReadable, entry.identity,
                                            std::move(entry.protectionReason)});
                    // The folder's item count is known once its first items are sized: the lists are
                    // made that long once, instead of growing (and moving) step by step.
                    const bool first = listed.empty();
                    // The count is a signed number, so it is raised to 0 before the cast; a
                    // negative value would turn into an enormous reservation.
                    const auto expected = first ? static_cast<std::size_t>(std::max<std::int64_t>(
                                                      0, progress.snapshot().totalItems))
                                                : 0;
                    if (first) listed.reserve(expected);
                    // The worker's own list takes copies first, because the children are moved
                    // into the inbox afterwards. Turning the order round would leave emptied
                    // entries in the list to be sorted.
                    listed.insert(listed.end(), children.begin(), children.end());
                    // Taken after the batch has been built, so the main thread waits no longer
                    // than the hand-over itself takes.
                    std::lock_guard lock(inbox->mutex);
                    if (first) {
                        inbox->expected = expected;
                        inbox->entries.reserve(expected);
                    }
                    inbox->entries.insert(inbox->entries.end(), std::make_move_iterator(children.begin()),
                                          std::make_move_iterator(children.end()));
                }
            } catch (const std::system_error& error) {
                end.failure = static_cast<int>(failureOfErrno(error.code().value()));
                return end;
            } catch (const std::exception&) {
                end.failure = static_cast<int>(ReadFailure::other);
                return end;
            }
            if (token.stop_requested()) return end;
            // Read at the end and not captured at the start, so an order chosen while the listing
            // ran is already used here. The order is recorded with the result so that
            // finishListing can see whether it still holds.
            end.order = sortOrder->load();
            // The ids are noted before the list is moved into the sort; afterwards nothing else
            // would tell in which order the children came.
            std::vector<Uuid> arrival;
            arrival.reserve(listed.size());
            for (const AnalyzeEntry& child : listed) arrival.push_back(child.id);
            std::vector<AnalyzeEntry> order = sorted(std::move(listed), end.order);
            end.keepsArrivalOrder =
                std::equal(order.begin(), order.end(), arrival.begin(), arrival.end(),
                           [](const AnalyzeEntry& child, const Uuid& id) { return child.id == id; });
            end.sorted = std::make_shared<const std::vector<AnalyzeEntry>>(std::move(order));
            return end;
        },
        [this, listing](ListingEnd end) { listingEnded(listing, std::move(end)); }, *sources_.readingPool);
}

// Moves children from the inbox to the backlog and from there, in limited steps, to the rows. It
// is called by the timer, by its own queued follow-up and by listingEnded, and it works on the
// current listing's state whichever of them calls. Without a running task it does nothing.
void AnalyzeViewModel::takeListingBatch() {
    if (!directoryTask_ || !listingInbox_) return;
    if (listingBacklogTaken_ >= listingBacklog_.size()) {
        listingBacklog_.clear();
        listingBacklogTaken_ = 0;
        std::lock_guard lock(listingInbox_->mutex);
        // Swapping takes the whole inbox in constant time, so the lock is held for a moment even
        // when thousands of entries wait.
        listingBacklog_.swap(listingInbox_->entries);
        listingExpected_ = listingInbox_->expected;
    } else if (listingEnd_) {
        std::lock_guard lock(listingInbox_->mutex);
        listingBacklog_.insert(listingBacklog_.end(), std::make_move_iterator(listingInbox_->entries.begin()),
                               std::make_move_iterator(listingInbox_->entries.end()));
        listingInbox_->entries.clear();
    }
    if (listingBacklogTaken_ < listingBacklog_.size()) {
        // Once the worker has ended (its sorted list is ready), every child left is taken in this step.
        const std::size_t left = listingBacklog_.size() - listingBacklogTaken_;
        // While the worker runs, a step is limited so that the main thread stays responsive. If
        // the limit were 100, a backlog of 250 would be taken as 100, 100 and 50.
        const std::size_t count = listingEnd_ ? left : std::min(kListingRowsPerStep, left);
        const auto first = listingBacklog_.begin() + static_cast<std::ptrdiff_t>(listingBacklogTaken_);
        std::vector<AnalyzeEntry> batch(std::make_move_iterator(first),
                                        std::make_move_iterator(first + static_cast<std::ptrdiff_t>(count)));
        listingBacklogTaken_ += count;
        // A listing's first children replace what an earlier listing left (rows kept after a move).
        if (listingBufferEmpty_) {
            listingBufferEmpty_ = false;
            setEntries(std::move(batch), true);
        } else {
            // The first batch created a vector of its own size. Reserving the expected count once
            // lets the following batches append without moving the rows already there; after that
            // the capacity suffices and the test fails.
            if (listingExpected_ > entries_->capacity()) entries_->reserve(listingExpected_);
            appendArrivedEntries(std::move(batch));
        }
    }
    // The end result waits until each handed-over child is in the rows, because the sorted list is
    // checked against the number of entries.
    if (listingBacklogTaken_ >= listingBacklog_.size() && listingEnd_) {
        ListingEnd end = std::move(*listingEnd_);
        listingEnd_.reset();
        finishListing(std::move(end));
        return;
    }
    // What is left is taken in the next turn of the event loop.
    if (listingBacklogTaken_ < listingBacklog_.size() && !listingTakeQueued_) {
        listingTakeQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            listingTakeQueued_ = false;
            takeListingBatch();
        });
    }
}

// Drops the result of a listing that was replaced or stopped. The listing check has to come first,
// as the next test dereferences directoryTask_. The timer is no longer needed: with the end result
// stored, a single step takes all that is left.
void AnalyzeViewModel::listingEnded(std::uint64_t listing, ListingEnd end) {
    if (!isCurrentListing(listing) || directoryTask_->stop_requested()) return;
    listingTimer_.stop();
    listingEnd_ = std::move(end);
    takeListingBatch();
}

void AnalyzeViewModel::finishListing(ListingEnd end) {
    directoryTask_.reset();
    listingInbox_.reset();
    // Swapping with an empty temporary releases the memory; clear would keep the capacity of a
    // large folder's backlog.
    std::vector<AnalyzeEntry>().swap(listingBacklog_);
    listingBacklogTaken_ = 0;
    // A failure can come after some children were already shown. They are removed, so a partial
    // list does not stand beside the error message.
    if (end.failure != static_cast<int>(ReadFailure::none)) {
        setEntries({}, false);
        assignIfChanged(*this, isLoadingDirectory_, false);
        assignIfChanged(*this, folderMissing_, end.failure == static_cast<int>(ReadFailure::missing));
        setErrorMessage(readFailureText(static_cast<ReadFailure>(end.failure)));
        return;
    }
    // The folder's own measured size, as its row above shows it, when the cache holds it.
    if (const auto measured = pathStack_.empty() ? std::nullopt : sizeCache_->lookup(pathStack_.back()))
        listedFolderBytes_ = measured->bytes;
    assignIfChanged(*this, isLoadingDirectory_, false);
    // The worker's sorted list stands when it holds these children in the order in use; else (the order
    // changed meanwhile) they are sorted here.
    if (!end.sorted || end.order != sortOrder_ || end.sorted->size() != entries_->size()) {
        resortEntries();
        return;
    }
    // The rows already stand in the sorted order, so they serve as they are and a second list of
    // the same entries is not kept.
    if (end.keepsArrivalOrder && !sortedEntries_) return;
    sortedEntries_ = std::move(end.sorted);
    ++entriesRevision_;
    emit changed();
}

// Mode, order, threshold and the large-file search
// -------------------------------------------------------------------

void AnalyzeViewModel::setShowsLargeFiles(bool on) {
    if (on == showsLargeFiles_) return;
    assignIfChanged(*this, showsLargeFiles_, on);
    assignIfChanged(*this, selectedEntryIDs_, {});
    assignIfChanged(*this, selectedLargeFileIDs_, {});
    if (on) {
        loadLargeFiles();
        return;
    }
    stopTask(largeFilesTask_);
    assignIfChanged(*this, largeFiles_, {});
    assignIfChanged(*this, isLoadingLargeFiles_, false);
}

void AnalyzeViewModel::setSortOrder(EntrySortOrder order) {
    if (order == sortOrder_) return;
    assignIfChanged(*this, sortOrder_, order);
    // A running listing reads this when it sorts at its end. The rows shown so far are sorted
    // right after.
    listingSortOrder_->store(order);
    resortEntries();
}

void AnalyzeViewModel::setLargeFilesThreshold(LargeFilesThreshold threshold) {
    if (threshold == largeFilesThreshold_) return;
    assignIfChanged(*this, largeFilesThreshold_, threshold);
    if (showsLargeFiles_) loadLargeFiles();
}

// Restarts the search for the current folder and threshold. The old results and their selection go
// at once, so rows of another folder are not shown while the new search runs.
void AnalyzeViewModel::loadLargeFiles() {
    stopTask(largeFilesTask_);
    assignIfChanged(*this, largeFiles_, {});
    assignIfChanged(*this, selectedLargeFileIDs_, {});
    assignIfChanged(*this, folderMissing_, false);
    setErrorMessage(std::nullopt);
    assignIfChanged(*this, isLoadingLargeFiles_, true);
    const std::string root = currentFolderURL();
    // The enumerator's own value is the minimum size handed to the finder.
    const auto minimum = static_cast<std::int64_t>(largeFilesThreshold_);
    std::stop_source stop;
    largeFilesTask_ = stop;
    const std::uint64_t search = ++searchID_;
    runCancellableDetached(
        TaskPriority::userInitiated, stop.get_token(), this,
        [find = sources_.findLargeFiles, root, minimum](std::stop_token token) {
            LargeFileSearchEnd end;
            try {
                ScanResult<std::vector<LargeFile>> found = find(root, minimum, kLargeFileLimit, token);
                end.files = std::move(found.value);
                // Made on the worker, for this loop alone. Files next to each other from the same
                // folder share its resolved path; a change of folder resolves again.
                MoveRefusals refusals;
                for (LargeFile& file : end.files) file.protectionReason = refusals.of(file.url);
                end.stopped = found.stopped;
            } catch (const FileReadError& error) {
                // A read error other than missing permission is reported as a folder that no
                // longer exists.
                end.failure = static_cast<int>(error.code() == FileReadError::Code::noPermission
                                                   ? ReadFailure::denied
                                                   : ReadFailure::missing);
            } catch (const std::exception&) {
                end.failure = static_cast<int>(ReadFailure::other);
            }
            return end;
        },
        [this, search](LargeFileSearchEnd end) { largeFileSearchEnded(search, std::move(end)); },
        *sources_.readingPool);
}

// The tests go from left to right: the number rules out an earlier search, and the task has to be
// present before its stop state can be read. A finished search plays the sound and is announced, a
// failed one shows its message instead.
void AnalyzeViewModel::largeFileSearchEnded(std::uint64_t search, LargeFileSearchEnd end) {
    if (search != searchID_ || !largeFilesTask_ || largeFilesTask_->stop_requested()) return;
    largeFilesTask_.reset();
    if (end.failure != static_cast<int>(ReadFailure::none)) {
        assignIfChanged(*this, largeFiles_, {});
        assignIfChanged(*this, isLoadingLargeFiles_, false);
        assignIfChanged(*this, folderMissing_, end.failure == static_cast<int>(ReadFailure::missing));
        setErrorMessage(readFailureText(static_cast<ReadFailure>(end.failure)));
        return;
    }
    assignIfChanged(*this, largeFiles_, std::move(end.files));
    assignIfChanged(*this, isLoadingLargeFiles_, false);
    services_.playSound(SystemSound::finished);
    emit announcement(localizedText(kScanComplete));
}

// Corrects known sizes by what the move carried in and out, so nothing has to be measured again.
// It starts from the entries as they are, so the moved rows must have been removed before.
void AnalyzeViewModel::applyMovedSizes(const std::vector<MovedItem>& moved) {
    // `path` is `folder` or lies inside it.
    const auto within = [](const std::string& path, const std::string& folder) {
        // The slash keeps /a/bc out of /a/b. The root folder already ends in one, and adding
        // another would make it contain nothing. An empty path lies in no folder.
        return !path.empty() && (path == folder || path.starts_with(folder == "/" ? folder : folder + "/"));
    };
    // What a folder gained or lost: the items that went into it, less those that left it.
    const auto change = [&](const std::string& folder) {
        std::int64_t delta = 0;
        for (const MovedItem& item : moved) {
            // A folder that was itself moved has not lost any of its contents, so it is not
            // treated as left by itself.
            const bool left = within(item.from, folder) && item.from != folder;
            const bool came = item.to && within(*item.to, folder);
            if (left && !came) delta -= item.bytes;
            if (came && !left) delta += item.bytes;
        }
        return delta;
    };
    std::vector<AnalyzeEntry> entries = *entries_;
    bool entriesChanged = false;
    for (AnalyzeEntry& entry : entries) {
        if (!entry.isDirectory || !entry.allocatedBytes) continue;
        if (const std::int64_t delta = change(fs::standardizePath(entry.url)); delta != 0) {
            // Cut off at 0 because the folder and the item may have been measured at different
            // times: 10 known bytes less 30 moved would otherwise be negative.
            entry.allocatedBytes = std::max<std::int64_t>(0, *entry.allocatedBytes + delta);
            entriesChanged = true;
        }
    }
    if (entriesChanged) setEntries(std::move(entries), false);
    if (listedFolderBytes_ && !pathStack_.empty())
        listedFolderBytes_ =
            std::max<std::int64_t>(0, *listedFolderBytes_ + change(fs::standardizePath(pathStack_.back())));
    std::vector<OverviewRoot> roots = overviewRoots_;
    for (OverviewRoot& root : roots) {
        if (root.measurement.kind != DirectoryMeasurement::Kind::measured) continue;
        root.measurement.bytes =
            std::max<std::int64_t>(0, root.measurement.bytes + change(fs::standardizePath(root.url)));
    }
    assignIfChanged(*this, overviewRoots_, std::move(roots));
}

// While the folder is loading, the growing sum of its children is returned. Afterwards the
// folder's cached size takes precedence if there was one, and the sum remains the fallback.
std::optional<std::int64_t> AnalyzeViewModel::folderBytes() const {
    if (listedFolderBytes_ && !isLoadingDirectory_) return listedFolderBytes_;
    return childrenBytes_;
}

// Share relative to the largest file found: 50 of 200 gives 0.25. Sizes below 1 give 0, and the
// divisor is at least 1.
double AnalyzeViewModel::largeFileFraction(const LargeFile& file) const {
    if (file.allocatedBytes < 1) return 0;
    std::int64_t largest = 0;
    for (const LargeFile& other : largeFiles_) largest = std::max(largest, other.allocatedBytes);
    const double divisor = largest >= 2 ? static_cast<double>(largest) : 1.0;
    return std::min(1.0, static_cast<double>(file.allocatedBytes) / divisor);
}

// Selection and the move
// -------------------------------------------------------------------------------------------

void AnalyzeViewModel::setSelectedEntryIDs(std::unordered_set<Uuid> ids) {
    // Protected rows are taken out of whatever is asked for, so the selection counts and
    // allSelected can rely on their absence.
    for (const AnalyzeEntry& entry : *entries_)
        if (entry.protectionReason) ids.erase(entry.id);
    assignIfChanged(*this, selectedEntryIDs_, std::move(ids));
}

void AnalyzeViewModel::setSelectedLargeFileIDs(std::unordered_set<Uuid> ids) {
    for (const LargeFile& file : largeFiles_)
        if (file.protectionReason) ids.erase(file.id);
    assignIfChanged(*this, selectedLargeFileIDs_, std::move(ids));
}

// Compares counts instead of sets, which works because the setters drop protected rows. Of 5 rows
// with 1 protected, 4 selected ones mean all. A count of 0 is not "all", so an empty folder does
// not appear fully selected.
bool AnalyzeViewModel::allSelected() const {
    std::size_t rows = movableEntries_;
    if (showsLargeFiles_) {
        rows = 0;
        for (const LargeFile& file : largeFiles_) rows += file.protectionReason ? 0 : 1;
    }
    const std::int64_t count = selectedCount();
    return count > 0 && static_cast<std::size_t>(count) == rows;
}

// A partial selection becomes a full one; a full one is cleared. Protected rows are left out of
// the comparison set, as the stored selection cannot contain them.
void AnalyzeViewModel::toggleSelectAll() {
    std::unordered_set<Uuid> all;
    if (showsLargeFiles_) {
        for (const LargeFile& file : largeFiles_)
            if (!file.protectionReason) all.insert(file.id);
        setSelectedLargeFileIDs(selectedLargeFileIDs_ == all ? std::unordered_set<Uuid>() : all);
    } else {
        for (const AnalyzeEntry& entry : sortedEntries())
            if (!entry.protectionReason) all.insert(entry.id);
        setSelectedEntryIDs(selectedEntryIDs_ == all ? std::unordered_set<Uuid>() : all);
    }
}

std::int64_t AnalyzeViewModel::selectedCount() const {
    return static_cast<std::int64_t>(showsLargeFiles_ ? selectedLargeFileIDs_.size()
                                                      : selectedEntryIDs_.size());
}

// An empty selection totals 0, but one selected entry of unknown size makes the whole total
// unknown instead of too small. Large files always carry a size, so their branch has no such case.
std::optional<std::int64_t> AnalyzeViewModel::selectionTotals() const {
    std::int64_t total = 0;
    if (showsLargeFiles_ ? selectedLargeFileIDs_.empty() : selectedEntryIDs_.empty()) return total;
    if (showsLargeFiles_) {
        for (const LargeFile& file : largeFiles_)
            if (selectedLargeFileIDs_.contains(file.id)) total += file.allocatedBytes;
        return total;
    }
    for (const AnalyzeEntry& entry : *entries_) {
        if (!selectedEntryIDs_.contains(entry.id)) continue;
        if (!entry.allocatedBytes) return std::nullopt;
        total += *entry.allocatedBytes;
    }
    return total;
}

// Records what is to be moved and asks for confirmation; nothing is moved here. Requests during a
// run are ignored because moveEnded empties the pending targets and would wipe them. The identity
// from the listing goes along with the path.
void AnalyzeViewModel::requestMoveSelected() {
    if (isExecuting_) return;
    std::vector<TrashTarget> targets;
    if (showsLargeFiles_) {
        for (const LargeFile& file : largeFiles_)
            if (selectedLargeFileIDs_.contains(file.id) && !file.protectionReason)
                targets.push_back({file.url, file.allocatedBytes, file.identity});
    } else {
        for (const AnalyzeEntry& entry : *entries_)
            if (selectedEntryIDs_.contains(entry.id) && !entry.protectionReason)
                targets.push_back({entry.url, entry.allocatedBytes, entry.identity});
    }
    if (targets.empty()) return;
    assignIfChanged(*this, pendingTrashTargets_, std::move(targets));
    assignIfChanged(*this, showTrashConfirmation_, true);
}

// The url may belong to a row of either list, so both are searched for a protected match. A url
// found in neither is accepted.
void AnalyzeViewModel::requestMoveToTrash(const std::string& url, std::optional<std::int64_t> sizeInBytes,
                                          std::optional<fs::EntryIdentity> identity) {
    if (isExecuting_) return;
    const auto protectedAt = [&url](const auto& item) { return item.url == url && item.protectionReason; };
    if (std::any_of(entries_->begin(), entries_->end(), protectedAt) ||
        std::any_of(largeFiles_.begin(), largeFiles_.end(), protectedAt))
        return;
    assignIfChanged(*this, pendingTrashTargets_, std::vector<TrashTarget>{{url, sizeInBytes, identity}});
    assignIfChanged(*this, showTrashConfirmation_, true);
}

// Returns no total when nothing is pending or when one target's size is unknown, so a sum that is
// too low is not shown.
std::optional<std::int64_t> AnalyzeViewModel::pendingTrashBytes() const {
    if (pendingTrashTargets_.empty()) return std::nullopt;
    std::int64_t total = 0;
    for (const TrashTarget& target : pendingTrashTargets_) {
        if (!target.sizeInBytes) return std::nullopt;
        total += *target.sizeInBytes;
    }
    return total;
}

void AnalyzeViewModel::cancelTrashConfirmation() {
    assignIfChanged(*this, pendingTrashTargets_, {});
    assignIfChanged(*this, showTrashConfirmation_, false);
}

// Changes the flag alone. The targets stay, unlike in cancelTrashConfirmation, so
// confirmMoveToTrash still finds them if the confirmation is hidden first.
void AnalyzeViewModel::setShowTrashConfirmation(bool shown) {
    assignIfChanged(*this, showTrashConfirmation_, shown);
}

void AnalyzeViewModel::dismissError() { setErrorMessage(std::nullopt); }

void AnalyzeViewModel::confirmMoveToTrash() {
    assignIfChanged(*this, showTrashConfirmation_, false);
    if (pendingTrashTargets_.empty() || isExecuting_) return;
    // Asked before the run is set up: if removal_ refuses, the reason is shown and the pending
    // targets are dropped, so trying again starts with a new request.
    if (std::optional<QString> refusal = removal_.refusalWithoutHistory(activityStore_)) {
        setErrorMessage(std::move(refusal));
        assignIfChanged(*this, pendingTrashTargets_, {});
        return;
    }
    assignIfChanged(*this, isExecuting_, true);
    std::vector<Candidate> candidates;
    const std::string reason = localized(kManualReason);
    for (const TrashTarget& target : pendingTrashTargets_) {
        candidates.push_back(trashCandidateFor(ReviewedEntry{.path = target.url,
                                                             .sizeInBytes = target.sizeInBytes,
                                                             .identity = target.identity,
                                                             .category = CleanCategoryID::analyzeManual(),
                                                             .reason = reason,
                                                             .risk = RiskLevel::moderate,
                                                             .isRebuildable = false}));
    }
    // The coordinator is built on the run's thread (it reads the file system); the size cache forgets the
    // gone items there too, so it is pruned even when this model is gone by the end.
    removal_.start<MoveReport>(
        this, activityStore_,
        [candidates = std::move(candidates), move = sources_.moveToTrash, cache = sizeCache_,
         trashFolderOf = sources_.trashFolderOf, progress = removalProgress_.start()](
            std::shared_ptr<SessionDeletionLog> log, std::stop_token token) {
            MoveReport report;
            // Marks that the run's body was entered. moveEnded takes a report without it as a run
            // that never began.
            report.started = true;
            // Each item moved to the home Trash leaves a small note of where it came from in its info
            // folder; what that folder grew by belongs to the folders around the Trash too.
            const std::string info = fs::standardizePath(homeTrashFolder().infoPath());
            const auto infoBytes = [&info] {
                return FastDirectorySizer::measureDirectorySize(info, std::nullopt, "/")
                    .value.bytes.value_or(0);
            };
            // Taken before the move so that the growth of the info folder can be worked out
            // afterwards.
            const std::int64_t infoBefore = infoBytes();
            report.run = move(candidates, log, token, progress);
            for (const OperationResult& result : report.run.results) {
                if (!isGone(result.outcome)) continue;
                // The size stored for the old path no longer holds and must not be served if
                // something new appears there.
                cache->invalidate(DirectorySizeCache::key(result.candidate.path));
                // A trashed item still takes its room, in the Trash: the folders around it hold more now.
                std::optional<std::string> to;
                // An item that was already missing gets no destination, as its bytes did not go to
                // the Trash.
                if (result.outcome.kind == OperationOutcome::Kind::trashed) {
                    to = trashFolderOf(result.candidate);
                    if (to) cache->invalidate(DirectorySizeCache::key(*to));
                }
                // An unknown size is reported as 0, so the folders around it stay unchanged
                // instead of being corrected by a guess.
                report.moved.push_back({fs::standardizePath(result.candidate.path), to,
                                        result.candidate.sizeInBytes.value_or(0)});
            }
            // The growth is added as one more item with an empty origin, which lies in no folder,
            // so it is gained and nowhere lost. If the info folder went from 4096 to 12288 bytes,
            // the folders around it gain 8192.
            if (std::any_of(report.moved.begin(), report.moved.end(),
                            [](const MovedItem& item) { return item.to.has_value(); }))
                report.moved.push_back({std::string(), info, infoBytes() - infoBefore});
            report.cancelled = token.stop_requested();
            return report;
        },
        [this](MoveReport report) { moveEnded(std::move(report)); });
}

// Brings the screen in line with the report. The running state is cleared first, for each kind of
// end, so a new move can be requested even after one that did not start.
void AnalyzeViewModel::moveEnded(MoveReport report) {
    removalProgress_.finish();
    assignIfChanged(*this, isExecuting_, false);
    assignIfChanged(*this, pendingTrashTargets_, {});
    if (!report.started) {
        // Nothing was touched: the rows and the selection stay, with the reason.
        removal_.tellNotStarted(*this, errorMessage_);
        return;
    }
    if (report.cancelled) return;

    const std::vector<OperationResult>& results = report.run.results;
    std::unordered_set<std::string> gone;
    std::optional<QString> firstProblem;
    for (const OperationResult& result : results) {
        if (isGone(result.outcome)) {
            gone.insert(result.candidate.path);
        } else if (!firstProblem && result.outcome.kind == OperationOutcome::Kind::refusedProtected) {
            firstProblem = localizedFilled(kProtectedItemText, refusalReasonText(result.outcome.text));
        } else if (!firstProblem && result.outcome.kind == OperationOutcome::Kind::failed) {
            firstProblem = QString::fromStdString(result.outcome.text);
        }
    }
    if (!gone.empty()) {
        std::vector<AnalyzeEntry> kept;
        for (const AnalyzeEntry& entry : *entries_)
            if (!gone.contains(entry.url)) kept.push_back(entry);
        // The rows are replaced before the sizes are corrected. The other way round, the
        // uncorrected copies in `kept` would overwrite the new sizes.
        setEntries(std::move(kept), false);
        applyMovedSizes(report.moved);
        std::vector<LargeFile> files;
        for (const LargeFile& file : largeFiles_)
            if (!gone.contains(file.url)) files.push_back(file);
        assignIfChanged(*this, largeFiles_, std::move(files));
        // A listing under way may already have read the items that are now gone, so it starts
        // over. Calling startFolderListing directly keeps the present rows until its first batch
        // arrives.
        if (isLoadingDirectory_) {
            stopTask(directoryTask_);
            startFolderListing();
        }
        if (isLoadingLargeFiles_) loadLargeFiles();
        // The root sizes were corrected above, but the overview is still marked as not loaded.
        assignIfChanged(*this, hasLoadedOverview_, false);
    }
    // Cleared even when items were refused, since a selection left over would still include the
    // ids of rows that have gone.
    assignIfChanged(*this, selectedEntryIDs_, {});
    assignIfChanged(*this, selectedLargeFileIDs_, {});

    // A history entry that could not be saved stopped the run: what was moved stays moved.
    if (report.run.historyFailed) {
        const QString stopped = removal_.stoppedByHistory();
        setErrorMessage(stopped);
        emit announcement(stopped);
        return;
    }
    // With a single item its own problem says everything. With several, for example one refusal
    // among three results, the text points to Activity instead of naming just the first.
    if (firstProblem) setErrorMessage(results.size() < 2 ? *firstProblem : localizedText(kSomeRefusedText));
    services_.playOutcomeSound(results);
    emit announcement(localizedText(kCleanupComplete));
}

}  // namespace novra
