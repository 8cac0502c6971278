#pragma once
// Posts notifications to "org.freedesktop.Notifications" on the session bus. Each call uses its own
// short-lived bus connection with a short deadline, so it is safe from any thread and a silent bus
// cannot hang the caller; without a bus or a server nothing is shown. The server's number of each shown
// notification is kept, so that `closeAll` can take them away again.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/desktop/notification_poster.h"

namespace novra {

class DBusNotificationPoster : public NotificationPoster {
public:
    static constexpr const char* kServiceName = "org.freedesktop.Notifications";
    static constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
    static constexpr int kCallTimeoutMilliseconds = 3000;
    // The sound of the sound theme a notification plays when it asks for the default sound.
    static constexpr const char* kDefaultSoundName = "message-new-instant";

    bool post(const UserNotification& notification) override;
    // Asks the server to close every notification posted here (CloseNotification), all at once and
    // within one deadline, and forgets them.
    void closeAll() override;

    // The server's numbers of the notifications posted and not closed since.
    std::vector<std::uint32_t> postedIds() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> ids_;
};

}  // namespace novra
