#pragma once
// The one loop of every removal run (the Clean screen and its quick clean, the maintenance sheets, the
// Trash, the automatic cleanup): items strictly one at a time through one coordinator, each recorded in
// the run's history session before the next starts. Before its first item the run writes the session's
// start record, and touches nothing when that is not saved. The run stops between items when asked, and
// right after an item whose history entry (its record, or the pending entry of a permanent deletion) could
// not be saved: at most that one item goes without its record. An item that is, or holds, a path the run must
// leave in place is refused whole, untouched. Also the fixed texts every screen shows about the history and
// about a run that could not start, and what may go without a review.

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "app/core/history/session_deletion_log.h"
#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/model/path_set.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "app/core/removal/trash_providing.h"
#include "platform/preferences/preference_store.h"

namespace novra {

// Shown (with Basso) when a removal is asked for without a history store: nothing is touched.
inline constexpr const char* kNoHistoryText = "History unavailable; nothing was removed, for safety.";
// Shown when a history entry could not be saved, so the run stopped before its next item.
inline constexpr const char* kHistoryStoppedText =
    "The history could not be written, so Novra stopped; the remaining items were left in place.";
// Shown (with Basso) when a run failed before its first item (its work threw): nothing was touched.
inline constexpr const char* kRunNotStartedText = "The removal could not start; nothing was moved.";

// Low risk, bound for the Trash and not refused by the safety policy: what may go without the user
// looking at each item (the quick clean, the automatic cleanup), what a scan preselects and what the
// landing counts as recoverable.
bool isSafeWithoutReview(const Candidate& candidate);

// Puts a mover that keeps where each item went (KeepingTrashProvider) in the place of `configuration`'s
// Trash provider, moving as that provider did, and returns it: a run that later deletes what it moved
// from the Trash asks it where each item went.
std::shared_ptr<KeepingTrashProvider> keepMovedItems(SafeActionCoordinator::Configuration& configuration);

class RemovalRun {
public:
    // Asked just before an item: one it turns down is neither touched nor recorded.
    using Filter = std::function<bool(const Candidate&)>;
    // Hears each handled item right after its record was written (or failed to be), on the run's thread.
    using Observer = std::function<void(const OperationResult&)>;

    // A run through a coordinator of `configuration`, whose log writes the run's one history session;
    // `kept` holds the paths it leaves in place, `stop` ends it before its next item.
    RemovalRun(SafeActionCoordinator::Configuration configuration, std::stop_token stop, PathSet kept = {});
    // The run of this moment: the coordinator SafeActionCoordinator::forCurrentRun builds (the path policy
    // read from `preferences`, the real home folder and its Trash) writing through `log`. Reads the file
    // system: build it on the run's thread.
    static RemovalRun forCurrentRun(std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                    PathSet kept = {},
                                    const PreferenceStore& preferences = standardPreferences());

    // Decides one item's outcome through the run's coordinator: removes it, or refuses it untouched.
    using Action =
        std::function<OperationOutcome(SafeActionCoordinator& coordinator, const Candidate& candidate)>;

    // Handles `items` in order in `context` while the run may go on, and answers their results in order.
    // The first item the run handles at all is preceded by the start record.
    std::vector<OperationResult> handle(const std::vector<Candidate>& items, RemovalContext context,
                                        const Filter& wanted = {}, const Observer& handled = {});
    // The same, each item's outcome given by `act` in place of the coordinator's removal in one context
    // (a kept path is still refused without asking it).
    std::vector<OperationResult> handle(const std::vector<Candidate>& items, const Action& act,
                                        const Filter& wanted = {}, const Observer& handled = {});

    // False once a stop was asked for or a history entry could not be saved: nothing more is handled.
    bool mayGoOn() const { return !historyFailed_ && !stop_.stop_requested(); }
    // A history entry could not be saved: the run stopped right after that item, or before its first
    // when the start record was not saved.
    bool historyFailed() const { return historyFailed_; }
    bool stopRequested() const { return stop_.stop_requested(); }

    const SafeActionCoordinator::Configuration& configuration() const {
        return coordinator_->configuration();
    }

private:
    class WatchedLog;

    std::shared_ptr<WatchedLog> log_;
    std::unique_ptr<SafeActionCoordinator> coordinator_;
    std::stop_token stop_;
    PathSet kept_;
    bool historyFailed_ = false;
    bool started_ = false;  // the start record was asked for
};

}  // namespace novra
