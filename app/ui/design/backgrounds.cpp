/*
 * Paints the window and compact backgrounds from the widget's appearance and makes scroll areas
 * transparent enough to show them. Appearance and layout direction are read again on each paint,
 * so the backgrounds keep no colour state of their own. Scroll areas differ: their handle colour
 * is fixed at the time of the call.
 */
#include "app/ui/design/backgrounds.h"

#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"

namespace novra {
namespace {

QColor withAlpha(QRgb rgb, qreal alpha) {
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

WindowBackground::WindowBackground(QWidget* parent) : QWidget(parent) {}

void WindowBackground::paintEvent(QPaintEvent*) {
    const bool dark = Palette::appearanceOf(this) == Appearance::dark;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF area = rect();
    QPainter painter(this);
    // The opaque base comes first because the wash and the glow are both translucent and blend
    // with what lies below.
    painter.fillRect(area, QColor::fromRgb(dark ? 0x090C0A : 0xF3F5F0));

    QLinearGradient wash(rtl ? area.topRight() : area.topLeft(),
                         rtl ? area.bottomLeft() : area.bottomRight());
    wash.setColorAt(0.0, dark ? withAlpha(0x10261F, 0.88) : withAlpha(0xDDEBE2, 0.70));
    wash.setColorAt(0.5, dark ? withAlpha(0x15231C, 0.48) : withAlpha(0xE7EEE2, 0.48));
    wash.setColorAt(1.0, dark ? withAlpha(0x243020, 0.30) : withAlpha(0xEEF1E8, 0.35));
    painter.fillRect(area, wash);

    // The glow runs from radius 8 to 620 around the bottom-trailing corner.
    const QPointF corner = rtl ? area.bottomLeft() : area.bottomRight();
    QRadialGradient glow(corner, 620);
    // Stops are fractions of the radius, so 8 / 620 is about 0.013; inside it the glow keeps its
    // full strength.
    glow.setColorAt(8.0 / 620.0, withAlpha(0xA8E74F, dark ? 0.10 : 0.06));
    // Ending on the same colour at zero alpha fades only the strength, and beyond the radius the
    // last stop leaves the area untouched.
    glow.setColorAt(1.0, withAlpha(0xA8E74F, 0.0));
    painter.fillRect(area, glow);
}

CompactBackground::CompactBackground(QWidget* parent) : QWidget(parent) {}

QColor CompactBackground::color() const {
    return QColor::fromRgb(Palette::appearanceOf(this) == Appearance::dark ? 0x151A16 : 0xF4F6F1);
}

void CompactBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color());
}

void makeQuietScrollArea(QScrollArea* area) {
    QColor handle = secondaryTextColor(area);
    // Scales the alpha the text colour already has: 1.0 becomes 0.45 and 0.6 becomes 0.27.
    handle.setAlphaF(handle.alphaF() * 0.45f);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    // A container, not a control: Tab passes through it to the controls it holds.
    area->setFocusPolicy(Qt::NoFocus);
    // The colour is written into the sheet as text, so a new appearance needs another call.
    area->setStyleSheet(
        QStringLiteral(
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
            "QScrollBar:vertical { background: transparent; width: 10px; margin: 6px 2px 6px 2px; }"
            "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 36px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(cssColor(handle)));
}

}  // namespace novra
