#pragma once
// The version line of the About box and the General pane: "2.1", or "2.1 (57)" when the build number
// differs from the version, or an em dash where a part is missing.

#include <QString>
#include <optional>

#include "app/settings/model/self_uninstaller.h"

namespace novra {

// The short version, then " (build)" when the build is known and differs from what is shown so far.
QString appVersionText(const std::optional<QString>& shortVersion, const std::optional<QString>& build);

// The running application's: QCoreApplication::applicationVersion and `applicationBuildNumber` (each
// none when empty).
QString appVersionText();

// Where new versions of an installation of `kind` come from, for the switch of automatic update checks:
// with the system's updates for a package's, from installing it again for one installed otherwise.
QString updatesHelpText(SelfInstallation::Kind kind);

// The build number the application was built with; set once at start-up, empty until then.
void setApplicationBuildNumber(const QString& build);
QString applicationBuildNumber();

}  // namespace novra
