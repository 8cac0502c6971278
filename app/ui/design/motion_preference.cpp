#include "app/ui/design/motion_preference.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <cstdlib>
#include <cstring>

namespace novra {
namespace {

bool reduceMotionRequested() {
    const char* value = std::getenv("NOVRA_REDUCE_MOTION");
    return value && std::strcmp(value, "1") == 0;
}

QString configHome() {
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    return xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : QString::fromLocal8Bit(xdg);
}

bool desktopTurnedAnimationsOff() {
    for (const char* folder : {"gtk-4.0", "gtk-3.0"}) {
        const QString path =
            configHome() + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/settings.ini");
        if (!QFile::exists(path)) continue;
        const QSettings settings(path, QSettings::IniFormat);
        const QString value =
            settings.value(QStringLiteral("Settings/gtk-enable-animations")).toString().trimmed();
        if (value == QLatin1String("0") || value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool reduceMotion() { return reduceMotionRequested() || desktopTurnedAnimationsOff(); }

}  // namespace novra
