/*
 * Turns a light or dark appearance into colours, gradients and a Qt palette. `appearanceOf` reads
 * the appearance from a palette's window colour, the colour functions choose the matching value,
 * and `qtPalette` spreads those values over Qt's roles. The object from `followDesktop` installs
 * that palette on the application and puts it back after outside changes. This closes a circle:
 * the installed window colour is what `appearanceOf` reads next, so the two `canvas` values must
 * stay on their own sides of its threshold.
 */
#include "app/ui/design/palette.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace novra {
namespace {

QColor pick(Appearance appearance, QRgb light, QRgb dark) {
    // `fromRgb` ignores the alpha bits, so six-digit values such as 0x3C8A4E come out opaque.
    return QColor::fromRgb(appearance == Appearance::dark ? dark : light);
}

}  // namespace

Appearance Palette::appearanceOf(const QWidget* widget) {
    // Without a widget the application's palette decides, so the result can be either appearance.
    return appearanceOf(widget ? widget->palette() : QApplication::palette());
}

Appearance Palette::appearanceOf(const QPalette& palette) {
    // Lightness runs from 0 to 255, so 127 is dark and 128 is light. The two `canvas` colours lie
    // near 242 and 14, which makes a palette from `qtPalette` read back as the appearance it was
    // built for.
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

// The null pointer selects the widget overload, which then falls back to the application palette.
Appearance Palette::applicationAppearance() { return appearanceOf(nullptr); }

// The accent belongs to the application: a leaf green between the brand ink and the gradient.
QColor Palette::accent(Appearance a) { return pick(a, 0x3C8A4E, 0x8FD46A); }
QColor Palette::brandInk(Appearance a) { return pick(a, 0x3F742F, 0xB7E86C); }
QColor Palette::teal(Appearance a) { return pick(a, 0x287C78, 0x63B9AF); }
QColor Palette::success(Appearance a) { return pick(a, 0x2E7D32, 0xA5D6A7); }
QColor Palette::warning(Appearance a) { return pick(a, 0x9A6A00, 0xFFD75F); }
QColor Palette::danger(Appearance a) { return pick(a, 0xC62828, 0xFF5F5F); }
QColor Palette::neutral(Appearance a) { return pick(a, 0x5A5A5A, 0x737373); }
QColor Palette::subtle(Appearance a) { return pick(a, 0xD0D0D0, 0x404040); }
QColor Palette::canvas(Appearance a) { return pick(a, 0xF3F5F0, 0x0D100E); }
QColor Palette::surface(Appearance a) { return pick(a, 0xFBFCF8, 0x171B18); }
QColor Palette::hairline(Appearance a) { return pick(a, 0xDCE2D7, 0x343A35); }
QColor Palette::sand(Appearance a) { return pick(a, 0xA59A76, 0xA59A76); }
QColor Palette::rose(Appearance a) { return pick(a, 0xC98B8B, 0xC98B8B); }
QColor Palette::lavender(Appearance a) { return pick(a, 0x8A7FB8, 0x8A7FB8); }

QColor Palette::color(PaletteColor name, Appearance a) {
    // A new `PaletteColor` needs its own case here, or it will silently resolve to the accent
    // below.
    switch (name) {
        case PaletteColor::accent:
            return accent(a);
        case PaletteColor::brandInk:
            return brandInk(a);
        case PaletteColor::teal:
            return teal(a);
        case PaletteColor::success:
            return success(a);
        case PaletteColor::warning:
            return warning(a);
        case PaletteColor::danger:
            return danger(a);
        case PaletteColor::neutral:
            return neutral(a);
        case PaletteColor::subtle:
            return subtle(a);
        case PaletteColor::canvas:
            return canvas(a);
        case PaletteColor::surface:
            return surface(a);
        case PaletteColor::hairline:
            return hairline(a);
        case PaletteColor::sand:
            return sand(a);
        case PaletteColor::rose:
            return rose(a);
        case PaletteColor::lavender:
            return lavender(a);
    }
    return accent(a);
}

QColor Palette::onGradient() { return QColor(Qt::white); }
QColor Palette::onAccent(Appearance a) {
    return a == Appearance::dark ? QColor(0x0D, 0x10, 0x0E) : QColor(Qt::white);
}

QColor Palette::light(qreal alpha) {
    // The clamp keeps the channel within 0 to 255, outside which QColor becomes invalid: 0.5 gives
    // 128, and 1.4 gives 255.
    return QColor(255, 255, 255, qRound(255 * std::clamp(alpha, 0.0, 1.0)));
}
QColor Palette::shade(qreal alpha) { return QColor(0, 0, 0, qRound(255 * std::clamp(alpha, 0.0, 1.0))); }

QColor Palette::glassFill(Appearance a, bool clear) {
    const bool dark = a == Appearance::dark;
    QColor fill = dark ? QColor(0x1A, 0x20, 0x1C) : QColor(0xFF, 0xFF, 0xFF);
    if (clear) {
        // 184 of 255 is about 0.72, close to the ordinary dark fill, so the flag shows mainly in
        // the light appearance, where 0.66 rises to 0.72.
        fill.setAlpha(184);
    } else {
        fill.setAlphaF(dark ? 0.72f : 0.66f);
    }
    return fill;
}

QColor Palette::glassSheen(Appearance a, bool clear) {
    // The clear material has one faint sheen for both appearances; only the ordinary glass
    // distinguishes them.
    if (clear) return QColor(255, 255, 255, 18);
    return QColor(255, 255, 255, a == Appearance::dark ? 16 : 70);
}

QColor Palette::glassEdge(Appearance a) {
    // The dark edge is translucent white and takes on what lies beneath it, while the light edge
    // is the opaque hairline colour.
    return a == Appearance::dark ? QColor(255, 255, 255, 26) : hairline(a);
}
QColor Palette::glassShadow(Appearance a) { return QColor(0, 0, 0, a == Appearance::dark ? 26 : 9); }
QColor Palette::sidebarMaterial(Appearance a) {
    return a == Appearance::dark ? QColor(255, 255, 255, 10) : QColor(255, 255, 255, 110);
}

QLinearGradient Palette::sidebarSelectionSheen(const QRectF& rect, Appearance a) {
    const bool dark = a == Appearance::dark;
    // Both ends share the same x, so the sheen changes only with height and the width of `rect`
    // has no effect.
    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, dark ? 30 : 120));
    sheen.setColorAt(1, QColor(255, 255, 255, dark ? 8 : 40));
    return sheen;
}

