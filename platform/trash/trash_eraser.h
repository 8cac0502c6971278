#pragma once
// Deletes items of a Trash for good. The Trash folder and its files/ are opened once, without following a
// link, and every deletion happens relative to that open files/ folder: swapping the Trash for a link
// afterwards cannot send a deletion anywhere else. Only an entry that stands directly in files/ is ever
// deleted, and nothing is followed through a symbolic link while deleting.

#include <string_view>

#include "platform/fs/unique_fd.h"
#include "platform/trash/trash_folder.h"

namespace novra {

class TrashEraser {
public:
    enum class State {
        open,        // the Trash folder and its files/ are real folders, held open
        unreadable,  // one of them is missing, cannot be opened or is not a folder
        symlink,     // one of them is a symbolic link: nothing may be deleted through it
    };

    // Opens `trash` and its files/ folder now. The folders above the Trash folder may be links.
    explicit TrashEraser(const TrashFolder& trash);

    State state() const { return state_; }

    // True when the Trash is open and `path`'s parent folder, its links resolved now, is the very files/
    // folder held open (same device and inode). A last component of "." or ".." gives false; the item
    // itself need not exist.
    bool holdsDirectly(std::string_view path) const;

    // Deletes the entry named by `path`'s last component from the files/ folder held open, then its
    // info/<name>.trashinfo (missing is fine, and a name too long to have one needs none). files/ must
    // belong to this user. A file or link goes with unlinkat; a folder depth-first, holding a few
    // descriptors whatever its depth, never following a link and never crossing into another file system;
    // folders of this user that lack the owner's write permission get it so their entries can go.
    // Throws TrashError carrying the path of the entry that could not be handled (the item may then be
    // partly deleted). Requires state() == open.
    void erase(std::string_view path) const;

private:
    TrashFolder trash_;
    State state_ = State::unreadable;
    UniqueFd trashFd_;
    UniqueFd filesFd_;
};

// Opens `trash` and deletes the item at `path`, which must be directly in its files/ folder
// (TrashEraser::holdsDirectly). Throws TrashError when the Trash or its files/ is not a real folder, when
// the item is not directly in it, or when the deletion fails; the item, its .trashinfo and anything
// outside the Trash are left alone on a refusal.
void deleteFromTrashPermanently(std::string_view path, const TrashFolder& trash);

}  // namespace novra
