#pragma once
// How colourful a widget may be: full colour uses the application's palette colours and gradients, every
// other rendering (tinted) draws in the primary and secondary text colours only. The backdrop and the
// colours handed to the charts do not depend on the mode.

#include <QBrush>
#include <QColor>
#include <QRectF>
#include <optional>

#include "app/ui/design/palette.h"
#include "widgets/model/widget_text.h"

namespace novra {

enum class WidgetRenderingMode { fullColor, tinted };

struct WidgetPalette {
    WidgetRenderingMode renderingMode = WidgetRenderingMode::fullColor;
    Appearance appearance = Appearance::light;

    bool isFullColor() const { return renderingMode == WidgetRenderingMode::fullColor; }

    QColor primary() const { return Palette::primaryText(appearance); }
    QColor secondary() const { return Palette::secondaryText(appearance); }
    // `color` at `opacity`.
    static QColor faded(QColor color, double opacity);

    QColor accent() const { return Palette::accent(appearance); }
    QColor secondaryAccent() const { return Palette::teal(appearance); }
    QColor warning() const { return Palette::warning(appearance); }
    QColor critical() const { return Palette::danger(appearance); }
    QColor background() const { return Palette::canvas(appearance); }
    QColor surface() const { return Palette::surface(appearance); }
    QColor border() const { return Palette::hairline(appearance); }

    // The accent in full colour, the primary colour otherwise.
    QColor tint() const { return isFullColor() ? accent() : primary(); }

    QBrush brandGradient(const QRectF& rect) const;
    QBrush progressGradient(const QRectF& rect) const;

    // The fill of a disk bar, of a load value and of a battery value.
    QBrush diskFillStyle(std::optional<double> usedFraction, const QRectF& rect) const;
    QBrush loadPercentStyle(std::optional<double> percent) const;
    QBrush batteryLevelStyle(std::optional<double> percent, bool charging) const;
};

}  // namespace novra
