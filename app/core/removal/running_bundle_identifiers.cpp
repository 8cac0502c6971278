/*
 * Hands on the running applications' ids as a sorted set.
 */
#include "app/core/removal/running_bundle_identifiers.h"

#include "app/core/apps/running_application_ids.h"

namespace novra {

std::set<std::string> runningBundleIdentifiers() {
    std::vector<std::string> identifiers = runningApplicationIds();
    // An id listed twice is kept once.
    return {identifiers.begin(), identifiers.end()};
}

}  // namespace novra
