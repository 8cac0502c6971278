#pragma once
// The Trash folders of volumes other than the home folder's: "$top/.Trash/<uid>" inside a shared,
// sticky "$top/.Trash", or the user's own "$top/.Trash-<uid>".

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trash/trash_folder.h"

namespace novra {

// The Trash this user may move items into on the volume whose top folder is `topDirectory`, created when
// missing. "$top/.Trash/<uid>" is used when "$top/.Trash" is a real folder (not a link) with the sticky
// bit; otherwise "$top/.Trash-<uid>", created with mode 0700. A Trash folder that is a link, is not a
// folder or belongs to another user is not used. None when neither can be used.
std::optional<TrashFolder> volumeTrashFolder(std::string_view topDirectory, uid_t uid);

struct VolumeTrash {
    std::string mountPoint;
    std::string filesPath;  // the items' folder of this user's Trash on that volume

    bool operator==(const VolumeTrash&) const = default;
};

// The folders below which other volumes are mounted for `userName`: "/media/<user>",
// "/run/media/<user>" and "/mnt".
std::vector<std::string> defaultVolumeRoots(std::string_view userName);
// The same for the current user (its password database name, else $USER).
std::vector<std::string> defaultVolumeRoots();

// This user's existing Trash files/ folders on the volumes mounted strictly below one of `roots`, in
// mount order: "<mount>/.Trash/<uid>/files" (only under a real, sticky ".Trash") and
// "<mount>/.Trash-<uid>/files". Only real folders count; nothing is created.
std::vector<VolumeTrash> otherVolumeTrashes(const std::vector<std::string>& mountPoints,
                                            const std::vector<std::string>& roots, uid_t uid);

}  // namespace novra
