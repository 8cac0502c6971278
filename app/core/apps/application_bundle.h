#pragma once
// An application bundle as a folder "X.app" with "Contents/Info.plist", and what its information list
// says about it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/property_list_value.h"

namespace novra {

struct ApplicationBundle {
    std::string path;
    // Empty when Contents/Info.plist is missing, unreadable, malformed or not a dictionary.
    plist::Dictionary info;

    // The value under `key` when it is text, else nullptr.
    const std::string* string(std::string_view key) const;
    // "CFBundleIdentifier" when it is text.
    std::optional<std::string> bundleIdentifier() const;
};

// The bundle at `path`, or nothing when no folder is there (a final symbolic link is followed, as an
// application reached through a link still opens). Never throws.
std::optional<ApplicationBundle> openApplicationBundle(const std::string& path);

}  // namespace novra
