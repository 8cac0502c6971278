#include "app/ui/design/design_style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace novra {
namespace {

qreal pointsOf(TextStyle style) {
    switch (style) {
        case TextStyle::caption2:
            return 10;
        case TextStyle::caption:
            return 10.5;
        case TextStyle::footnote:
            return 11;
        case TextStyle::callout:
            return 12;
        case TextStyle::body:
            return 13;
        case TextStyle::headline:
            return 13;
        case TextStyle::title3:
            return 15;
        case TextStyle::title2:
            return 17;
        case TextStyle::title:
            return 22;
    }
    return 13;
}

bool environmentFlag(const char* name) {
    const char* value = std::getenv(name);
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

QFont textStyleFont(TextStyle style, QFont::Weight weight) {
    QFont font = systemFont(pointsOf(style), style == TextStyle::headline ? QFont::DemiBold : weight);
    return font;
}

QFont systemFont(qreal points, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

QColor primaryTextColor(const QWidget* widget) {
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return palette.color(QPalette::WindowText);
}

QColor secondaryTextColor(const QWidget* widget) {
    QColor color = primaryTextColor(widget);
    color.setAlphaF(0.64f);
    return color;
}

bool reduceMotion() { return environmentFlag("NOVRA_REDUCE_MOTION") || desktopTurnedAnimationsOff(); }

bool reduceTransparency() { return environmentFlag("NOVRA_REDUCE_TRANSPARENCY"); }

}  // namespace novra
