#include "app/core/removal/removal_run.h"

#include <unistd.h>

#include <atomic>
#include <optional>
#include <utility>

#include "app/core/removal/kept_in_place.h"
#include "platform/trash/mount_table.h"

namespace novra {

// Passes every entry on and remembers whether one was not saved: a pending entry that failed makes the
// coordinator refuse that deletion, and the run must not go on to the next item either.
class RemovalRun::WatchedLog final : public DeletionLogging {
public:
    explicit WatchedLog(std::shared_ptr<DeletionLogging> inner) : inner_(std::move(inner)) {}

    bool recordStart() override { return noteResult(inner_->recordStart()); }
    bool recordPendingPermanent(const std::string& path) override {
        return noteResult(inner_->recordPendingPermanent(path));
    }
    bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) override {
        return noteResult(inner_->recordOutcome(candidate, outcome));
    }
    bool failed() const { return failed_.load(); }

private:
    bool noteResult(bool saved) {
        if (!saved) failed_.store(true);
        return saved;
    }

    std::shared_ptr<DeletionLogging> inner_;
    std::atomic<bool> failed_{false};
};

bool isSafeWithoutReview(const Candidate& candidate) {
    return candidate.risk == RiskLevel::low && candidate.removalMode == RemovalMode::trash &&
           !candidate.protectionReason;
}

std::shared_ptr<KeepingTrashProvider> keepMovedItems(SafeActionCoordinator::Configuration& configuration) {
    const auto* system = dynamic_cast<const SystemTrashProvider*>(configuration.trash.get());
    auto keeping = std::make_shared<KeepingTrashProvider>(
        system ? system->mover() : TrashMover(configuration.homeTrash, kSelfMountInfoPath, ::getuid()));
    configuration.trash = keeping;
    return keeping;
}

RemovalRun::RemovalRun(SafeActionCoordinator::Configuration configuration, std::stop_token stop, PathSet kept)
    : stop_(std::move(stop)), kept_(std::move(kept)) {
    // Without a log the coordinator writes nothing and deletes nothing for good; there is nothing to watch.
    if (configuration.log) {
        log_ = std::make_shared<WatchedLog>(std::move(configuration.log));
        configuration.log = log_;
    }
    coordinator_ = std::make_unique<SafeActionCoordinator>(std::move(configuration));
}

RemovalRun RemovalRun::forCurrentRun(std::shared_ptr<DeletionLogging> log, std::stop_token stop, PathSet kept,
                                     const PreferenceStore& preferences) {
    return RemovalRun(SafeActionCoordinator::forCurrentRun(std::move(log), preferences)->configuration(),
                      std::move(stop), std::move(kept));
}

std::vector<OperationResult> RemovalRun::handle(const std::vector<Candidate>& items, RemovalContext context,
                                                const Filter& wanted, const Observer& handled) {
    return handle(
        items,
        [context](SafeActionCoordinator& coordinator, const Candidate& candidate) {
            return coordinator.remove(candidate, context);
        },
        wanted, handled);
}

std::vector<OperationResult> RemovalRun::handle(const std::vector<Candidate>& items, const Action& act,
                                                const Filter& wanted, const Observer& handled) {
    std::vector<OperationResult> results;
    for (const Candidate& candidate : items) {
        if (!mayGoOn()) break;
        if (wanted && !wanted(candidate)) continue;
        // A history that cannot take an entry now is found before anything is touched, not after the
        // first item went without its record.
        if (log_ && !started_) {
            started_ = true;
            if (!log_->recordStart()) {
                historyFailed_ = true;
                break;
            }
        }
        std::optional<OperationOutcome> refusal = keptInPlaceRefusal(candidate, kept_);
        const OperationOutcome outcome = refusal ? std::move(*refusal) : act(*coordinator_, candidate);
        SafeActionCoordinator::RecordedResult recorded = coordinator_->recordResult(candidate, outcome);
        if (handled) handled(recorded.result);
        results.push_back(std::move(recorded.result));
        // An item without its history entry must not be followed by more removals.
        if (!recorded.recorded || (log_ && log_->failed())) historyFailed_ = true;
    }
    return results;
}

}  // namespace novra
