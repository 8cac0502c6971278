#pragma once
// The steps a screen's model takes around each move to the Trash, the same on every screen: no run without
// a history store, nor while another removal runs or Novra is quitting (the reason is shown and Basso
// plays), one history session per run, the run on a removal thread of its own with its value back on the
// main thread, and the sounds and texts of its end. The model keeps what is its own: which items go, what
// the run does with them and what its screen says afterwards.

#include <QObject>
#include <QString>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "app/core/history/activity_store.h"
#include "app/core/history/session_deletion_log.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/ui/tasks/assign_if_changed.h"
#include "app/ui/tasks/removal_thread.h"
#include "app/ui/tasks/screen_services.h"

namespace novra {

class RemovalFlow {
public:
    explicit RemovalFlow(ScreenServices services) : services_(services) {}

    // Nothing when a run may start now. Without `store`, while another removal runs, or once Novra is
    // quitting, no run may start: Basso plays and the answer is the text saying why nothing was removed,
    // for the screen to show.
    std::optional<QString> refusalWithoutHistory(const std::shared_ptr<ActivityStore>& store) const;

    // Runs `work(log, token)` (removals through one coordinator inside) on a removal thread registered
    // with the application's removal runs, `log` a new history session over `store`, and calls
    // `done(value)` on the main thread while `receiver` exists. A run that throws hands back `failed`, and
    // so does one the removal runs refuse (another runs, or Novra is quitting), for which the next
    // notStarted() says so. The returned future is ready once the run has ended (see startRemovalThread).
    template <class Result, class Work, class Done>
    std::shared_future<void> start(QObject* receiver, std::shared_ptr<ActivityStore> store, Work work,
                                   Done done, Result failed = Result{},
                                   std::stop_source stop = std::stop_source()) const {
        auto log = std::make_shared<SessionDeletionLog>(std::move(store), Uuid::random());
        return startRemovalThread<Result>(
            services_.removalRuns, std::move(stop), receiver,
            [work = std::move(work), log = std::move(log)](std::stop_token token) mutable {
                return work(log, std::move(token));
            },
            std::move(done), std::move(failed), [this] { ++refusedStarts_; });
    }

    // A screen's move of its confirmed `candidates` to the Trash: start() with `move`, which `progress`
    // follows. `done` hears the run's results, or nothing when the run threw before its first item.
    template <class Done>
    std::shared_future<void> moveSelection(QObject* receiver, std::shared_ptr<ActivityStore> store,
                                           std::vector<Candidate> candidates, SelectionMove move,
                                           RunProgressCallback progress, Done done) const {
        return start<std::optional<SelectionRunResults>>(
            receiver, std::move(store),
            [candidates = std::move(candidates), move = std::move(move), progress = std::move(progress)](
                std::shared_ptr<SessionDeletionLog> log, std::stop_token stop) {
                return std::optional<SelectionRunResults>(move(candidates, std::move(log), stop, progress));
            },
            std::move(done));
    }

    // The end of a run that failed before its first item: Basso plays; the answer says that nothing was
    // touched (and that another removal still runs, for a run the removal runs refused), for the screen to
    // show and announce.
    QString notStarted() const;
    // notStarted() told on `model`: its answer becomes the model's `message` and its announcement.
    template <class Model>
    void tellNotStarted(Model& model, std::optional<QString>& message) const {
        const QString reason = notStarted();
        assignIfChanged(model, message, reason);
        emit model.announcement(reason);
    }
    // The end of a run that went through its items: the sound of their outcomes plays. When a history entry
    // could not be saved, which stopped the run, the answer is the text that says so, for the screen to
    // show; nothing otherwise.
    std::optional<QString> ended(const std::vector<OperationResult>& results, bool historyFailed) const;
    // The end of a run that a history entry it could not save stopped, for a screen that tells it as a
    // failure whatever its items did: Basso plays; the answer is historyStoppedText().
    QString stoppedByHistory() const;
    // Says that a history entry could not be saved, so the run stopped and left the rest in place.
    static QString historyStoppedText();
    // Says that another removal still runs, so nothing was removed.
    static QString anotherRunText();

private:
    ScreenServices services_;
    // Runs refused at their start whose end notStarted() has not told yet (all on the main thread).
    mutable int refusedStarts_ = 0;
};

}  // namespace novra
