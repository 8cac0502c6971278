#pragma once
// Where an item stands with respect to the home Trash, as the remover decides before a permanent deletion.

namespace novra {

enum class TrashPlacement {
    insideTrash,      // a direct child of the home Trash's files/ folder
    notInTrash,       // anywhere else, the Trash folder itself and its subfolders' contents included
    trashUnreadable,  // the Trash folder could not be examined or is not a folder
    trashIsSymlink,   // the Trash folder is a symbolic link
};

}  // namespace novra
