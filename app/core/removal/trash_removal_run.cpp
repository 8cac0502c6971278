#include "app/core/removal/trash_removal_run.h"

#include <utility>

namespace novra {

std::vector<OperationResult> emptyConfirmedTrash(RemovalRun& run,
                                                 const std::vector<ConfirmedTrashItem>& confirmed) {
    std::vector<Candidate> items;
    TrashIdentities identities;
    for (const ConfirmedTrashItem& item : confirmed) {
        items.push_back(item.candidate);
        identities.emplace(item.candidate.id, item.identity);
    }
    return run.handle(items, RemovalContext::emptyTrash, [&identities](const Candidate& candidate) {
        if (candidate.protectionReason) return false;
        // Gone, or another file under the confirmed name: not what the user agreed to delete.
        return readItemIdentity(candidate.path) == identities.at(candidate.id);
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
