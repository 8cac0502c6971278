#include "widgets/widget_canvas.h"

namespace novra {

WidgetCanvas::WidgetCanvas(QPainter& painter, QRectF bounds, WidgetPalette palette,
                           Qt::LayoutDirection direction)
    : painter_(painter), bounds_(bounds), palette_(palette), direction_(direction) {
    painter_.setLayoutDirection(direction);
}

QRectF WidgetCanvas::place(const QRectF& r) const {
    if (!rightToLeft()) return r;
    return QRectF(bounds_.left() + bounds_.right() - r.right(), r.top(), r.width(), r.height());
}

QString WidgetCanvas::isolated(const QString& text) const {
    if (!rightToLeft() || text.isEmpty()) return text;
    return QChar(0x2068) + text + QChar(0x2069);
}

void WidgetCanvas::addLink(const QRectF& leftToRight, const QString& url, const QString& accessibleLabel) {
    links_.push_back({place(leftToRight), url, accessibleLabel});
}

}  // namespace novra
