#pragma once
// The state and flow of the Photos screen: asks for the user's permission to read the photo library,
// analyses it into duplicate, similar and blurry groups, keeps the user's selection of photos to delete
// (never every photo of a duplicates or similar group the user selected entirely) and deletes the chosen
// photos to the Trash through the remover, one history record each, keeping the photos widget fact current.
//
// Lives on the main thread (Qt Core only). The analysis runs as detached work whose progress the model
// samples a few times a second; the deletion runs on a removal thread registered with RemovalRunRegistry.

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/photos/photo_group.h"
#include "app/engines/scan_control.h"
#include "app/features/photos/model/photo_removal.h"
#include "app/finders/photos/photo_library_analyzer.h"
#include "app/ui/tasks/assign_if_changed.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/removal_flow.h"
#include "app/ui/tasks/screen_services.h"
#include "app/ui/text/move_outcome_text.h"
#include "platform/desktop/sound_player.h"
#include "platform/photos/photo_library_access.h"

namespace novra {

class RemovalRunRegistry;

// Progress of the running analysis: photos handled and photos fetched.
struct PhotoAnalysisProgress {
    std::int64_t done = 0;
    std::int64_t total = 0;
    friend bool operator==(const PhotoAnalysisProgress&, const PhotoAnalysisProgress&) = default;
};

// Where the photos come from. Every member may stay empty for the live one.
struct PhotosSources {
    // The library's folder; empty: the desktop's Pictures folder of the real home (user-dirs.dirs).
    std::string libraryRoot{};
    // Asks the user, in the application's own words, whether Novra may read and change the photo library;
    // true when the user agreed. Main thread. Empty: the user is not asked and access stays undecided.
    std::function<bool()> askAccess{};
    // Where the analysis runs; null: the shared detached pool.
    DetachedWorkPool* readingPool = nullptr;
    // Analyses the library on a worker thread; empty: the photo library analyzer over the library's folder.
    std::function<ScanResult<PhotoAnalysisResult>(ScanControl control)> analyzeLibrary{};
};

// What a deletion did, one item per photo: the photos now in the Trash and their sizes, those the safety
// policy refused, and as failed every other photo that stayed (a photo already gone counts nowhere).
MoveOutcome photoMoveOutcome(const PhotoRemovalReport& report);

class PhotosViewModel : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle, denied, analyzing, review, deleting };

    // How often the running analysis's counters are read into `progress`.
    static constexpr int kProgressIntervalMs = 100;
    static constexpr const char* kKeeperNotice =
        "Kept one photo from each group you selected entirely, so no photo is lost.";

    explicit PhotosViewModel(ScreenServices services, PhotosSources sources = {}, QObject* parent = nullptr);
    // Stops a running analysis; a deletion goes on and publishes nothing.
    ~PhotosViewModel() override;

    // Fields ----------------------------------------------------------------------------------------
    Phase phase() const { return phase_; }
    PhotoLibraryAccess::Status libraryAccess() const { return libraryAccess_; }
    const std::optional<PhotoAnalysisProgress>& progress() const { return progress_; }
    const std::vector<PhotoGroup>& groups() const { return groups_; }
    std::int64_t analyzedCount() const { return analyzedCount_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    const std::optional<QString>& notice() const { return notice_; }
    // What the last deletion did, one item per photo (photoMoveOutcome); none before the first deletion,
    // from the start of an analysis or of another deletion, and after a deletion that failed before its
    // first photo.
    const std::optional<MoveOutcome>& lastMove() const { return lastMove_; }
    // lastMove() as the sentence the screen shows.
    std::optional<QString> movedText() const;
    const PhotoIDSet& selection() const { return selection_; }
    PhotoGroupKind filter() const { return filter_; }
    bool showConfirmation() const { return showConfirmation_; }
    bool hasAnalysisTask() const { return task_.has_value(); }
    const std::shared_ptr<ActivityStore>& store() const { return store_; }
    const std::string& libraryRoot() const { return root_; }
    // The library's folder as the user knows it: "~/Bilder" below the real home, else its whole path.
    QString libraryFolderText() const;

    // The flow ------------------------------------------------------------------------------------------
    // Makes the history store over `container` the first time, reads the stored answer about the photo
    // library and, from idle, shows the access notice when the answer is a refusal.
    void prepare(std::shared_ptr<const HistoryContainer> container);
    // Starts an analysis unless one is running or photos are being deleted: asks for access while it is
    // undecided, then analyses the library when it may be read.
    void analyze();
    // Stops the analysis; an analysing or reviewing screen returns to idle. A deletion goes on.
    void cancel();
    // After the user was sent to the settings: asks the application's question again and, when the user
    // agrees now, stores the permission and leaves the access notice for the introduction.
    void askAccessAgain();
    // The confirmation's action: applies the keeper guard (with its notice) and deletes `selectedPhotos`.
    // Refused, with the history text and Basso, without a history store.
    void deleteSelected();

    void toggleSelection(const std::string& id);
    void setSelection(PhotoIDSet selection);
    void setFilter(PhotoGroupKind filter);
    void setShowConfirmation(bool shown);
    // Adds the select-all set of the filter to the selection, or removes it; nothing when it is empty.
    void setAllVisibleSelected(bool selected);
    // "Select All Visible": removes the visible set when all of it is selected, else adds it.
    void toggleVisibleSelection();

    // Derived -------------------------------------------------------------------------------------------
    bool allVisibleSelected() const;
    // True when the visible set is not empty and wholly selected ("Deselect All Visible").
    bool visibleSetSelected() const;
    std::int64_t photoCount(PhotoGroupKind kind) const;
    std::vector<PhotoSample> selectedPhotos() const;
    // The groups of the current filter, in order.
    std::vector<const PhotoGroup*> visibleGroups() const;

signals:
    // Some field changed (an equal write signals nothing).
    void changed();
    void phaseChanged(PhotosViewModel::Phase phase);
    void showConfirmationChanged(bool shown);
    // A text for assistive technologies, already localized.
    void announcement(const QString& text);

private:
    void setPhase(Phase phase);
    void sampleProgress();
    void analysisEnded(std::uint64_t analysis, ScanResult<PhotoAnalysisResult> result);
    void deletionEnded(PhotoRemovalReport report);

    ScreenServices services_;
    RemovalFlow removal_{services_};
    std::string root_;
    std::function<bool()> askAccess_;
    DetachedWorkPool* readingPool_;
    std::function<ScanResult<PhotoAnalysisResult>(ScanControl control)> analyzeLibrary_;

    Phase phase_ = Phase::idle;
    PhotoLibraryAccess::Status libraryAccess_ = PhotoLibraryAccess::Status::notDetermined;
    std::optional<PhotoAnalysisProgress> progress_;
    std::vector<PhotoGroup> groups_;
    std::int64_t analyzedCount_ = 0;
    std::optional<QString> lastError_;
    std::optional<QString> notice_;
    std::optional<MoveOutcome> lastMove_;
    PhotoIDSet selection_;
    PhotoGroupKind filter_ = PhotoGroupKind::duplicates;
    bool showConfirmation_ = false;
    std::optional<std::stop_source> task_;
    std::uint64_t analysisID_ = 0;
    std::shared_ptr<ScanProgress> scanProgress_;
    QTimer progressTimer_;
    std::shared_ptr<ActivityStore> store_;
};

}  // namespace novra
