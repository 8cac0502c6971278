#pragma once
// Moves items to the Trash the way every freedesktop Trash reader expects: a .trashinfo file reserves a
// unique name in info/, then the item is renamed into files/ under that name. Items on another volume go
// to that volume's own Trash. An item is only ever renamed: never copied, never deleted instead.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/time/date.h"
#include "platform/trash/mount_table.h"
#include "platform/trash/trash_folder.h"

namespace novra {

class TrashMover {
public:
    // The home Trash of this process (homeTrashFolder()), its mount table and its real user.
    TrashMover();
    TrashMover(TrashFolder homeTrash, std::string mountInfoPath, uid_t uid);

    // Moves the item at `path` (file, folder or symbolic link; a final link is moved as a link) to the
    // Trash, with `deletionDate` (now when not given) written to its .trashinfo, and answers the item's new
    // path inside the Trash's files/ folder. On a name clash the item gets a free name ("a 2.txt",
    // "a 3.txt", ...), shortened when needed so that "<name>.trashinfo" fits in a file name.
    // The home Trash and its folders are created when missing. An item on another volume (another device,
    // or a rename that answers EXDEV) goes to that volume's Trash (see volumeTrashFolder); its
    // .trashinfo holds the path relative to the volume's top folder.
    // Throws TrashError carrying `path` when the item is missing, cannot be moved, or no Trash on its
    // volume can be used. On failure nothing is left behind: no .trashinfo, the item where it was.
    std::string moveToTrash(std::string_view path) const;
    std::string moveToTrash(std::string_view path, Date deletionDate) const;

    const TrashFolder& homeTrash() const { return homeTrash_; }

private:
    TrashFolder homeTrash_;
    std::string mountInfoPath_;
    uid_t uid_;
};

// "YYYY-MM-DDThh:mm:ss" in the local time zone, as .trashinfo files write dates.
std::string trashInfoDate(Date date);

// The name an item called `name` gets in files/ at the `attempt`-th try (1: the name itself; then
// "<stem> <attempt><.extension>"), cut at a character boundary so that it is at most `maxBytes` long.
std::string trashItemName(std::string_view name, unsigned attempt, std::size_t maxBytes);

}  // namespace novra
