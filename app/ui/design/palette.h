#pragma once
// The application's named colours, each with a light and a dark variant, and its two gradients.
//
// Which variant a widget gets follows the lightness of its palette's window colour (dark when the
// window colour is darker than mid-grey), so a switch of the desktop between light and dark redraws
// every component in the other variant without a restart. `Palette::qtPalette` gives the matching Qt
// palette for a window or a whole application.

#include <QColor>
#include <QLinearGradient>
#include <QPalette>
#include <QRectF>
#include <memory>

class QWidget;

namespace novra {

enum class Appearance { light, dark };

// The named colours, for components that take a colour which must follow the appearance.
// `sand`, `rose` and `lavender` tint sidebar sections and are the same in both appearances.
enum class PaletteColor {
    accent,
    brandInk,
    teal,
    success,
    warning,
    danger,
    neutral,
    subtle,
    canvas,
    surface,
    hairline,
    sand,
    rose,
    lavender,
};

class Palette {
public:
    // Dark when `widget`'s window colour is dark; light for a null widget.
    static Appearance appearanceOf(const QWidget* widget);
    // The application palette's appearance.
    static Appearance applicationAppearance();

    static QColor accent(Appearance appearance);
    static QColor brandInk(Appearance appearance);
    static QColor teal(Appearance appearance);
    static QColor success(Appearance appearance);
    static QColor warning(Appearance appearance);
    static QColor danger(Appearance appearance);
    static QColor neutral(Appearance appearance);
    static QColor subtle(Appearance appearance);
    static QColor canvas(Appearance appearance);
    static QColor surface(Appearance appearance);
    static QColor hairline(Appearance appearance);
    static QColor sand(Appearance appearance);
    static QColor rose(Appearance appearance);
    static QColor lavender(Appearance appearance);

    // The same colours in the variant `widget` is drawn in.
    static QColor accent(const QWidget* widget) { return accent(appearanceOf(widget)); }
    static QColor brandInk(const QWidget* widget) { return brandInk(appearanceOf(widget)); }
    static QColor teal(const QWidget* widget) { return teal(appearanceOf(widget)); }
    static QColor success(const QWidget* widget) { return success(appearanceOf(widget)); }
    static QColor warning(const QWidget* widget) { return warning(appearanceOf(widget)); }
    static QColor danger(const QWidget* widget) { return danger(appearanceOf(widget)); }
    static QColor neutral(const QWidget* widget) { return neutral(appearanceOf(widget)); }
    static QColor subtle(const QWidget* widget) { return subtle(appearanceOf(widget)); }
    static QColor canvas(const QWidget* widget) { return canvas(appearanceOf(widget)); }
    static QColor surface(const QWidget* widget) { return surface(appearanceOf(widget)); }
    static QColor hairline(const QWidget* widget) { return hairline(appearanceOf(widget)); }

    static QColor color(PaletteColor name, Appearance appearance);

    // Text and symbols on the brand gradient and on the danger capsule: white in both appearances.
    static QColor onGradient();
    // A mark on an accent fill (the tick of a checked box): white, or near-black when dark.
    static QColor onAccent(Appearance appearance);
    // White and black at `alpha` (clamped to 0…1): light drawn on the dark picture surfaces (the landing
    // picture and the cards over it) and the shades laid over them.
    static QColor light(qreal alpha);
    static QColor shade(qreal alpha);

    // The glass of `GlassCard`: its fill (the clear material's over a picture), the sheen at its top,
    // its hairline edge and its soft shadow.
    static QColor glassFill(Appearance appearance, bool clear = false);
    static QColor glassSheen(Appearance appearance, bool clear = false);
    static QColor glassEdge(Appearance appearance);
    static QColor glassShadow(Appearance appearance);
    // The sidebar: its thin material over the window background, the sheen of its selected row (lighter
    // at the top of `rect`) and the fill of its icon tiles.
    static QColor sidebarMaterial(Appearance appearance);
    static QLinearGradient sidebarSelectionSheen(const QRectF& rect, Appearance appearance);
    static QColor sidebarTileFill(Appearance appearance);
    // The rounded square behind a symbol tile (`SymbolTile`, text_label.h).
    static QColor tileFill(Appearance appearance);

    // #3E7B55 → #70AE59 → #B6ED5D from the top-leading to the bottom-trailing corner of `rect`
    // (leading is the right edge in a right-to-left layout).
    static QLinearGradient brandGradient(const QRectF& rect, Qt::LayoutDirection direction = Qt::LeftToRight);
    // #3A8B78 → #A8E74F from the leading to the trailing edge of `rect`.
    static QLinearGradient progressGradient(const QRectF& rect,
                                            Qt::LayoutDirection direction = Qt::LeftToRight);

    // The landing picture: its deep green ground from the top-leading to the bottom-trailing corner of
    // `rect`, the light over its hills (at `alpha`) and its contour lines.
    static QLinearGradient landscapeGround(const QRectF& rect, Appearance appearance);
    static QColor landscapeHillLight(qreal alpha);
    static QColor landscapeContour(Appearance appearance);

    // Text: the primary colour and the opaque secondary one (captions, detail lines, messages), both
    // at least 4.5:1 against the canvas, the surface and the glass of their appearance.
    static QColor primaryText(Appearance appearance);
    static QColor secondaryText(Appearance appearance);
    static QColor primaryText(const QWidget* widget) { return primaryText(appearanceOf(widget)); }
    static QColor secondaryText(const QWidget* widget) { return secondaryText(appearanceOf(widget)); }

    // A Qt palette whose window, base, text and highlight colours belong to `appearance`.
    static QPalette qtPalette(Appearance appearance);

    // The appearance a palette set by the desktop asks for: dark when its window colour is darker than
    // mid-grey.
    static Appearance appearanceOf(const QPalette& palette);

    // Installs `qtPalette` on the application in the appearance of the palette it has now (the desktop's),
    // and again whenever the desktop sets another one, so every window follows a switch between light
    // and dark, for as long as the returned object lives. Needs a QApplication.
    [[nodiscard]] static std::unique_ptr<QObject> followDesktop();
};

// A colour handed to a component: a named palette colour (resolved in the appearance the component
// is drawn in) or a fixed colour.
class Tint {
public:
    Tint(PaletteColor name) : name_(name), named_(true) {}
    Tint(const QColor& fixed) : fixed_(fixed) {}
    QColor resolve(const QWidget* widget) const;
    QColor resolve(Appearance appearance) const;

private:
    PaletteColor name_ = PaletteColor::accent;
    QColor fixed_;
    bool named_ = false;
};

}  // namespace novra
