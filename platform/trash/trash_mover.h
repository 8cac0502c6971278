#pragma once
// Moves items to the Trash the way every freedesktop Trash reader expects: a .trashinfo file reserves a
// unique name in info/, then the item is renamed into files/ under that name. Items on another volume go
// to that volume's own Trash. An item is only ever renamed: never copied, never deleted instead.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/entry_info.h"
#include "platform/time/date.h"
#include "platform/trash/mount_table.h"
#include "platform/trash/trash_folder.h"

namespace novra {

// Answers why the item at `path` must not be moved, or nothing when it may. `path` is the item's real
// place: the folder it is in as that folder was opened for the move, links resolved, then its name;
// `entry` is the item as examined in that open folder right before the move.
using MoveApproval =
    std::function<std::optional<std::string>(const std::string& path, const ::novra::fs::EntryInfo& entry)>;

class TrashMoverMemory;

class TrashMover {
public:
    // The home Trash of this process (homeTrashFolder()), its mount table and its real user.
    TrashMover();
    TrashMover(TrashFolder homeTrash, std::string mountInfoPath, uid_t uid);

    // Moves the item at `path` (file, folder or symbolic link; a final link is moved as a link) to the
    // Trash, with `deletionDate` (now when not given) written to its .trashinfo, and answers the item's new
    // path inside the Trash's files/ folder. On a name clash the item gets a free name ("a 2.txt",
    // "a 3.txt", ...), shortened when needed so that "<name>.trashinfo" fits in a file name. The mover
    // remembers the number it gave last for each name, so the next item of that name starts there instead
    // of trying every number again; a name taken meanwhile is still found and skipped.
    // The home Trash and its folders are created when missing. An item on another volume (another device,
    // or a rename that answers EXDEV) goes to that volume's Trash (see volumeTrashFolder); its
    // .trashinfo holds the path relative to the volume's top folder.
    // The item's folder is opened once; its real place is read from that open folder, handed to
    // `approve` (when given) with the item as examined in that folder, written to the .trashinfo and the item
    // is renamed relative to that folder, so a folder swapped for a link meanwhile cannot redirect the move.
    // When the folder moved while the item was being renamed, the item is put back and the move fails. The
    // .trashinfo is written in full before it gets its name, so a reader never finds it half written. The
    // mover keeps the Trash's files/ and info/ and the last item's folder open for the next item; each is
    // used again only while its path still leads to that very folder (else it is opened afresh), so a folder
    // replaced, moved or swapped for a link since is never written to. Throws TrashMoveRefused with
    // `approve`'s reason when it refused (nothing moved), and TrashError carrying `path` when the item is
    // missing, cannot be moved, or no Trash on its volume can be used. On failure nothing is left behind: no
    // .trashinfo, the item where it was.
    std::string moveToTrash(std::string_view path) const;
    std::string moveToTrash(std::string_view path, Date deletionDate, const MoveApproval& approve = {}) const;

    const TrashFolder& homeTrash() const { return homeTrash_; }

private:
    TrashFolder homeTrash_;
    std::string mountInfoPath_;
    uid_t uid_;
    // Name hints and the folders held open, shared by copies: each is checked before it is used.
    std::shared_ptr<TrashMoverMemory> memory_;
};

// "YYYY-MM-DDThh:mm:ss" in the local time zone, as .trashinfo files write dates.
std::string trashInfoDate(Date date);

// The name an item called `name` gets in files/ at the `attempt`-th try (1: the name itself; then
// "<stem> <attempt><.extension>"), cut at a character boundary so that it is at most `maxBytes` long.
std::string trashItemName(std::string_view name, unsigned attempt, std::size_t maxBytes);

}  // namespace novra
