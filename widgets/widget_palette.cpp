/*
 * Picks the brush for disk, load and battery values in two steps: a tinted widget gets the primary
 * text colour at once, while a full-colour one turns the reading into a level, and the critical
 * and warning levels replace the usual fill.
 */
#include "widgets/widget_palette.h"

#include <algorithm>

namespace novra {

QColor WidgetPalette::faded(QColor color, double opacity) {
    // The opacity multiplies the alpha the colour already has, so fading twice compounds: alpha
    // 0.5 at opacity 0.5 gives 0.25.
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return color;
}

QBrush WidgetPalette::brandGradient(const QRectF& rect) const { return QBrush(Palette::brandGradient(rect)); }
QBrush WidgetPalette::progressGradient(const QRectF& rect) const {
    return QBrush(Palette::progressGradient(rect));
}

QBrush WidgetPalette::diskFillStyle(std::optional<double> usedFraction, const QRectF& rect) const {
    if (!isFullColor()) return primary();
    switch (diskFillLevel(usedFraction)) {
        case ReadingLevel::critical:
            return critical();
        case ReadingLevel::warning:
            return warning();
        case ReadingLevel::normal:
            break;
    }
    // Normal is the one level drawn as a gradient, which is why the disk style needs the bar's
    // rectangle.
    return progressGradient(rect);
}

QBrush WidgetPalette::loadPercentStyle(std::optional<double> percent) const {
    if (!isFullColor()) return primary();
    switch (loadPercentLevel(percent)) {
        case ReadingLevel::critical:
            return critical();
        case ReadingLevel::warning:
            return warning();
        case ReadingLevel::normal:
            break;
    }
    return primary();
}

QBrush WidgetPalette::batteryLevelStyle(std::optional<double> percent, bool charging) const {
    if (!isFullColor()) return primary();
    switch (batteryLevel(percent, charging)) {
        case ReadingLevel::critical:
            return critical();
        case ReadingLevel::warning:
            return warning();
        case ReadingLevel::normal:
            break;
    }
    return primary();
}

}  // namespace novra
