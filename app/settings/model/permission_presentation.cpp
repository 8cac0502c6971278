/*
 * Maps a resolved permission and a folder grant's state to plain values a card can draw, keeping
 * no state between calls.
 */
#include "app/settings/model/permission_presentation.h"

#include "app/ui/text/localized_text.h"

namespace novra {

PermissionActionRow permissionActionRow(const ResolvedPermission& permission) {
    const bool open =
        permission.status == PermissionStatus::denied || permission.status == PermissionStatus::indeterminate;
    // An empty settings address hides the whole row, "Continue" included, even for a denied
    // permission.
    if (!open || permission.item.settingsURLString.empty()) return {};
    return {.shown = true,
            .offersContinue = permission.id() != PermissionID::fullDiskAccess,
            .offersOpenSettings = true};
}

FolderGrantPresentation folderGrantPresentation(FolderGrantState state) {
    switch (state) {
        case FolderGrantState::notSandboxed:
        case FolderGrantState::granted:
            return {localizedText("Granted"), true};
        case FolderGrantState::needsGrant:
            return {localizedText("Not granted"), false};
        case FolderGrantState::expired:
            return {localizedText("Expired"), false};
    }
    // Reached by a value outside the cases above; it reads as not granted, so such a state does
    // not pass for usable.
    return {localizedText("Not granted"), false};
}

}  // namespace novra
