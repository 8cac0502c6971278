/*
 * Derives an application's identity from its path, anew at each call.
 */
#include "app/core/apps/installed_application.h"

#include "platform/fs/path_rules.h"

namespace novra {

std::string InstalledApplication::identity() const { return fs::standardizePath(url); }

}  // namespace novra
