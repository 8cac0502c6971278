/*
 * Opens an application folder and reads its information list, treating a missing folder as no
 * bundle but an unusable list as a bundle with empty information.
 */
#include "app/core/apps/application_bundle.h"

#include <sys/stat.h>

#include "platform/plist/property_list.h"

namespace novra {

const std::string* ApplicationBundle::string(std::string_view key) const {
    const plist::Value* value = info.find(key);
    return value == nullptr ? nullptr : value->asString();
}

std::optional<std::string> ApplicationBundle::bundleIdentifier() const {
    const std::string* identifier = string("CFBundleIdentifier");
    return identifier == nullptr ? std::nullopt : std::optional<std::string>(*identifier);
}

std::optional<ApplicationBundle> openApplicationBundle(const std::string& path) {
    struct stat status {};
    // stat() follows links, so a link to a folder passes and a dangling link fails like a missing
    // path.
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    ApplicationBundle bundle{path, {}};
    // A failed read or a non-dictionary root leaves `info` empty, and later lookups then find
    // nothing.
    if (std::optional<plist::Value> info = plist::readPropertyListFile(path + "/Contents/Info.plist")) {
        if (const plist::Dictionary* dictionary = info->asDictionary()) {
            bundle.info = *dictionary;
        }
    }
    return bundle;
}

}  // namespace novra
