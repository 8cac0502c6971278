/*
 * Sets up a folder grant for the home folder, with `isSameFolder` as the check because `accepts`
 * is left empty.
 */
#include "app/access/sandbox/sandbox_home_access.h"

#include "app/core/home/real_home.h"

namespace novra {

namespace {

FolderGrantConfiguration homeConfiguration(std::function<std::string()> realHome) {
    // Filled in here because the base constructor calls the function at once, to set its first
    // folder.
    if (!realHome) realHome = [] { return realHomeDirectoryURL(); };
    return {std::string(SandboxHomeAccess::kBookmarkKey),
            std::move(realHome),
            std::string(SandboxHomeAccess::kPanelMessage),
            {}};
}

}  // namespace

SandboxHomeAccess::SandboxHomeAccess(FolderGrantServices services, std::function<std::string()> realHome)
    : FolderGrant(homeConfiguration(std::move(realHome)), services) {}

}  // namespace novra
