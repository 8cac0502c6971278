/*
 * Translates between the stored answer and a status, and asks the user when there is no answer
 * yet. The status is read from the preferences on each call and never cached, so several objects
 * over one store agree. The texts from rawValue are read back by statusFromStored as the same
 * status.
 */
#include "platform/photos/photo_library_access.h"

namespace novra {

PhotoLibraryAccess::Status PhotoLibraryAccess::statusFromStored(
    const std::optional<PreferenceValue>& stored) {
    if (!stored) return Status::notDetermined;
    const auto* text = std::get_if<std::string>(&stored->value);
    if (text == nullptr) return Status::denied;
    if (*text == "notDetermined") return Status::notDetermined;
    if (*text == "authorized") return Status::authorized;
    if (*text == "limited") return Status::limited;
    return Status::denied;  // "restricted", "denied" and anything unknown
}

PhotoLibraryAccess::Status PhotoLibraryAccess::currentStatus() const {
    return statusFromStored(preferences_.value(kPreferenceKey));
}

PhotoLibraryAccess::Status PhotoLibraryAccess::requestAuthorization(const std::function<bool()>& askUser) {
    const Status status = currentStatus();
    // A refusal or a limited permission is final here too: the user is not asked again.
    if (status != Status::notDetermined) return status;
    // An empty askUser counts as a refusal, which is then stored like a real one.
    const Status answer = askUser && askUser() ? Status::authorized : Status::denied;
    preferences_.set(kPreferenceKey, std::string(rawValue(answer)));
    return answer;
}

std::string_view rawValue(PhotoLibraryAccess::Status status) {
    switch (status) {
        case PhotoLibraryAccess::Status::notDetermined:
            return "notDetermined";
        case PhotoLibraryAccess::Status::authorized:
            return "authorized";
        case PhotoLibraryAccess::Status::limited:
            return "limited";
        case PhotoLibraryAccess::Status::denied:
            return "denied";
    }
    return "denied";
}

}  // namespace novra
