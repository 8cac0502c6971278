#pragma once
// The state and flow of the disk analyzer: measures the overview roots, lists one folder at a time with
// each child's size, finds the largest files under the current folder, and moves what the user picks to
// the Trash in one history session. It only reads the disk, but for that move.
//
// Lives on the main thread (Qt Core only). Measurements, listings and searches run as detached work; the
// move runs on a thread of its own registered with RemovalRunRegistry. Listed children reach the model in
// batches about every 100 ms and running totals are sampled every 100 ms, so a large folder costs the main
// thread a few signals, not one per child; the folder's total and the selection's facts are kept as
// running figures; the listing's worker sorts the children when it ends and the model takes the sorted
// list over without copying it.

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/language/app_language.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/engines/analyzer/directory_size_cache.h"
#include "app/engines/analyzer/disk_scanner.h"
#include "app/engines/analyzer/large_file_finder.h"
#include "app/features/analyze/model/analyze_overview_measurer.h"
#include "app/ui/tasks/assign_if_changed.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/removal_flow.h"
#include "app/ui/tasks/run_progress_sampler.h"
#include "app/ui/tasks/screen_services.h"
#include "platform/desktop/sound_player.h"

namespace novra {

class RemovalRunRegistry;

// One child of the folder being browsed, as the scanner delivered it.
struct AnalyzeEntry {
    Uuid id;
    std::string url;
    bool isDirectory = false;
    std::optional<std::int64_t> allocatedBytes;  // absent when it could not be measured
    bool isReadable = false;
    // What stood at `url` when it was listed; the move leaves the path alone when another entry stands
    // there by then. Absent when the listing could not examine it.
    std::optional<fs::EntryIdentity> identity;
    // Why the remover would refuse to move it (a policy reason as stored, or a text of the remover's), read
    // when it was listed: such a row is shown protected and offers no move. None: it may be moved.
    std::optional<std::string> protectionReason{};

    friend bool operator==(const AnalyzeEntry&, const AnalyzeEntry&) = default;
};

// Where the model's readings and its move come from; an empty member takes the live one.
struct AnalyzeSources {
    // The real home folder (media libraries are recognised against it; the large-file search's root at
    // the overview). Empty: realHomeDirectoryPath().
    std::string homePath;
    AnalyzeOverviewMeasurer::Measure measureDirectory{};
    AnalyzeOverviewMeasurer::Readable isReadable{};
    // Measures one subfolder for the folder listing.
    DirectoryMeasurer measureListedFolder{};
    // The largest files below `root`; throws FileReadError like LargeFileFinder::find.
    std::function<ScanResult<std::vector<LargeFile>>(const std::string& root, std::int64_t minimumBytes,
                                                     std::size_t limit, std::stop_token stop)>
        findLargeFiles{};
    // The move of the confirmed candidates (moveSelectionToTrash); runs on the removal thread.
    SelectionMove moveToTrash{};
    // The folder an item moved to the Trash now lies in (the home Trash's files folder when the item was
    // on its volume), or none when not known; asked on the removal thread after the move.
    std::function<std::optional<std::string>(const Candidate& moved)> trashFolderOf{};
    DetachedWorkPool* readingPool = nullptr;
};

class AnalyzeViewModel : public QObject {
    Q_OBJECT

public:
    enum class LargeFilesThreshold : std::int64_t {
        mb100 = 104857600,
        mb500 = 524288000,
        gb1 = 1073741824,
    };
    enum class EntrySortOrder { size, name };

    struct DirectoryMeasurement {
        enum class Kind { pending, measuring, measured, unreadable, stopped };
        Kind kind = Kind::pending;
        std::int64_t bytes = 0;  // measuring: found so far; measured: the total

        friend bool operator==(const DirectoryMeasurement&, const DirectoryMeasurement&) = default;
    };

    struct OverviewRoot {
        QString title;
        std::string url;
        std::optional<QString> displayPath;
        DirectoryMeasurement measurement;

        friend bool operator==(const OverviewRoot&, const OverviewRoot&) = default;
    };

    struct TrashTarget {
        std::string url;
        std::optional<std::int64_t> sizeInBytes;
        std::optional<fs::EntryIdentity> identity;  // as listed or found; absent when not known

        friend bool operator==(const TrashTarget&, const TrashTarget&) = default;
    };

    // How often listed children are taken in, and running totals sampled.
    static constexpr int kBatchIntervalMs = 100;
    // While the folder is listed, at most this many listed children are taken in at once; the rest follow
    // in the next turns of the event loop. Once the listing's worker has ended (and sorted them), what is
    // left is taken in one step.
    static constexpr std::size_t kListingRowsPerStep = 4096;
    static constexpr std::size_t kLargeFileLimit = 20;

