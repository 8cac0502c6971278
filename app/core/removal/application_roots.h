#pragma once
// The folders from which applications may be uninstalled.

#include <string>
#include <string_view>
#include <vector>

namespace novra {

// "/Applications", "/Applications/Utilities" and the real home folder's "Applications", standardised.
std::vector<std::string> defaultAllowedAppRoots();
// The same with the real home folder given.
std::vector<std::string> defaultAllowedAppRoots(std::string_view realHome);

}  // namespace novra
