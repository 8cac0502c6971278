#pragma once
// Whether the application may show desktop notifications. The desktop implementation asks the session
// bus for a notification server: one present counts as authorized, none as not determined yet.

#include <atomic>

namespace novra {

enum class NotificationAuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

// Safe to call from any thread; every call answers within a few seconds, also without a session bus.
class NotificationAuthorization {
public:
    virtual ~NotificationAuthorization() = default;
    virtual NotificationAuthorizationStatus status() = 0;
    // Asks for alerts with sound; true when they may be shown now.
    virtual bool requestAuthorization() = 0;
};

// Answers a set status and a set request answer, and counts the requests.
class FakeNotificationAuthorization : public NotificationAuthorization {
public:
    explicit FakeNotificationAuthorization(
        NotificationAuthorizationStatus status = NotificationAuthorizationStatus::notDetermined,
        bool requestAnswer = false)
        : status_(status), requestAnswer_(requestAnswer) {}

    void setStatus(NotificationAuthorizationStatus status) { status_ = status; }
    int requestCount() const { return requests_; }

    NotificationAuthorizationStatus status() override { return status_; }
    bool requestAuthorization() override {
        ++requests_;
        return requestAnswer_;
    }

private:
    std::atomic<NotificationAuthorizationStatus> status_;
    bool requestAnswer_;
    std::atomic<int> requests_{0};
};

}  // namespace novra
