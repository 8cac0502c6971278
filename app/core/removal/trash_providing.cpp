/*
 * Both providers hand the move to their `TrashMover` with the current time; the keeping one also
 * holds the returned destination until it is taken.
 */
#include "app/core/removal/trash_providing.h"

#include <chrono>
#include <utility>

namespace novra {

void SystemTrashProvider::trashItem(const std::string& path, const MoveApproval& approve) const {
    (void)mover_.moveToTrash(path, std::chrono::system_clock::now(), approve);
}

void KeepingTrashProvider::trashItem(const std::string& path, const MoveApproval& approve) const {
    std::string destination = mover_.moveToTrash(path, std::chrono::system_clock::now(), approve);
    // Locked only after the move: a move that throws leaves the earlier value.
    std::lock_guard lock(mutex_);
    lastMoved_ = std::move(destination);
}

std::optional<std::string> KeepingTrashProvider::takeLastMoved() {
    std::lock_guard lock(mutex_);
    return std::exchange(lastMoved_, std::nullopt);
}

}  // namespace novra
