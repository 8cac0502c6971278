#pragma once
// The system permissions the application asks the user for: six fixed items with the texts onboarding
// and the permissions centre show and the settings address where each is granted, the four-valued status
// the inspector works out, and an item paired with its status.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

enum class PermissionID { fullDiskAccess, homeFolder, downloads, desktop, documents, notifications };

inline constexpr std::array<PermissionID, 6> kAllPermissionIDs{
    PermissionID::fullDiskAccess, PermissionID::homeFolder, PermissionID::downloads,
    PermissionID::desktop,        PermissionID::documents,  PermissionID::notifications};

// "fullDiskAccess", "homeFolder", "downloads", "desktop", "documents", "notifications".
std::string_view rawValue(PermissionID id);
// Exact match of a raw value; anything else gives none.
std::optional<PermissionID> permissionIDFromRawValue(std::string_view raw);

enum class PermissionStatus { granted, denied, indeterminate, notApplicable };

// "Granted", "Denied", "Undetermined", "Not Applicable", looked up in the interface language on every call.
std::string localizedTitle(PermissionStatus status);

struct PermissionItem {
    PermissionID id;
    std::string title;
    std::string justification;
    std::string unlockedFeature;
    std::string degradation;
    std::string settingsURLString;  // never localized

    // The catalogue in PermissionID order. Made once, on first use from any thread, with the texts of
    // the interface language in force then; later language changes do not alter it.
    static const std::vector<PermissionItem>& all();
    // The catalogue made afresh, with the texts of the interface language in force now.
    static std::vector<PermissionItem> makeAll();

    friend bool operator==(const PermissionItem&, const PermissionItem&) = default;
};

struct ResolvedPermission {
    PermissionItem item;
    PermissionStatus status;

    PermissionID id() const { return item.id; }
    friend bool operator==(const ResolvedPermission&, const ResolvedPermission&) = default;
};

}  // namespace novra
