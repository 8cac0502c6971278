#pragma once
// What a grant button runs: it probes the folder or asks for notification authorization and, when that
// does not give access, sends the user to the permission's settings; for Full Disk Access it always
// does. Confined to the main thread; never throws.

#include "app/access/permissions/permission_inspector.h"
#include "platform/access/notification_authorization.h"
#include "platform/access/settings_opener.h"

namespace novra {

class PermissionRequester {
public:
    enum class Outcome { granted, denied, openedSettings, notApplicable };

    // Both must outlive the requester.
    PermissionRequester(NotificationAuthorization& notifications, SettingsOpener& opener)
        : notifications_(notifications), opener_(opener) {}

    Outcome request(PermissionID id, const PermissionInspector& inspector);
    // Opens the item's settings address, with the nearest place of this desktop: the folder the
    // permission is about, or the notification settings. Nothing when the address is not a URL.
    void openSettings(PermissionID id, const PermissionInspector& inspector);
    void revealApplication() { opener_.revealApplication(); }

private:
    Outcome requestFolder(PermissionID id, const std::optional<std::string>& folder,
                          const PermissionInspector& inspector);
    Outcome requestNotifications(const PermissionInspector& inspector);

    NotificationAuthorization& notifications_;
    SettingsOpener& opener_;
};

// Whether `text` has the form of an absolute URL: a scheme of a letter followed by letters, digits,
// "+", "-" or ".", a ":", and no spaces or control characters.
bool isURLText(std::string_view text);

}  // namespace novra
