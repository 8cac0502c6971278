#include "app/ui/design/motion_preference.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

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

bool readDesktopSettings(const QString& home) {
    for (const char* folder : {"gtk-4.0", "gtk-3.0"}) {
        const QString path =
            home + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/settings.ini");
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

// The desktop's setting, read again at most once a second: every move asks for it, some at each row they
// draw, and a person who turns animations off sees it at the next move after that second.
bool desktopTurnedAnimationsOff() {
    struct Reading {
        QString home;
        std::chrono::steady_clock::time_point at;
        bool off = false;
    };
    static std::mutex lock;
    static std::optional<Reading> last;
    const QString home = configHome();
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard guard(lock);
    if (!last || last->home != home || now - last->at >= std::chrono::seconds(1))
        last = Reading{home, now, readDesktopSettings(home)};
    return last->off;
}

}  // namespace

bool reduceMotion() { return reduceMotionRequested() || desktopTurnedAnimationsOff(); }

}  // namespace novra
