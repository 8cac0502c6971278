/*
 * Paints three four-pointed stars as one antialiased path into a transparent pixmap and returns it
 * in a label of fixed size, which has no parent until the caller places it.
 */
#include "app/shell/onboarding/onboarding_components.h"

#include <QPainter>
#include <QPainterPath>

namespace novra {

namespace {

// A four-pointed star around `centre` whose points lie `radius` away, with concave sides.
void addSparkle(QPainterPath& path, QPointF centre, qreal radius) {
    // Pulls the sides inwards: for a radius of 10 each curve bends towards a point 1.6 across and
    // 1.6 up or down from the centre.
    const qreal waist = radius * 0.16;
    const qreal x = centre.x();
    const qreal y = centre.y();
    path.moveTo(x, y - radius);
    path.quadTo(x + waist, y - waist, x + radius, y);
    path.quadTo(x + waist, y + waist, x, y + radius);
    path.quadTo(x - waist, y + waist, x - radius, y);
    path.quadTo(x - waist, y - waist, x, y - radius);
    path.closeSubpath();
}

}  // namespace

QLabel* sparklesLabel(int size, const QColor& color) {
    auto* label = new QLabel;
    const qreal ratio = label->devicePixelRatioF();
    // A size of 44 at ratio 2 gives 88 by 88 pixels, while the painter still counts in points.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    addSparkle(path, QPointF(size * 0.40, size * 0.58), size * 0.38);
    addSparkle(path, QPointF(size * 0.79, size * 0.22), size * 0.17);
    addSparkle(path, QPointF(size * 0.83, size * 0.78), size * 0.11);
    painter.fillPath(path, color);
    painter.end();
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

}  // namespace novra
