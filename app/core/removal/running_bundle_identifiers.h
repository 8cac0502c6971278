#pragma once
// The bundle identifiers of the applications running now, for the remover's refusal to uninstall a
// running application.

#include <set>
#include <string>

namespace novra {

// The identifiers of the bundles that this user's processes run from, skipping bundles whose identifier
// cannot be read.
std::set<std::string> runningBundleIdentifiers();

}  // namespace novra
