#include "app/core/removal/trash_removal_run.h"

#include <utility>

namespace novra {

std::vector<OperationResult> emptyConfirmedTrash(RemovalRun& run,
                                                 const std::vector<ConfirmedTrashItem>& confirmed) {
    // Each item carries the identity it had when confirmed: the coordinator leaves in place, with its
    // reason, another entry standing under the confirmed name or the item rewritten since.
    std::vector<Candidate> items;
    for (const ConfirmedTrashItem& item : confirmed) {
        items.push_back(item.candidate);
        items.back().identity = item.identity;
    }
    return run.handle(items, RemovalContext::emptyTrash, [](const Candidate& candidate) {
        return !candidate.protectionReason && readItemIdentity(candidate.path).has_value();
    });
}

TrashRunResults emptyConfirmedTrash(std::shared_ptr<DeletionLogging> log,
                                    const std::vector<ConfirmedTrashItem>& confirmed, std::stop_token stop) {
    RemovalRun run = RemovalRun::forCurrentRun(std::move(log), std::move(stop));
    TrashRunResults results;
    results.trashResults = emptyConfirmedTrash(run, confirmed);
    results.historyFailed = run.historyFailed();
    return results;
}

}  // namespace novra
