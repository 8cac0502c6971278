#pragma once
// The grant of the Applications folder, which the sandboxed application needs to list and uninstall
// applications. The same scheme as the home folder's grant, for "/Applications".

#include <string>
#include <string_view>

#include "app/access/sandbox/folder_grant.h"

namespace novra {

class SandboxApplicationsAccess : public FolderGrant {
public:
    static constexpr std::string_view kBookmarkKey = "sandbox.applications.bookmark";
    static constexpr std::string_view kDefaultFolder = "/Applications";
    static constexpr std::string_view kPanelMessage =
        "Choose the Applications folder so Novra can list what's installed and uninstall apps you pick. "
        "Nothing is removed just by granting this.";

    // `applicationsFolder` is the folder asked for; tests pass one of their own.
    explicit SandboxApplicationsAccess(FolderGrantServices services,
                                       std::string applicationsFolder = std::string(kDefaultFolder));

    // The granted folder once granted or restored (until `revoke`), else the Applications folder.
    const std::string& applicationsURL() const { return folderURL(); }
};

}  // namespace novra
