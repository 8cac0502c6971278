#pragma once
// Shows a notification on the desktop at once. The desktop implementation posts it to the session bus's
// notification server; tests use the recording fake.

#include <mutex>
#include <string>
#include <vector>

namespace novra {

struct UserNotification {
    std::string title;
    std::string body;
    bool playsDefaultSound = true;

    friend bool operator==(const UserNotification&, const UserNotification&) = default;
};

// Safe to call from any thread; a call answers within a few seconds, also without a session bus.
class NotificationPoster {
public:
    virtual ~NotificationPoster() = default;
    // True when the notification was handed to the desktop.
    virtual bool post(const UserNotification& notification) = 0;
    // Takes every notification this poster showed off the desktop (those still shown; the rest are
    // already gone). Nothing to take away by default.
    virtual void closeAll() {}
};

// Keeps every notification it is given.
class RecordingNotificationPoster : public NotificationPoster {
public:
    bool post(const UserNotification& notification) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(notification);
        return true;
    }
    void closeAll() override {
        std::lock_guard lock(mutex_);
        posted_.clear();
        ++closings_;
    }
    // What is shown now: posted since the last closeAll.
    std::vector<UserNotification> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    int closings() const {
        std::lock_guard lock(mutex_);
        return closings_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<UserNotification> posted_;
    int closings_ = 0;
};

}  // namespace novra
