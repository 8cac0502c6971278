#pragma once
// The bundle identifiers of the applications that are running now.

#include <set>
#include <string>
#include <vector>

namespace novra {

// The identifiers declared by the bundles at `bundlePaths` (see runningApplicationBundlePaths), in path
// order, without repeats; bundles that declare none, or cannot be opened, add nothing.
std::vector<std::string> bundleIdentifiersOf(const std::set<std::string>& bundlePaths);

// bundleIdentifiersOf the bundles this user's processes run from.
std::vector<std::string> runningApplicationBundleIDs();

}  // namespace novra
