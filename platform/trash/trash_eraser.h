#pragma once
// Deletes an item of a Trash for good. Only an item that stands directly in the Trash's files/ folder is
// ever deleted, and nothing is followed through a symbolic link while deleting.

#include <string_view>

#include "platform/trash/trash_folder.h"

namespace novra {

// Deletes the item at `path`, which must be directly in `trash`'s files/ folder (isDirectlyInTrash), then
// its info/<name>.trashinfo (a missing one is fine). files/ is opened without following a link and must be
// a real folder owned by this user and the very folder `path`'s parent resolves to; the item is then
// removed relative to it: a file or link with unlinkat, a folder depth-first through descriptors opened
// without following links, never crossing into another file system. Folders of this user that lack the
// owner's write permission get it so their entries can go.
// Throws TrashError carrying the path of the entry that could not be handled (the item may then be
// partly deleted); the item, its .trashinfo and anything outside the Trash are left alone on a refusal.
void deleteFromTrashPermanently(std::string_view path, const TrashFolder& trash);

}  // namespace novra
