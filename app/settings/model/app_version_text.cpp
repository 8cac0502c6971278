/*
 * Builds the version line from two optional parts, and the help text that depends on how the
 * application was installed. The running application's parts are turned from empty strings into
 * none before they reach the shared formatter.
 */
#include "app/settings/model/app_version_text.h"

#include <QCoreApplication>

#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// A local static is created on first use, so it does not depend on the order in which other
// statics are initialised.
QString& storedBuildNumber() {
    static QString build;
    return build;
}

std::optional<QString> unlessEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

QString appVersionText(const std::optional<QString>& shortVersion, const std::optional<QString>& build) {
    QString text = shortVersion.value_or(QStringLiteral("—"));
    // The build is compared with the text shown so far: "2.1" and "2.1" give "2.1", while a
    // missing version with build "57" gives "— (57)".
    if (build && *build != text) text += QStringLiteral(" (") + *build + QStringLiteral(")");
    return text;
}

QString updatesHelpText(SelfInstallation::Kind kind) {
    if (kind == SelfInstallation::Kind::packaged)
        return localizedText(
            "Novra has no update service of its own: new versions come with your system’s updates, through "
            "its package manager. With this on, Novra only notes that in its log after it starts.");
    return localizedText(
        "Novra has no update service of its own, and no package manager installed it: a new version comes "
        "when you install one the way this one was installed. With this on, Novra only notes that in its "
        "log after it starts.");
}

QString appVersionText() {
    return appVersionText(unlessEmpty(QCoreApplication::applicationVersion()),
                          unlessEmpty(applicationBuildNumber()));
}

void setApplicationBuildNumber(const QString& build) { storedBuildNumber() = build; }

QString applicationBuildNumber() { return storedBuildNumber(); }

}  // namespace novra
