/*
 * Sets up a folder grant for the Applications folder; the empty last member leaves `accepts`
 * unset, so the base class uses `isSameFolder`.
 */
#include "app/access/sandbox/sandbox_applications_access.h"

namespace novra {

SandboxApplicationsAccess::SandboxApplicationsAccess(FolderGrantServices services,
                                                     std::string applicationsFolder)
    : FolderGrant({std::string(kBookmarkKey),
                   [folder = std::move(applicationsFolder)] { return folder; },
                   std::string(kPanelMessage),
                   {}},
                  services) {}

}  // namespace novra
