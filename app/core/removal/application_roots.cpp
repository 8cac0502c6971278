/*
 * Looks up the real home folder when none is given, then puts all three application folders
 * through standardizePath so that their spelling follows one rule.
 */
#include "app/core/removal/application_roots.h"

#include "app/core/home/real_home.h"
#include "platform/fs/path_rules.h"

namespace novra {

std::vector<std::string> defaultAllowedAppRoots() { return defaultAllowedAppRoots(realHomeDirectoryPath()); }

std::vector<std::string> defaultAllowedAppRoots(std::string_view realHome) {
    return {fs::standardizePath("/Applications"), fs::standardizePath("/Applications/Utilities"),
            fs::standardizePath(fs::appendingPathComponent(realHome, "Applications"))};
}

}  // namespace novra
