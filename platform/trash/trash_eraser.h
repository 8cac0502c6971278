#pragma once
// Deletes items of a Trash for good. The Trash folder, its files/ and info/ are opened once, without
// following a link (OpenTrashFolder), and every deletion happens relative to those open folders: swapping
// the Trash for a link afterwards cannot send a deletion anywhere else. Only an entry that stands directly
// in files/ is ever deleted, nothing is followed through a symbolic link while deleting, and no deletion
// goes into another mount: a mount point below an item stays, with all it holds.

#include <string_view>

#include "platform/trash/open_trash_folder.h"
#include "platform/trash/trash_folder.h"

namespace novra {

class TrashEraser {
public:
    enum class State {
        open,        // the Trash folder and its files/ are real folders, held open
        unreadable,  // one of them is missing, cannot be opened or is not a folder
        symlink,     // the Trash is reached through a symbolic link: nothing may be deleted through it
    };

    // Opens `trash` now (OpenTrashFolder: the Trash folder, the folder holding it, files/ and info/ must
    // not be links; the folders above may be).
    explicit TrashEraser(const TrashFolder& trash);

    State state() const { return state_; }

    // True when the Trash is open and `path`'s parent folder, its links resolved now, is the very files/
    // folder held open (same device and inode). A last component of "." or ".." gives false; the item
    // itself need not exist.
    bool holdsDirectly(std::string_view path) const;

    // Deletes the entry named by `path`'s last component from the files/ folder held open, then its
    // info/<name>.trashinfo (missing is fine, and a name too long to have one needs none). files/ must
    // belong to this user. A file or link goes with unlinkat; a folder depth-first, holding a few
    // descriptors whatever its depth and never following a link; folders of this user that lack the
    // owner's write permission get it so their entries can go. A folder on another mount than files/ (a
    // bind mount of a folder of the same file system included) is never entered: it stays with everything
    // below it, and so do the folders holding it, the item and its .trashinfo; the rest of the item goes,
    // then a TrashError with code device_or_resource_busy names the first mount point left in place.
    // Throws TrashError carrying the path of the entry that could not be handled (the item may then be
    // partly deleted). Requires state() == open.
    void erase(std::string_view path) const;

private:
    OpenTrashFolder open_;
    State state_ = State::unreadable;
};

// Opens `trash` and deletes the item at `path`, which must be directly in its files/ folder
// (TrashEraser::holdsDirectly). Throws TrashError when the Trash is not reached through real folders, when
// the item is not directly in it, or when the deletion fails; the item, its .trashinfo and anything
// outside the Trash are left alone on a refusal.
void deleteFromTrashPermanently(std::string_view path, const TrashFolder& trash);

}  // namespace novra
