#pragma once
// The identifiers of the desktop's applications running now, for the remover's refusal to uninstall a
// running application.

#include <set>
#include <string>

namespace novra {

// The identifiers (desktop file ids without ".desktop") of the applications this user's processes run as:
// by the unit the desktop launched them in, their Flatpak sandbox or the program their entry names.
std::set<std::string> runningBundleIdentifiers();

}  // namespace novra
