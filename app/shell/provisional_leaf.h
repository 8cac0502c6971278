/*
 * Draws a leaf from two curves and a lighter rib, all given as fractions of a square so that it
 * scales to the box, and makes a diagonal gradient that can serve as its brush.
 */
#pragma once
// A plain leaf outline the shell draws until the design system's brand mark is merged.

#include <QBrush>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace novra::provisional {

// The leaf inside `box`, filled with `brush`.
inline void drawLeaf(QPainter& painter, const QRectF& box, const QBrush& brush) {
    // The leaf keeps its shape in an oblong box by using the largest centred square. For a box of
    // 200 by 100 at the origin, `s` is 100 and `o` is (50, 0), so p(0.12, 0.92) lands on (62, 92).
    const qreal s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    auto p = [&](qreal x, qreal y) { return o + QPointF(x * s, y * s); };
    QPainterPath leaf;
    leaf.moveTo(p(0.12, 0.92));
    leaf.cubicTo(p(0.02, 0.45), p(0.35, 0.10), p(0.92, 0.06));
    leaf.cubicTo(p(0.95, 0.60), p(0.60, 0.95), p(0.12, 0.92));
    leaf.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(leaf);
    // The rib never gets thinner than 1: a square of 100 gives 5, while one of 16 would give 0.8
    // and is raised to 1.
    QPen vein(QColor(255, 255, 255, 150), std::max<qreal>(1.0, s * 0.05), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(vein);
    painter.setBrush(Qt::NoBrush);
    QPainterPath rib;
    rib.moveTo(p(0.18, 0.84));
    rib.quadTo(p(0.45, 0.45), p(0.78, 0.20));
    painter.drawPath(rib);
    painter.restore();
}

// The gradient is fixed to the corners of `box`, so it should be the box the leaf is drawn in.
inline QLinearGradient brandGradient(const QRectF& box) {
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0.0, QColor(0x3E, 0x7B, 0x55));
    gradient.setColorAt(0.5, QColor(0x70, 0xAE, 0x59));
    gradient.setColorAt(1.0, QColor(0xB6, 0xED, 0x5D));
    return gradient;
}

}  // namespace novra::provisional
