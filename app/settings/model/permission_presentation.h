#pragma once
// What the permission cards show for a state, worked out without widgets: the buttons of a permission
// card and the status line of a granted folder.

#include <QString>

#include "app/access/permissions/permission_catalogue.h"
#include "app/access/sandbox/folder_grant.h"

namespace novra {

// The buttons under a permission card: shown only while the permission is denied or undetermined and it
// has a settings address; Full Disk Access is given only in the settings, so it never offers "Continue".
struct PermissionActionRow {
    bool shown = false;
    bool offersContinue = false;
    bool offersOpenSettings = false;

    friend bool operator==(const PermissionActionRow&, const PermissionActionRow&) = default;
};
PermissionActionRow permissionActionRow(const ResolvedPermission& permission);

// A folder grant as its card names it: "Granted" (also outside the sandbox), "Not granted" or "Expired",
// in the interface language, and whether the grant is usable.
struct FolderGrantPresentation {
    QString statusText;
    bool granted = false;
};
FolderGrantPresentation folderGrantPresentation(FolderGrantState state);

}  // namespace novra
