#pragma once
// The user's permission to read and change the photo library. There is no system prompt here: the answer
// the application got from the user is kept in the preferences, and an unknown stored value counts as a
// refusal.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/preferences/preference_store.h"

namespace novra {

class PhotoLibraryAccess {
public:
    enum class Status { notDetermined, authorized, limited, denied };

    // Holds one of "notDetermined", "restricted", "denied", "authorized", "limited".
    static constexpr const char* kPreferenceKey = "com.novra.photoLibraryAccess";

    explicit PhotoLibraryAccess(PreferenceStore& preferences) : preferences_(preferences) {}

    // absent or "notDetermined" -> notDetermined; "restricted", "denied" -> denied; "authorized" ->
    // authorized; "limited" -> limited; anything else, including a value of another kind -> denied.
    static Status statusFromStored(const std::optional<PreferenceValue>& stored);

    // The stored answer, without asking the user.
    Status currentStatus() const;
    // Asks `askUser` (which shows the application's own question and says whether the user agreed) only
    // while the status is not determined, keeps the answer, and returns the status then in force.
    Status requestAuthorization(const std::function<bool()>& askUser);

    // Reading and deleting are allowed.
    static bool allowsReading(Status status) {
        return status == Status::authorized || status == Status::limited;
    }

private:
    PreferenceStore& preferences_;
};

std::string_view rawValue(PhotoLibraryAccess::Status status);

}  // namespace novra
