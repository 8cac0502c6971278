#pragma once
// The one place where anything is removed from disk. A feature builds one coordinator per confirmed run and
// hands it the items one at a time: each is checked again against the safety rules, then moved to the
// Trash, or, only when it stands directly in the home Trash and a pending history entry was saved, deleted
// for good. Nothing is thrown: every item ends as an OperationOutcome.

#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/apps/desktop_applications.h"
#include "app/core/history/session_deletion_log.h"
#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/removal_plan.h"
#include "app/core/removal/trash_placement.h"
#include "app/core/removal/trash_providing.h"
#include "app/core/safety/path_policy.h"
#include "platform/preferences/preference_store.h"
#include "platform/trash/mount_table.h"
#include "platform/trash/trash_eraser.h"
#include "platform/trash/trash_folder.h"

namespace novra {

class SafeActionCoordinator {
public:
    // Looks an English interface text up in the interface language.
    using TextLookup = std::function<std::string(std::string_view englishText)>;
    using ResultHandler = std::function<void(const OperationResult&)>;

    struct Configuration {
        PathPolicy policy;  // the safety policy of this run
        std::shared_ptr<const TrashProviding> trash;
        std::shared_ptr<DeletionLogging> log;  // null only for a run that must leave no history
        // The identifiers of the desktop's applications running now.
        std::function<std::set<std::string>()> runningApplicationIds;
        std::string home;       // the real home folder
        TrashFolder homeTrash;  // its files/ folder is the only place of permanent deletions
        TextLookup localize;    // empty: `localized`
        // Where the volumes' Trash folders are looked for: this mount table and this user's Trash names.
        std::string mountInfoPath = kSelfMountInfoPath;
        uid_t uid = ::getuid();
        // The desktop whose applications an uninstall may remove; absent: that of `home` and the
        // environment's XDG variables.
        std::optional<DesktopRoots> desktopRoots = std::nullopt;
    };

    // One item handled by the coordinator and whether its history entry was saved. `recorded` is false
    // only when the run's log failed to save the entry: the run must stop before its next item. Without a
    // log nothing is written and `recorded` is true.
    struct RecordedResult {
        OperationResult result;
        bool recorded = true;
    };

    // The results of a run the coordinator drives itself, in item order. When an entry could not be
    // saved, the run stopped after that item and `historyFailed` is set.
    struct RunResults {
        std::vector<OperationResult> results;
        bool historyFailed = false;
    };

    explicit SafeActionCoordinator(Configuration configuration);
    SafeActionCoordinator(const SafeActionCoordinator&) = delete;
    SafeActionCoordinator& operator=(const SafeActionCoordinator&) = delete;

    // The coordinator of one run as every feature builds it: the path policy of this moment, the system
    // Trash, the default application folders, the running applications, the real home folder and its
    // Trash. Pass null for `log` only for a run that must write no history; it then deletes nothing for good.
    static std::unique_ptr<SafeActionCoordinator> forCurrentRun(
        std::shared_ptr<DeletionLogging> log, const PreferenceStore& preferences = standardPreferences());

    // Checks and removes one item. The first check that decides ends the call: the Trash placement (when
    // emptying the Trash only a permanent item directly in it goes on), the Trash's own folders (an item to
    // be moved to the Trash is refused when it is a Trash folder of this user, its files/ or info/, or lies
    // in one, its folder's links resolved: the home Trash and the Trash folders of its volume; this check
    // runs again on the place the mover opens), the path policy through linked
    // parents, system components and protected identifiers (not when emptying the Trash; the identifier
    // is `owner` when given, else the item's name), the entry itself missing (a dangling link is not), the
    // entry no longer the one the scan saw (refused when the candidate carries an identity and another
    // device, inode, kind or origin stands at the path now, or the regular file there has another size,
    // modification time or inode change time than the scan saw; for an item to be moved these two look at the
    // entry the mover finds in the folder it opened, right before the move), then the move to the Trash (the
    // same checks run again on the place the item's folder really has once it is open for the move) or, for a
    // permanent item directly in the Trash, the saved pending entry and the deletion inside the Trash opened
    // for the placement. `owner` is the identifier of the application being uninstalled, given only with
    // the `uninstall` context.
    OperationOutcome remove(const Candidate& candidate, RemovalContext context,
                            const std::optional<std::string>& owner = std::nullopt);