    // Where the overview's roots beside the home folder may be: the system's software folders, and the
    // folders where volumes are mounted.
    struct OverviewPlaces {
        std::vector<std::string> softwareFolders = {"/usr", "/opt"};
        std::vector<std::string> volumes;
        // The software folders above, and the volumes mounted below /media/<user>, /run/media/<user> and
        // /mnt.
        static OverviewPlaces system();
    };

    // The home folder, the software folders ("/usr" as the system's software, "/opt" as optional
    // software) and the mounted volumes (titled with their folder's name), all pending. Only folders that
    // exist become roots.
    static std::vector<OverviewRoot> defaultOverviewRoots(
        const std::string& homePath, const OverviewPlaces& places = OverviewPlaces::system());

    // `roots` none: the default roots of the real home folder.
    explicit AnalyzeViewModel(ScreenServices services, std::optional<std::vector<OverviewRoot>> roots = {},
                              AnalyzeSources sources = {}, QObject* parent = nullptr);
    // Stops the readings under way; a move goes on and publishes nothing.
    ~AnalyzeViewModel() override;

    // Fields --------------------------------------------------------------------------------------------
    const std::vector<OverviewRoot>& overviewRoots() const { return overviewRoots_; }
    const std::vector<std::string>& pathStack() const { return pathStack_; }
    // The current folder's children in arrival order, and in display order.
    const std::vector<AnalyzeEntry>& entries() const { return *entries_; }
    const std::vector<AnalyzeEntry>& sortedEntries() const {
        return sortedEntries_ ? *sortedEntries_ : *entries_;
    }
    // The display order as a list a view may share: it stays readable after the model has replaced it.
    // While it is the arrival order (`entries`), children arriving are added at its end; any other change
    // gives a new list.
    std::shared_ptr<const std::vector<AnalyzeEntry>> sharedSortedEntries() const {
        if (sortedEntries_) return sortedEntries_;
        return entries_;
    }
    const std::vector<LargeFile>& largeFiles() const { return largeFiles_; }
    EntrySortOrder sortOrder() const { return sortOrder_; }
    bool showsLargeFiles() const { return showsLargeFiles_; }
    LargeFilesThreshold largeFilesThreshold() const { return largeFilesThreshold_; }
    const std::unordered_set<Uuid>& selectedEntryIDs() const { return selectedEntryIDs_; }
    const std::unordered_set<Uuid>& selectedLargeFileIDs() const { return selectedLargeFileIDs_; }
    bool isLoadingOverview() const { return isLoadingOverview_; }
    bool isLoadingDirectory() const { return isLoadingDirectory_; }
    bool isLoadingLargeFiles() const { return isLoadingLargeFiles_; }
    bool isExecuting() const { return isExecuting_; }
    // How far the removal run in hand is (sampled a few times a second); the last run's counts after it.
    RunProgress removalProgress() const { return removalProgress_.progress(); }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    // The last listing or search failed because its folder does not exist (any more).
    bool folderMissing() const { return folderMissing_; }
    bool overviewSkippedMediaLibraries() const { return overviewSkippedMediaLibraries_; }
    bool showTrashConfirmation() const { return showTrashConfirmation_; }
    const std::vector<TrashTarget>& pendingTrashTargets() const { return pendingTrashTargets_; }
    bool hasLoadedOverview() const { return hasLoadedOverview_; }
    const std::shared_ptr<ActivityStore>& activityStore() const { return activityStore_; }
    const std::shared_ptr<DirectorySizeCache>& sizeCache() const { return sizeCache_; }
    std::int64_t maxEntryBytes() const { return maxEntryBytes_; }
    // What the current folder holds, counted as its row in the folder above counts it (a file with
    // several links once): the folder's measured size when one is known, else the known sizes of its
    // children, a file listed twice under two links once. None when no size is known.
    std::optional<std::int64_t> folderBytes() const;
    // Grows with every change of `entries` or `sortedEntries`, so a view rebuilds its rows only then.
    std::uint64_t entriesRevision() const { return entriesRevision_; }
    // Grows whenever `entries` is replaced rather than extended at its end.
    std::uint64_t entriesReplacements() const { return entriesReplacements_; }
    const std::string& homePath() const { return sources_.homePath; }

    // Set-up ----------------------------------------------------------------------------------------------
    // Makes the history store over `container` the first time; later calls change nothing.
    void configure(std::shared_ptr<const HistoryContainer> container);

