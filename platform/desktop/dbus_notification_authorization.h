#pragma once
// Notification authorization from the session bus: a notification server that owns, or can be started
// for, "org.freedesktop.Notifications" counts as authorized; none, or no session bus, as not determined.
// Each call uses its own short-lived bus connection, so it is safe from any thread, and every bus call
// has a short deadline, so a silent bus cannot hang the caller.

#include "platform/access/notification_authorization.h"

namespace novra {

class DBusNotificationAuthorization : public NotificationAuthorization {
public:
    static constexpr const char* kServiceName = "org.freedesktop.Notifications";
    static constexpr int kCallTimeoutMilliseconds = 2000;

    NotificationAuthorizationStatus status() override;
    // There is nothing to ask on this desktop: true exactly when a server is there.
    bool requestAuthorization() override;
};

}  // namespace novra
