#include "app/settings/model/app_version_text.h"

#include <QCoreApplication>

namespace novra {

namespace {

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
    if (build && *build != text) text += QStringLiteral(" (") + *build + QStringLiteral(")");
    return text;
}

QString appVersionText() {
    return appVersionText(unlessEmpty(QCoreApplication::applicationVersion()),
                          unlessEmpty(applicationBuildNumber()));
}

void setApplicationBuildNumber(const QString& build) { storedBuildNumber() = build; }

QString applicationBuildNumber() { return storedBuildNumber(); }

}  // namespace novra
