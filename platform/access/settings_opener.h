#pragma once
// Sending the user to the place where a permission is granted. The system settings addresses have no
// counterpart here: the desktop implementation logs the address and does the nearest thing it can (shows
// the folder concerned, or the desktop's notification settings), with fixed arguments and never a shell.

#include <string>
#include <vector>

namespace novra {

// The nearest thing to a settings address on this desktop.
struct SettingsDestination {
    enum class Kind { none, folder, notificationSettings };
    Kind kind = Kind::none;
    std::string folder;  // for `folder`

    friend bool operator==(const SettingsDestination&, const SettingsDestination&) = default;
};

// Called on the main thread; never fails (a place that cannot be shown is only logged).
class SettingsOpener {
public:
    virtual ~SettingsOpener() = default;
    virtual void openSettings(const std::string& address, const SettingsDestination& nearest) = 0;
    // Shows the application itself in the file manager.
    virtual void revealApplication() = 0;
};

// Keeps every call in order.
class RecordingSettingsOpener : public SettingsOpener {
public:
    struct Call {
        std::string address;  // empty for revealApplication
        SettingsDestination nearest;
        bool revealedApplication = false;

        friend bool operator==(const Call&, const Call&) = default;
    };

    const std::vector<Call>& calls() const { return calls_; }

    void openSettings(const std::string& address, const SettingsDestination& nearest) override {
        calls_.push_back({address, nearest, false});
    }
    void revealApplication() override { calls_.push_back({{}, {}, true}); }

private:
    std::vector<Call> calls_;
};

}  // namespace novra