    // The overview
    // ------------------------------------------------------------------------------------------- Measures
    // every root again (`refresh`: after emptying the size cache), replacing a run under way.
    void loadOverview(bool refresh);
    // Stops the overview run, the listing and the search; roots not measured yet show "stopped".
    void stop();
    // The root's share of the largest measured root, 0 to 1.
    double rootFraction(const OverviewRoot& root) const;
    // The sum of the measured roots, a root inside another measured root left out; none when none is.
    std::optional<std::int64_t> overviewMeasuredBytes() const;

    // Navigation ------------------------------------------------------------------------------------------
    void openFolder(const std::string& url);
    // Opens a readable folder; a media library or an unreadable folder sets a message instead.
    void openEntry(const AnalyzeEntry& entry);
    void goBack();
    // Keeps the first `count` folders of the stack (0: back to the overview) and lists again; nothing
    // when that would not shorten it.
    void truncatePath(std::size_t count);
    // Resets the listing and lists the folder on top of the stack; restarts a shown search.
    void loadCurrentFolder();
    // The last folder of the stack, else the home folder.
    std::string currentFolderURL() const;
    // The title of the root with this folder's path, else the folder's name.
    QString folderTitle(const std::string& url) const;

    // Mode, order, threshold
    // ---------------------------------------------------------------------------------
    void setShowsLargeFiles(bool on);
    void setSortOrder(EntrySortOrder order);
    void setLargeFilesThreshold(LargeFilesThreshold threshold);
    void resortEntries();
    // `entries` in display order: by size, largest first, an unknown size after every known one; or by
    // name as a file browser compares them. Stable: equal keys keep their order. Safe on any thread.
    static std::vector<AnalyzeEntry> sorted(std::vector<AnalyzeEntry> entries, EntrySortOrder order);
    void loadLargeFiles();
    double largeFileFraction(const LargeFile& file) const;

    // Selection and the move --------------------------------------------------------------------------------
    void setSelectedEntryIDs(std::unordered_set<Uuid> ids);
    void setSelectedLargeFileIDs(std::unordered_set<Uuid> ids);
    // Only rows that may be moved can be selected: protected ones are left out of every selection.
    // Selects every such row of the list in use, or none when all are selected already.
    void toggleSelectAll();
    // Every row of the list in use that may be moved is selected (and there is at least one).
    bool allSelected() const;
    std::int64_t selectedCount() const;
    // Bytes of the selection; none in folder mode when a selected entry's size is unknown.
    std::optional<std::int64_t> selectionTotals() const;
    void requestMoveSelected();
    // `identity`: what the listing or the search saw at `url` (AnalyzeEntry::identity, LargeFile::identity).
    // A protected row is not asked about: nothing happens.
    void requestMoveToTrash(const std::string& url, std::optional<std::int64_t> sizeInBytes,
                            std::optional<fs::EntryIdentity> identity = std::nullopt);
    // Sum of the pending targets' sizes; none when empty or a size is unknown.
    std::optional<std::int64_t> pendingTrashBytes() const;
    // The dialog's Cancel: forgets the targets and closes it.
    void cancelTrashConfirmation();
    // A dismissal of the dialog without a button: closes it.
    void setShowTrashConfirmation(bool shown);
    void confirmMoveToTrash();
    void dismissError();

signals:
    // Some field changed (an equal write signals nothing).
    void changed();
    // A text for assistive technologies, already localized.
    void announcement(const QString& text);

private:
    struct ListingInbox {
        std::mutex mutex;
        std::vector<AnalyzeEntry> entries;
        std::size_t expected = 0;  // how many items the folder holds, once the worker knows
    };
    // Why a listing or a search failed, as a number the main thread turns into its text (0: it did not);
    // else every child in the order `order` asked for when the listing ended, sorted by the listing's
    // worker, so the main thread only takes the list over.
    struct ListingEnd {
        int failure = 0;
        std::shared_ptr<const std::vector<AnalyzeEntry>> sorted;
        EntrySortOrder order = EntrySortOrder::size;
        bool keepsArrivalOrder = false;  // `sorted` is the arrival order
    };
    struct LargeFileSearchEnd {
        std::vector<LargeFile> files;
        int failure = 0;
        bool stopped = false;
    };
    // An item that left its place: where it was, where it went (none: not known) and its size.
    struct MovedItem {
        std::string from;
        std::optional<std::string> to;
        std::int64_t bytes = 0;
    };
    struct MoveReport {
        std::vector<MovedItem> moved;
        SelectionRunResults run;
        bool started = false;
        bool cancelled = false;
    };

