/*
 * Draws a light leaf over sixteen shifted dark copies, so that a dark rim surrounds it, and
 * collects the result at six sizes in one icon.
 */
#include "app/shell/tray_icon.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/ui/design/novra_mark.h"

namespace novra {
namespace {

const QColor kFill(246, 248, 245);
const QColor kOutline(18, 24, 20, 235);

}  // namespace

QImage outlinedTrayLeaf(int size) {
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (size <= 0) return canvas;
    // At least one pixel, which matters below size 12. At 64 the rim is 5.33 and the leaf 53.33
    // high, leaving room for the shifted copies above and below.
    const qreal outline = std::max(1.0, size / 12.0);
    const qreal height = size - 2 * outline;
    const QImage dark = leafImage(QSizeF(kLeafAspectRatio * height, height), kOutline);
    const QImage light = leafImage(QSizeF(kLeafAspectRatio * height, height), kFill);
    const QPointF origin((size - dark.width()) / 2.0, outline);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The outline: the dark leaf shifted all around, under the light one.
    for (int step = 0; step < 16; ++step) {
        // Sixteen steps of 22.5 degrees make one full turn.
        const qreal angle = step * M_PI / 8;
        painter.drawImage(origin + QPointF(std::cos(angle), std::sin(angle)) * outline, dark);
    }
    painter.drawImage(origin, light);
    return canvas;
}

QIcon outlinedTrayIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(outlinedTrayLeaf(size)));
    return icon;
}

}  // namespace novra
