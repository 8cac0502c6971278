/*
 * Deletes confirmed Trash items for good, and runs the quick clean, which moves junk to the Trash
 * and then empties what was agreed. Each item passes through one step that removes it, records the
 * outcome and ends the run if the record was not saved. An item is deleted only if both its path
 * and its file identity match what was agreed, so files that turn up or are swapped later stay.
 * The run and its coordinator share one mover, which tells the quick clean where a junk item
 * landed.
 */
#include "app/features/maintenance/trash_removal_run.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

#include "app/core/catalog/clean_catalog.h"
#include "app/core/home/real_home.h"
#include "app/core/safety/app_protection_policy.h"
#include "app/engines/clean/clean_scanner.h"
#include "platform/fs/path_rules.h"
#include "platform/trash/mount_table.h"

namespace novra {

// Passes every entry on and remembers whether one was not saved: a pending entry that failed makes the
// coordinator refuse that deletion, and the run must not go on to the next item either.
class TrashRemovalRun::WatchedLog final : public DeletionLogging {
public:
    // A null log is accepted, but then each entry counts as not saved and the run stops at its
    // first item.
    explicit WatchedLog(std::shared_ptr<DeletionLogging> inner) : inner_(std::move(inner)) {}

    bool recordPendingPermanent(const std::string& path) override {
        return noteResult(inner_ && inner_->recordPendingPermanent(path));
    }
    bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) override {
        return noteResult(inner_ && inner_->recordOutcome(candidate, outcome));
    }
    bool failed() const { return failed_.load(); }

private:
    // Once set, the flag is never cleared: a later entry that is saved does not make up for one
    // that was lost.
    bool noteResult(bool saved) {
        if (!saved) failed_.store(true);
        return saved;
    }

    std::shared_ptr<DeletionLogging> inner_;
    std::atomic<bool> failed_{false};
};

namespace {

// Keeps the mover of a system provider, with whatever it was set up with. For another provider one
// is built from the home Trash, the mount table and the current user's id.
TrashMover moverOf(const SafeActionCoordinator::Configuration& configuration) {
    if (const auto* system = dynamic_cast<const SystemTrashProvider*>(configuration.trash.get()))
        return system->mover();
    return TrashMover(configuration.homeTrash, kSelfMountInfoPath, ::getuid());
}

struct TrashPlace {
    std::string path;
    ItemIdentity identity;
};

// Both parts must match: the same path with another identity is a different file, and the same
// file at another path is not the agreed place.
bool containsPlace(const std::vector<TrashPlace>& places, const std::string& path,
                   const ItemIdentity& identity) {
    for (const TrashPlace& place : places) {
        if (place.path == path && place.identity == identity) return true;
    }
    return false;
}

}  // namespace

TrashRemovalRun::TrashRemovalRun(std::shared_ptr<DeletionLogging> log)
    : TrashRemovalRun(std::move(log), SafeActionCoordinator::forCurrentRun(nullptr)->configuration()) {}

TrashRemovalRun::TrashRemovalRun(std::shared_ptr<DeletionLogging> log,
                                 SafeActionCoordinator::Configuration configuration)
    : mover_(std::make_shared<KeepingTrashProvider>(moverOf(configuration))),
      log_(std::make_shared<WatchedLog>(std::move(log))) {
    // The coordinator must get the very objects this run keeps, or takeLastMoved() and failed()
    // would tell nothing about its work. moverOf() has already read the former provider, so
    // replacing it here is too late to disturb that.
    configuration.trash = mover_;
    configuration.log = log_;
    coordinator_ = std::make_unique<SafeActionCoordinator>(std::move(configuration));
}

TrashRemovalRun::~TrashRemovalRun() = default;

// A move left over from an earlier item is dropped first, so what the mover reports afterwards
// belongs to this candidate. The result is added even when recording failed, so the caller still
// learns what happened to the item; false only means that the run must not go on.
bool TrashRemovalRun::handle(const Candidate& candidate, RemovalContext context,
                             std::vector<OperationResult>& results) {
    (void)mover_->takeLastMoved();
    const OperationOutcome outcome = coordinator_->remove(candidate, context);
    SafeActionCoordinator::RecordedResult recorded = coordinator_->recordResult(candidate, outcome);
    results.push_back(std::move(recorded.result));
    return recorded.recorded && !log_->failed();
}

