/*
 * Paints a centred square holding two accent rings and the gradient leaf over them, with every
 * measure a fraction of one stored size. Palette, layout direction and pixel ratio are read at
 * paint time, so a change in them needs only a repaint.
 */
#include "app/ui/design/novra_brand_mark.h"

#include <QPainter>

#include "app/ui/design/novra_mark.h"
#include "app/ui/design/palette.h"

namespace novra {

NovraBrandMark::NovraBrandMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The floor keeps the ring visible in a small mark: at size 20 the fraction gives 0.9 and the pen
// gets 1.
qreal NovraBrandMark::outerRingWidth() const { return qMax<qreal>(1.0, 0.045 * size_); }
qreal NovraBrandMark::innerRingWidth() const { return qMax<qreal>(1.0, 0.04 * size_); }

QSize NovraBrandMark::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void NovraBrandMark::paintEvent(QPaintEvent*) {
    const qreal s = size_;
    const QRectF frame((width() - s) / 2.0, (height() - s) / 2.0, s, s);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    QColor outer = Palette::accent(this);
    outer.setAlphaF(0.28f);
    const qreal w1 = outerRingWidth();
    painter.setPen(QPen(outer, w1));
    // A pen straddles its path, so the ellipse is inset by half the stroke to stay inside the
    // square: 2.25 at size 100.
    painter.drawEllipse(frame.adjusted(w1 / 2, w1 / 2, -w1 / 2, -w1 / 2));

    QColor inner = Palette::accent(this);
    inner.setAlphaF(0.5f);
    const qreal w2 = innerRingWidth();
    const qreal innerSize = 0.72 * s;
    QRectF innerFrame(0, 0, innerSize, innerSize);
    // At size 100 the inner ring sits 4 points right of centre, or left in a right-to-left layout,
    // and 2.5 points up.
    innerFrame.moveCenter(frame.center() + QPointF((rtl ? -1 : 1) * 0.04 * s, -0.025 * s));
    painter.setPen(QPen(inner, w2));
    painter.drawEllipse(innerFrame.adjusted(w2 / 2, w2 / 2, -w2 / 2, -w2 / 2));

    const qreal leafHeight = 0.441 * s;
    const QSizeF leafSize(kLeafAspectRatio * leafHeight, leafHeight);
    // The gradient starts at the origin because `leafImage` paints it in the image's own
    // coordinates.
    const QImage leaf =
        leafImage(leafSize, Palette::brandGradient(QRectF(QPointF(0, 0), leafSize), layoutDirection()),
                  devicePixelRatioF());
    painter.drawImage(frame.center() - QPointF(leafSize.width() / 2, leafSize.height() / 2), leaf);
}

}  // namespace novra
