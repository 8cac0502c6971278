#pragma once
// Moves one item to the Trash for the remover. The system provider is the only one the application uses;
// the interface exists so the remover's callers depend on the act, not on the Trash's layout.

#include <mutex>
#include <optional>
#include <string>

#include "platform/trash/trash_mover.h"

namespace novra {

class TrashProviding {
public:
    virtual ~TrashProviding() = default;
    // Moves the item at `path` (a final symbolic link as the link itself) to the Trash once `approve`
    // accepted the item's real place (see MoveApproval): the place is read from the item's folder as it is
    // opened for the move, so the check and the move concern the same folder. Throws TrashMoveRefused
    // with the reason when `approve` refused, and another exception when the item was not moved; its
    // what() describes why and is shown to the user.
    virtual void trashItem(const std::string& path, const MoveApproval& approve) const = 0;
};

// Renames the item into the freedesktop Trash of its volume (see TrashMover): never copies, never deletes.
class SystemTrashProvider final : public TrashProviding {
public:
    // The home Trash of this process.
    SystemTrashProvider() = default;
    explicit SystemTrashProvider(TrashMover mover) : mover_(std::move(mover)) {}

    // Throws TrashMoveRefused or TrashError, unchanged, when the item was not moved.
    void trashItem(const std::string& path, const MoveApproval& approve) const override;

    const TrashMover& mover() const { return mover_; }

private:
    TrashMover mover_;
};

// Moves as the system provider does and keeps where the last item went in the Trash, so that a run that
// later deletes from the Trash deletes what it moved, by that path, and nothing that merely has the same
// name. Thread-safe.
class KeepingTrashProvider final : public TrashProviding {
public:
    explicit KeepingTrashProvider(TrashMover mover) : mover_(std::move(mover)) {}

    void trashItem(const std::string& path, const MoveApproval& approve) const override;

    // Where the last moved item went; none when nothing was moved since the previous call.
    std::optional<std::string> takeLastMoved();

private:
    TrashMover mover_;
    mutable std::mutex mutex_;
    mutable std::optional<std::string> lastMoved_;
};

}  // namespace novra
