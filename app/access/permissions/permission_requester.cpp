/*
 * Turns a press on a grant button into an outcome. A folder request probes first and opens the
 * settings only when the probe neither grants nor rules the folder out; a notification request
 * asks the user only while nothing is decided; Full Disk Access goes straight to the settings.
 * Each route to the settings ends in openSettings, which looks up the item's address in the
 * catalogue and adds the nearest place on this desktop.
 */
#include "app/access/permissions/permission_requester.h"

#include <algorithm>
#include <cctype>

namespace novra {

namespace {

// The home folder is a plain string, so it always yields a value; the other folders may be absent.
// The switch names every identifier without a default, which lets the compiler point out a new
// one.
std::optional<std::string> folderOf(PermissionID id, const PermissionInspector& inspector) {
    switch (id) {
        case PermissionID::homeFolder:
            return inspector.homeURL;
        case PermissionID::downloads:
            return inspector.downloadsURL;
        case PermissionID::desktop:
            return inspector.desktopURL;
        case PermissionID::documents:
            return inspector.documentsURL;
        case PermissionID::fullDiskAccess:
        case PermissionID::notifications:
            break;
    }
    return std::nullopt;
}

}  // namespace

// Checks the scheme up to the first colon, then the whole text for blanks. "1x:y" fails on its
// first character; "x:with space" has a valid scheme "x" but fails on the space.
bool isURLText(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    // The cast matters because a negative char passed to isalpha is undefined behaviour.
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t index = 1; index < colon; ++index) {
        const unsigned char c = static_cast<unsigned char>(text[index]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    // As unsigned values, bytes of 0x80 and above lie beyond the space character, so non-ASCII
    // text after the colon is accepted.
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
}

PermissionRequester::Outcome PermissionRequester::request(PermissionID id,
                                                          const PermissionInspector& inspector) {
    switch (id) {
        case PermissionID::fullDiskAccess:
            openSettings(id, inspector);
            revealApplication();
            return Outcome::openedSettings;
        case PermissionID::homeFolder:
            return requestFolder(id, inspector.homeURL, inspector);
        case PermissionID::downloads:
        case PermissionID::desktop:
        case PermissionID::documents: {
            const std::optional<std::string> folder = folderOf(id, inspector);
            // Has to be settled here: probeFolder calls an absent folder indeterminate, and
            // requestFolder would answer that by opening the settings.
            if (!folder) return Outcome::notApplicable;
            return requestFolder(id, folder, inspector);
        }
        case PermissionID::notifications:
            return requestNotifications(inspector);
    }
    return Outcome::notApplicable;
}

PermissionRequester::Outcome PermissionRequester::requestFolder(PermissionID id,
                                                                const std::optional<std::string>& folder,
                                                                const PermissionInspector& inspector) {
    // Indeterminate is treated like a refusal, because the user may still be able to settle it in
    // the settings.
    switch (PermissionInspector::probeFolder(folder)) {
        case PermissionStatus::granted:
            return Outcome::granted;
        case PermissionStatus::notApplicable:
            return Outcome::notApplicable;
        case PermissionStatus::denied:
        case PermissionStatus::indeterminate:
            break;
    }
    openSettings(id, inspector);
    return Outcome::openedSettings;
}

PermissionRequester::Outcome PermissionRequester::requestNotifications(const PermissionInspector& inspector) {
    // Reads the requester's own notification source; the inspector is only passed on to
    // openSettings.
    switch (notifications_.status()) {
        case NotificationAuthorizationStatus::notDetermined:
            // A refusal given just now is reported as denied without opening the settings; only an
            // earlier refusal leads there.
            return notifications_.requestAuthorization() ? Outcome::granted : Outcome::denied;
        case NotificationAuthorizationStatus::denied:
            openSettings(PermissionID::notifications, inspector);
            return Outcome::openedSettings;
        case NotificationAuthorizationStatus::authorized:
        case NotificationAuthorizationStatus::provisional:
        case NotificationAuthorizationStatus::ephemeral:
            break;
    }
    return Outcome::granted;
}

void PermissionRequester::openSettings(PermissionID id, const PermissionInspector& inspector) {
    const auto& catalogue = PermissionItem::all();
    const auto item = std::find_if(catalogue.begin(), catalogue.end(),
                                   [id](const PermissionItem& candidate) { return candidate.id == id; });
    if (item == catalogue.end() || !isURLText(item->settingsURLString)) return;
    // Stays at its default for Full Disk Access, which has neither a folder nor a notification
    // page to point to.
    SettingsDestination nearest;
    if (id == PermissionID::notifications) {
        nearest.kind = SettingsDestination::Kind::notificationSettings;
    } else if (std::optional<std::string> folder = folderOf(id, inspector)) {
        nearest = {SettingsDestination::Kind::folder, *folder};
    }
    opener_.openSettings(item->settingsURLString, nearest);
}

}  // namespace novra