    // Why moving the item at `path` to the Trash in `context` would be refused by the checks that do not
    // look at the entry itself: the Trash's own folders, the path policy (through `resolvedFolder`, the
    // item's folder with its links resolved, worked out once by the caller for a folder's many entries),
    // system components and protected identifiers. None: those checks let it go. Screens use it to show
    // an item as protected before anything is offered.
    std::optional<std::string> moveRefusal(const std::string& path, const std::string& resolvedFolder,
                                           RemovalContext context) const;

    // Where `candidate` stands with respect to the home Trash's files/ folder, read now. The Trash folder
    // or its files/ being a link gives trashIsSymlink.
    TrashPlacement trashPlacement(const Candidate& candidate) const;

    // Writes the item's final entry through the log (settling its pending entry after a permanent
    // deletion) and answers the handled item, finished now.
    RecordedResult recordResult(const Candidate& candidate, const OperationOutcome& outcome);

    // Refuses every candidate with `reason` unchanged, in order, recording each and handing each result to
    // `onResult`; stops after an item whose entry could not be saved. Touches nothing on disk.
    RunResults refuseAll(const std::vector<Candidate>& candidates, const std::string& reason,
                         const ResultHandler& onResult = {});

    // Uninstalls one application (uninstall_execution.cpp). Refuses the whole plan, touching nothing, when
    // the identifier is empty or names no application the user placed under the home (read from the
    // desktop now), `appBundleURL` is not one of its own files, or the application is running; a plan with
    // an empty `appBundleURL` may instead name an application a package manager owns, of which only its
    // data in the home can belong (it has no own files). Otherwise
    // moves each candidate in order to the Trash when it is in Trash mode and belongs to the application
    // (uninstall_rules::belongsToDesktopApplication), refusing it otherwise; each item is recorded before
    // the next starts.
    // Writes the log's start record first and handles nothing when it is not saved. Stops before the next
    // item when `stop` is requested or an entry could not be saved.
    RunResults uninstall(const UninstallPlan& plan, const ResultHandler& onResult = {},
                         std::stop_token stop = {});

    // The desktop an uninstall reads its applications from.
    DesktopRoots desktopRoots() const;

    const Configuration& configuration() const { return config_; }

private:
    // The placement and, when the item is inside, the Trash held open for its deletion.
    struct OpenPlacement {
        TrashPlacement placement;
        std::optional<TrashEraser> eraser;
    };

    OperationOutcome removeLocked(const Candidate& candidate, RemovalContext context,
                                  const std::optional<std::string>& owner);
    // The last checks and the move of an item that passed the others (see remove).
    OperationOutcome moveToTrash(const Candidate& candidate, RemovalContext context,
                                 const std::optional<std::string>& owner);
    // Why the safety policy, the system components or the protected identifiers refuse `path`, whose folder
    // leads to `resolvedFolder` (its links resolved), or none.
    std::optional<std::string> refusal(const std::string& path, const std::string& resolvedFolder,
                                       RemovalContext context, const std::optional<std::string>& owner) const;
    // The system-component and protected-identifier checks of `refusal`.
    std::optional<std::string> componentRefusal(const std::string& path, RemovalContext context,
                                                const std::optional<std::string>& owner) const;
    OpenPlacement openPlacement(const Candidate& candidate) const;
    // Why `realPlace` (its folder's links resolved) may not be moved to the Trash because it is one of this
    // user's Trash folders or lies in one, or none.
    std::optional<std::string> trashFolderRefusal(const std::string& realPlace) const;
    OperationOutcome removeForGood(const Candidate& candidate, OpenPlacement placement);
    RecordedResult recordLocked(const Candidate& candidate, const OperationOutcome& outcome);
    std::string text(std::string_view english) const;

    Configuration config_;
    // The home Trash's folder with its links resolved, read once for the run rather than for every item.
    std::string resolvedHomeTrash_;
    // The folder of the last item as written and with its links resolved (under `mutex_`).
    std::pair<std::string, std::string> lastFolder_;
    // One call at a time, as the callers' worker threads may share a coordinator.
    std::mutex mutex_;
};

}  // namespace novra