    void setErrorMessage(std::optional<QString> message) {
        assignIfChanged(*this, errorMessage_, std::move(message));
    }
    void setEntries(std::vector<AnalyzeEntry> list, bool keepArrivalOrder);
    void appendArrivedEntries(std::vector<AnalyzeEntry> arrived);
    // Adds one child of `entries_` to the running figures below.
    void countEntry(const AnalyzeEntry& entry);
    void startFolderListing();
    void takeListingBatch();
    void listingEnded(std::uint64_t listing, ListingEnd end);
    void finishListing(ListingEnd end);
    void largeFileSearchEnded(std::uint64_t search, LargeFileSearchEnd end);
    void applyOverviewUpdate(const AnalyzeOverviewMeasurer::Update& update);
    void sampleOverviewProgress();
    void overviewJobEnded(std::uint64_t run);
    void moveEnded(MoveReport report);
    // The figures of the folders that held or now hold the moved items follow the move.
    void applyMovedSizes(const std::vector<MovedItem>& moved);
    bool isCurrentListing(std::uint64_t listing) const { return listing == listingID_ && directoryTask_; }

    ScreenServices services_;
    RemovalFlow removal_{services_};
    AnalyzeSources sources_;

    std::vector<OverviewRoot> overviewRoots_;
    std::vector<std::string> pathStack_;
    // Replaced as a whole by a new list (a view may still hold the old one); grows in place.
    std::shared_ptr<std::vector<AnalyzeEntry>> entries_ = std::make_shared<std::vector<AnalyzeEntry>>();
    // None while the display order is the arrival order.
    std::shared_ptr<const std::vector<AnalyzeEntry>> sortedEntries_;
    std::vector<LargeFile> largeFiles_;
    EntrySortOrder sortOrder_ = EntrySortOrder::size;
    // The order a listing's worker sorts in when it ends; follows `sortOrder_`.
    std::shared_ptr<std::atomic<EntrySortOrder>> listingSortOrder_ =
        std::make_shared<std::atomic<EntrySortOrder>>(EntrySortOrder::size);
    bool showsLargeFiles_ = false;
    LargeFilesThreshold largeFilesThreshold_ = LargeFilesThreshold::mb100;
    std::unordered_set<Uuid> selectedEntryIDs_;
    std::unordered_set<Uuid> selectedLargeFileIDs_;
    bool isLoadingOverview_ = false;
    bool isLoadingDirectory_ = false;
    bool isLoadingLargeFiles_ = false;
    bool isExecuting_ = false;
    RunProgressSampler removalProgress_;
    std::optional<QString> errorMessage_;
    bool overviewSkippedMediaLibraries_ = false;
    bool folderMissing_ = false;
    bool showTrashConfirmation_ = false;
    std::vector<TrashTarget> pendingTrashTargets_;
    bool hasLoadedOverview_ = false;
    std::int64_t maxEntryBytes_ = 1;
    // The current folder's measured size when its listing ended, when the size cache knew it.
    std::optional<std::int64_t> listedFolderBytes_;
    // Running figures of `entries_`, kept as children arrive: the known sizes (a file under two names
    // once, by the key of its device and inode in `childFiles_`) and the rows that may be moved.
    std::optional<std::int64_t> childrenBytes_;
    std::unordered_set<std::uint64_t> childFiles_;
    std::size_t movableEntries_ = 0;

    // One stop source per activity; none when it is not running.
    std::optional<std::stop_source> overviewTask_;
    std::optional<std::stop_source> directoryTask_;
    std::optional<std::stop_source> largeFilesTask_;

    std::shared_ptr<ActivityStore> activityStore_;
    DiskScanner scanner_;
    std::shared_ptr<DirectorySizeCache> sizeCache_ = std::make_shared<DirectorySizeCache>();

    std::uint64_t overviewID_ = 0;
    std::size_t overviewJobsLeft_ = 0;
    AnalyzeOverviewMeasurer::ProgressByRoot overviewProgress_;
    QTimer overviewTimer_;

    std::uint64_t listingID_ = 0;
    std::shared_ptr<ListingInbox> listingInbox_;
    bool listingBufferEmpty_ = true;  // the running listing has delivered nothing yet
    // Children taken from the inbox and not yet into `entries_` (from `listingBacklogTaken_` on).
    std::vector<AnalyzeEntry> listingBacklog_;
    std::size_t listingBacklogTaken_ = 0;
    std::size_t listingExpected_ = 0;
    bool listingTakeQueued_ = false;
    // The worker's end, applied once every child it listed is in `entries_`.
    std::optional<ListingEnd> listingEnd_;
    std::uint64_t entriesRevision_ = 0;
    std::uint64_t entriesReplacements_ = 0;
    QTimer listingTimer_;

    std::uint64_t searchID_ = 0;
};

}  // namespace novra
