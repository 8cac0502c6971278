#pragma once
// Where one of the desktop's applications keeps its data, and which paths an uninstall of it may move:
// its own files (DesktopApplication::ownFiles), the folders of the configuration, cache, data and state
// homes named by one of its own names (DesktopApplication::dataNames, compared without case), a
// Flatpak's ~/.var/app/<id>, and the autostart entries and user service units that run its program. A
// folder another of the desktop's applications also claims is shared: never one of its places.

#include <string>
#include <string_view>
#include <vector>

#include "app/core/apps/desktop_applications.h"

namespace novra::uninstall_rules {

// The names its data folders may carry, each once (compared without case): its dataNames.
std::vector<std::string> dataFolderNames(const DesktopApplication& application);

struct DesktopLeftover {
    std::string path;
    bool shared = false;  // another application claims its name: listed, never moved
};

// The existing leftovers of `application`, in the order: data-home folders (configuration, cache, data,
// state, each folder's entries in byte order), the Flatpak data folder, autostart entries, service units.
// Only reads.
std::vector<DesktopLeftover> desktopLeftovers(const DesktopApplication& application,
                                              const DesktopApplicationIndex& index,
                                              const DesktopRoots& roots);

// True when `path` is one of `application`'s own files, or is or lies in one of its leftovers that is
// not shared (read again now). Paths are compared standardised.
bool belongsToDesktopApplication(std::string_view path, const DesktopApplication& application,
                                 const DesktopApplicationIndex& index, const DesktopRoots& roots);

}  // namespace novra::uninstall_rules
