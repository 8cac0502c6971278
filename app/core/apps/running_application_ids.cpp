#include "app/core/apps/running_application_ids.h"

#include <algorithm>

#include "app/core/apps/application_bundle.h"
#include "platform/process/running_applications.h"

namespace novra {

std::vector<std::string> bundleIdentifiersOf(const std::set<std::string>& bundlePaths) {
    std::vector<std::string> identifiers;
    for (const std::string& path : bundlePaths) {
        const std::optional<ApplicationBundle> bundle = openApplicationBundle(path);
        const std::optional<std::string> identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
        if (identifier && !identifier->empty() &&
            std::find(identifiers.begin(), identifiers.end(), *identifier) == identifiers.end()) {
            identifiers.push_back(*identifier);
        }
    }
    return identifiers;
}

std::vector<std::string> runningApplicationBundleIDs() {
    return bundleIdentifiersOf(runningApplicationBundlePaths());
}

}  // namespace novra
