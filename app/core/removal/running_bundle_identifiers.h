#pragma once
// The bundle identifiers of the applications running now, for the remover's refusal to uninstall a
// running application.

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace novra {

// The identifiers of the bundles that this user's processes run from (runningApplicationBundlePaths),
// skipping bundles whose identifier cannot be read.
std::set<std::string> runningBundleIdentifiers();

// The non-empty text under CFBundleIdentifier in "<bundlePath>/Contents/Info.plist" (XML or binary), or
// none when the file is missing, not a regular file, larger than 1 MiB, not a dictionary or lacks the key.
std::optional<std::string> bundleIdentifierOfBundle(std::string_view bundlePath);

}  // namespace novra