TrashRunResults TrashRemovalRun::emptyConfirmed(const std::vector<ConfirmedTrashItem>& confirmed,
                                                std::stop_token stop) {
    TrashRunResults run;
    for (const ConfirmedTrashItem& item : confirmed) {
        // A stop takes effect between items, and the results gathered so far are returned.
        if (stop.stop_requested()) break;
        if (item.candidate.protectionReason) continue;
        // Gone, or another file under the confirmed name: not what the user agreed to delete.
        if (readItemIdentity(item.candidate.path) != item.identity) continue;
        if (!handle(item.candidate, RemovalContext::emptyTrash, run.trashResults)) {
            run.historyFailed = true;
            break;
        }
    }
    return run;
}

TrashRunResults TrashRemovalRun::quickClean(const std::vector<Candidate>& junk,
                                            const std::vector<ConfirmedTrashItem>& confirmedTrash,
                                            const std::string& home, std::stop_token stop) {
    TrashRunResults run;
    const TrashFolder& homeTrash = coordinator_->configuration().homeTrash;
    // Holds what may be deleted at the end: the confirmed items, then each junk item this run
    // moves to the home Trash.
    std::vector<TrashPlace> agreed;
    for (const ConfirmedTrashItem& item : confirmedTrash)
        agreed.push_back({fs::standardizePath(item.candidate.path), item.identity});

    for (const Candidate& candidate : junk) {
        if (stop.stop_requested()) break;
        if (candidate.protectionReason) continue;
        // Leaves before the Trash is emptied: without a saved history nothing more is removed.
        if (!handle(candidate, RemovalContext::cleanup, run.junkResults)) {
            run.historyFailed = true;
            return run;
        }
        const std::optional<std::string> moved = mover_->takeLastMoved();
        // Items of other volumes went to their own Trash, which is never emptied here.
        if (!moved || !isDirectlyInTrash(*moved, homeTrash)) continue;
        // The identity is read at the new place in the Trash. An item that has vanished by then is
        // not added.
        if (auto identity = readItemIdentity(*moved))
            agreed.push_back({fs::standardizePath(*moved), *identity});
    }
    // Junk moved so far stays in the Trash, where it can still be restored, and nothing has been
    // deleted for good.
    if (stop.stop_requested()) {
        run.abandoned = true;
        return run;
    }

    // The confirmed list does not know the junk moved since, so the Trash is read again. The stop
    // is checked once more afterwards, as an interrupted reading may be incomplete.
    const IdentifiedTrashReading fresh = readTrashWithIdentities(home, stop);
    if (stop.stop_requested()) {
        run.abandoned = true;
        return run;
    }
    std::vector<ConfirmedTrashItem> toDelete;
    for (const Candidate& item : fresh.reading.items) {
        const auto identity = fresh.identities.find(item.id);
        if (identity == fresh.identities.end()) continue;
        // With a.txt confirmed, b.log moved by this run and c.txt trashed by the user meanwhile,
        // a.txt and b.log are taken and c.txt stays.
        if (containsPlace(agreed, fs::standardizePath(item.path), identity->second))
            toDelete.push_back({item, identity->second});
    }
    // Each identity is checked again right before its deletion, which covers changes made after
    // the reading above.
    TrashRunResults trash = emptyConfirmed(toDelete, stop);
    run.trashResults = std::move(trash.trashResults);
    run.historyFailed = trash.historyFailed;
    return run;
}

// All three conditions must hold: a protected item, a higher risk or another removal mode keeps a
// candidate out of the quick clean.
bool isQuickCleanJunk(const Candidate& candidate) {
    return !candidate.protectionReason && candidate.risk == RiskLevel::low &&
           candidate.removalMode == RemovalMode::trash;
}

std::vector<Candidate> scanCleanCatalog(std::stop_token stop) {
    // Stays empty if the catalog cannot be loaded, and the scan then runs without rules instead of
    // failing.
    std::vector<CleanRule> rules;
    try {
        rules = CleanCatalog::load().rules;
    } catch (const CleanCatalog::LoadError&) {
        // Without a catalog the quick clean goes on with the Trash alone.
    }
    const std::string home = fs::standardizePath(realHomeDirectoryPath());
    CleanScanner scanner(PathPolicy::forCurrentRun(), AppProtectionPolicy{}, home,
                         [] { return std::chrono::system_clock::now(); });
    return scanner.scan(std::move(rules), stop).value;
}

}  // namespace novra
