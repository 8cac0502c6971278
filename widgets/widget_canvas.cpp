/*
 * Turns layouts written left to right into what a widget of either reading direction shows.
 * Drawing goes through one canvas, which gathers links and figures as it proceeds.
 */
#include "widgets/widget_canvas.h"

namespace novra {

WidgetCanvas::WidgetCanvas(QPainter& painter, QRectF bounds, WidgetPalette palette,
                           Qt::LayoutDirection direction)
    : painter_(painter), bounds_(bounds), palette_(palette), direction_(direction) {
    painter_.setLayoutDirection(direction);
}

QRectF WidgetCanvas::place(const QRectF& r) const {
    if (!rightToLeft()) return r;
    // Mirrors around the middle of the bounds: in bounds from 0 to 100, a rectangle from 10 to 30
    // lands at 70 to 90.
    return QRectF(bounds_.left() + bounds_.right() - r.right(), r.top(), r.width(), r.height());
}

QString WidgetCanvas::isolated(const QString& text) const {
    if (!rightToLeft() || text.isEmpty()) return text;
    return QChar(0x2068) + text + QChar(0x2069);
}

void WidgetCanvas::addLink(const QRectF& leftToRight, const QString& url, const QString& accessibleLabel) {
    links_.push_back({place(leftToRight), url, accessibleLabel});
}

double WidgetCanvas::drawFigure(const QString& name, const QString& text, const QBrush& style,
                                const std::function<double(const QString&, const QBrush&)>& draw) {
    // Recorded before any fading, so the next fade starts from the new text.
    figures_[name] = {text, style};
    const double width = draw(text, style);
    if (!fade_ || fade_->opacity <= 0) return width;
    const auto earlier = fade_->figures.find(name);
    // Texts alone are compared; a change of colour does not start a fade.
    if (earlier == fade_->figures.end() || earlier->second.text == text) return width;
    painter_.save();
    painter_.setOpacity(painter_.opacity() * fade_->opacity);
    draw(earlier->second.text, earlier->second.style);
    painter_.restore();
    fadedAFigure_ = true;
    return width;
}

}  // namespace novra