QColor Palette::sidebarTileFill(Appearance a) {
    return a == Appearance::dark ? QColor(255, 255, 255, 22) : QColor(255, 255, 255, 150);
}

QColor Palette::tileFill(Appearance a) {
    // Opaque in light, but about 70% black in dark, where the background still shows through the
    // tile.
    return a == Appearance::light ? QColor(229, 238, 227) : QColor(0, 0, 0, 178);
}

QLinearGradient Palette::landscapeGround(const QRectF& rect, Appearance a) {
    const bool dark = a == Appearance::dark;
    // No layout direction is taken, so the ground always runs from top left to bottom right. The
    // stop at 0.55 is the lightest of the three in both appearances, and the picture darkens
    // towards both of those corners.
    QLinearGradient ground(rect.topLeft(), rect.bottomRight());
    ground.setColorAt(0.0, dark ? QColor(0x09, 0x15, 0x10) : QColor(0x1B, 0x40, 0x30));
    ground.setColorAt(0.55, dark ? QColor(0x10, 0x2A, 0x1F) : QColor(0x27, 0x5A, 0x41));
    ground.setColorAt(1.0, dark ? QColor(0x0A, 0x1A, 0x13) : QColor(0x18, 0x3A, 0x2A));
    return ground;
}

QColor Palette::landscapeHillLight(qreal alpha) {
    return QColor(0x6F, 0xB8, 0x63, qRound(255 * std::clamp(alpha, 0.0, 1.0)));
}

QColor Palette::landscapeContour(Appearance a) {
    // The alpha is part of the colour, about 23% in dark and 27% in light, so callers get faint
    // lines without setting an opacity.
    return a == Appearance::dark ? QColor(0xB6, 0xED, 0x5D, 58) : QColor(0xE4, 0xF7, 0xC8, 70);
}

QColor Tint::resolve(const QWidget* widget) const { return resolve(Palette::appearanceOf(widget)); }

QColor Tint::resolve(Appearance appearance) const {
    // A fixed colour is returned unchanged in both appearances; only a named one is looked up
    // again at each call, which lets it follow a switch.
    return named_ ? Palette::color(name_, appearance) : fixed_;
}

