#pragma once
// What an uninstall of one of the desktop's applications would move, as the preview lists it: its own
// files (the AppImage or program folder, its entry, its icons) and its leftovers in the XDG homes, its
// ~/.var/app folder, autostart entries and service units. Leftovers another application also claims come
// with a protection reason: listed, never acted on.

#include <vector>

#include "app/core/apps/desktop_applications.h"
#include "app/core/model/candidate.h"
#include "app/engines/scan_control.h"
#include "app/finders/uninstall/uninstall_measure.h"

namespace novra {

// Sorted with sortCandidatesByPath. For an application a package manager owns only its leftovers in the
// home: nothing of its installation is ever a candidate. Only reads; what cannot be read adds nothing.
ScanResult<std::vector<Candidate>> desktopUninstallCandidates(const DesktopApplication& application,
                                                              const DesktopApplicationIndex& index,
                                                              const DesktopRoots& roots,
                                                              const UninstallMeasure::Clock& clock,
                                                              ScanControl control = {});

}  // namespace novra
