#pragma once
// The model of the Homebrew reclaim sheet: reads the Homebrew folder directly (it never runs Homebrew),
// lists what can go in four sections (downloads in the cache, superseded formula versions, old app
// versions, formulae installed as dependencies that nothing needs), preselects the low-risk downloads,
// and moves what the user confirms to the Trash in one run with its history session. Lives on the
// main thread; the reading runs as detached work and the removal on a thread of its own, which goes on
// to its end when the sheet closes.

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

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/review_flow_phase.h"
#include "app/engines/scan_control.h"
#include "app/ui/tasks/assign_if_changed.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/removal_flow.h"
#include "app/ui/tasks/screen_services.h"

namespace novra {

class GrantedRootStore;

// Where the model's scan comes from; an empty member takes the live one.
struct HomebrewSources {
    DetachedWorkPool* readingPool = nullptr;  // null: the shared detached pool
    // What a scan reads (on a worker thread); empty: HomebrewViewModel::inspect.
    std::function<ScanResult<std::vector<Candidate>>(const std::string& prefix,
                                                     const std::string& cacheFolder, std::stop_token stop)>
        inspect{};
};

// Homebrew's download cache for `home`: "Homebrew" in the XDG cache folder as novra::baseFolder judges it
// ($XDG_CACHE_HOME, else "~/.cache"); "" when there is none.
std::string homebrewCacheFolder(const std::string& home);

class HomebrewViewModel : public QObject {
    Q_OBJECT
public:
    using Phase = ReviewFlowPhase;

    struct Section {
        CleanCategoryID category;
        QString title;  // in the interface language
        std::vector<Candidate> items;
    };

    // `services.preferences` holds the sound switch and the protected exceptions.
    explicit HomebrewViewModel(ScreenServices services, HomebrewSources sources = {},
                               QObject* parent = nullptr);

    Phase phase() const { return phase_; }
    // Everything the last scan found, in scan order.
    const std::vector<Candidate>& candidates() const { return candidates_; }
    // The last scan came back stopped before its end: `candidates` holds only what it had found.
    bool isPartialScan() const { return scanStopped_; }
    const std::set<Uuid>& selection() const { return selection_; }
    // One per item the last run handled, in plan order.
    const std::vector<OperationResult>& results() const { return results_; }
    bool showConfirmation() const { return showConfirmation_; }
    // Why the last run removed nothing or stopped early.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::shared_ptr<ActivityStore>& activityStore() const { return activityStore_; }

    std::vector<Candidate> selectedCandidates() const;
    // Known sizes only; an item of unknown size adds nothing.
    std::int64_t selectedBytes() const;
    // The known sizes of the items the last run moved.
    std::int64_t freedBytes() const;
    // The identifiers that may be selected: candidates without a protection reason.
    std::set<Uuid> selectableIDs() const;
    // The sections that hold items, in their fixed order; protected items included.
    std::vector<Section> buildSections() const;

    // Makes the history store over `container` the first time; later calls keep it.
    void configure(std::shared_ptr<const HistoryContainer> container);
    // Reads `prefix` and `cacheFolder` off the main thread; does nothing while a scan runs.
    void startScan(const std::string& prefix, const std::string& cacheFolder);
    // The start of "Scan Homebrew": reads the Homebrew folder `roots` names and the real home folder's
    // Homebrew download cache, unless that folder may not be read now (sandboxed without a grant).
    void startScan(const GrantedRootStore& roots);
    // Drops a running scan's result and returns to idle; a running removal goes on.
    void cancel();
    // Moves the selected items that are not protected and go to the Trash; nothing when none is
    // selected. Without a history store nothing is removed and `errorMessage` says so.
    void execute();

    void setSelected(const Uuid& id, bool selected);
    void setSelection(std::set<Uuid> selection);
    // Deselects everything when everything selectable is selected, else selects everything selectable.
    void toggleSelectAll();
    // Opens the confirmation only when something is selected; closing it always works.
    void setShowConfirmation(bool shown);

    // What a scan finds: nothing without a "Cellar" folder in `prefix`; else the downloads of
    // `cacheFolder` (low risk), then the superseded formula versions, the old cask versions and the
    // unused dependencies (moderate risk). Stopped when any of the four readings was; it then holds what
    // they had found.
    static ScanResult<std::vector<Candidate>> inspect(const std::string& prefix,
                                                      const std::string& cacheFolder,
                                                      std::stop_token stop = {});

signals:
    // Some field changed (an equal write signals nothing).
    void changed();

private:
    // Reads `prefix` and the cache folder `cacheFolder` names (asked on the scan's thread).
    void beginScan(const std::string& prefix, std::function<std::string()> cacheFolder);
    void applyScanResult(ScanResult<std::vector<Candidate>> found);

    ScreenServices services_;
    RemovalFlow removal_{services_};
    HomebrewSources sources_;
    Phase phase_ = Phase::idle;
    std::vector<Candidate> candidates_;
    bool scanStopped_ = false;
    std::set<Uuid> selection_;
    std::vector<OperationResult> results_;
    bool showConfirmation_ = false;
    std::optional<QString> errorMessage_;
    std::shared_ptr<ActivityStore> activityStore_;
    std::optional<std::stop_source> scanTask_;
};

}  // namespace novra