QLinearGradient Palette::brandGradient(const QRectF& rect, Qt::LayoutDirection direction) {
    const bool rtl = direction == Qt::RightToLeft;
    // Swapping both ends mirrors the gradient: for a 100 by 40 rectangle at the origin it runs
    // from (0, 0) to (100, 40), or from (100, 0) to (0, 40) in a right-to-left layout.
    QLinearGradient gradient(rtl ? rect.topRight() : rect.topLeft(),
                             rtl ? rect.bottomLeft() : rect.bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgb(0x3E7B55));
    gradient.setColorAt(0.5, QColor::fromRgb(0x70AE59));
    gradient.setColorAt(1.0, QColor::fromRgb(0xB6ED5D));
    return gradient;
}

QLinearGradient Palette::progressGradient(const QRectF& rect, Qt::LayoutDirection direction) {
    const bool rtl = direction == Qt::RightToLeft;
    const qreal y = rect.center().y();
    // Both ends lie at mid-height, so the colour changes only along the x axis, however tall the
    // bar is.
    QLinearGradient gradient(QPointF(rtl ? rect.right() : rect.left(), y),
                             QPointF(rtl ? rect.left() : rect.right(), y));
    gradient.setColorAt(0.0, QColor::fromRgb(0x3A8B78));
    gradient.setColorAt(1.0, QColor::fromRgb(0xA8E74F));
    return gradient;
}

QColor Palette::primaryText(Appearance a) { return pick(a, 0x1C211D, 0xECEFEA); }
QColor Palette::secondaryText(Appearance a) { return pick(a, 0x5A625B, 0xA4ABA5); }

QPalette Palette::qtPalette(Appearance a) {
    const bool dark = a == Appearance::dark;
    const QColor window = canvas(a);
    const QColor text = primaryText(a);
    const QColor secondary = secondaryText(a);
    QPalette palette;
    // Qt looks up colours per group, so all three are filled. The disabled group differs only in
    // its window, base and button text, which take the secondary colour; the other roles set here
    // are the same throughout.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, disabled ? secondary : text);
        palette.setColor(group, QPalette::Base, surface(a));
        palette.setColor(group, QPalette::AlternateBase,
                         dark ? QColor(0x1D, 0x22, 0x1E) : QColor(0xF4, 0xF6, 0xF0));
        palette.setColor(group, QPalette::Text, disabled ? secondary : text);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        palette.setColor(group, QPalette::Button, dark ? QColor(0x25, 0x2B, 0x26) : QColor(0xFF, 0xFF, 0xFF));
        palette.setColor(group, QPalette::ButtonText, disabled ? secondary : text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Highlight, accent(a));
        // The highlight is the accent, so its text uses the same pair of colours as `onAccent`;
        // change the two together.
        palette.setColor(group, QPalette::HighlightedText,
                         dark ? QColor(0x0D, 0x10, 0x0E) : QColor(Qt::white));
        palette.setColor(group, QPalette::Light, dark ? QColor(0x3A, 0x42, 0x3B) : QColor(Qt::white));
        palette.setColor(group, QPalette::Midlight, hairline(a));
        palette.setColor(group, QPalette::Mid, dark ? QColor(0x4A, 0x52, 0x4B) : QColor(0xB8, 0xBF, 0xB4));
        palette.setColor(group, QPalette::Dark, dark ? QColor(0x08, 0x0A, 0x09) : QColor(0x8C, 0x94, 0x8A));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
        palette.setColor(group, QPalette::ToolTipBase, surface(a));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Link, accent(a));
    }
    return palette;
}

namespace {

// Puts the design system's palette back each time something else (the desktop, its platform theme)
// sets the application's palette, in the appearance that palette asks for.
class DesktopPaletteFollower : public QObject {
public:
    void apply() {
        const QPalette current = QApplication::palette();
        const QPalette ours = Palette::qtPalette(Palette::appearanceOf(current));
        // `setPalette` raises the very event this object listens for, which leads back here. The
        // equality test ends that round trip, because the installed palette reads back as the same
        // appearance and yields the same colours.
        if (current == ours) return;
        QApplication::setPalette(ours);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application object also sees events bound for other objects, so the
        // receiver is checked too. Returning false lets the event go on to its usual handling.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) apply();
        return false;
    }
};

}  // namespace

std::unique_ptr<QObject> Palette::followDesktop() {
    auto follower = std::make_unique<DesktopPaletteFollower>();
    // The filter only points at the follower, which the caller owns. Destroying it removes the
    // filter and ends the following, while the palette last installed stays in place.
    qApp->installEventFilter(follower.get());
    // The first call is made by hand, since no change event is due for the palette the application
    // already has.
    follower->apply();
    return follower;
}

}  // namespace novra
