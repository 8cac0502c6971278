#pragma once
// Creating the folders of a Trash: private (mode 0700), and the folders that hold items never through a
// symbolic link.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/trash/trash_folder.h"

namespace novra {

// Creates `path` with mode 0700 when it is missing, and its missing ancestors too when `withParents`
// (existing ancestors may be symbolic links to folders). True when `path` then is a folder, owned by
// `owner` when one is given; when `followLink` is false a symbolic link there does not count as a folder.
bool ensurePrivateDirectory(const std::string& path, bool withParents, bool followLink,
                            std::optional<uid_t> owner = {});

// Makes sure `trash`, its files/ and its info/ folders exist. The home Trash (no top directory) is created
// with its ancestors and may itself be a link to a folder; a volume's Trash folder must exist as a real
// folder below its top directory, owned by `owner` when given. files/ and info/ must be real folders.
bool ensureTrashFolder(const TrashFolder& trash, std::optional<uid_t> owner = {});

}  // namespace novra
