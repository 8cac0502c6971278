/*
 * Derives the fonts and text colours that components share from the application's own font and
 * palette, and reads a switch from the environment. Nothing is cached: each call looks at the
 * current font, palette or variable, so a change shows at the next call but does not reach fonts
 * and colours already handed out.
 */
#include "app/ui/design/design_style.h"

#include <QApplication>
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
    // Reached only by a value outside the enum; it falls back to the body size.
    return 13;
}

// Only the exact text "1" counts; an unset variable, an empty one or "true" all give false.
bool environmentFlag(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

// A headline is always semi-bold, whatever weight the caller passes. It needs that to differ from
// body text, which has the same 13 points.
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

// Opaque red becomes "rgba(255, 0, 0, 1.000)".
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
    // Replaces the alpha rather than scaling it, so a text colour that is already translucent also
    // ends up at 0.64.
    color.setAlphaF(0.64f);
    return color;
}

bool reduceTransparency() { return environmentFlag("NOVRA_REDUCE_TRANSPARENCY"); }

}  // namespace novra
