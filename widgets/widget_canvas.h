#pragma once
// Where a widget is drawn: the painter, the palette, the reading direction, and what the drawing leaves
// behind for the host: the link areas a click opens, the accessible elements (label and spoken value)
// of the figures shown and the text and colour of each figure, so the next drawing can fade a changed
// one out.

#include <QBrush>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "widgets/widget_palette.h"

namespace novra {

struct WidgetLinkArea {
    QRectF rect;
    QString url;  // "novra://…", or kPurgeMemoryAction
    QString accessibleLabel;
};

// The address of the memory button, which runs the memory intent instead of opening a link.
inline constexpr char kPurgeMemoryAction[] = "intent:free-inactive-memory";

struct WidgetAccessibleElement {
    QString label;
    QString value;
};

// A figure a widget shows (a large number, the recoverable amount, a percentage): the text it reads and
// the colour or gradient it is drawn in.
struct WidgetFigure {
    QString text;
    QBrush style;
};
// The figures of a drawing, each by its name.
using WidgetFigures = std::map<QString, WidgetFigure>;

// The figures of an earlier drawing fading out over the new ones, and how opaque they are drawn now.
struct WidgetFigureFade {
    WidgetFigures figures;
    double opacity = 1;
};

class WidgetCanvas {
public:
    WidgetCanvas(QPainter& painter, QRectF bounds, WidgetPalette palette, Qt::LayoutDirection direction);

    QPainter& painter() { return painter_; }
    const WidgetPalette& palette() const { return palette_; }
    bool rightToLeft() const { return direction_ == Qt::RightToLeft; }
    // A rectangle laid out left to right, mirrored inside the widget when it reads right to left.
    QRectF place(const QRectF& leftToRight) const;
    // In a right-to-left widget, `text` between first-strong-isolate marks, so a figure that starts with
    // digits ("1.89 GB") keeps its own order instead of taking the widget's direction.
    QString isolated(const QString& text) const;
    // Leading / trailing alignment in the reading direction.
    Qt::Alignment leading() const { return rightToLeft() ? Qt::AlignRight : Qt::AlignLeft; }
    Qt::Alignment trailing() const { return rightToLeft() ? Qt::AlignLeft : Qt::AlignRight; }

    void addLink(const QRectF& leftToRight, const QString& url, const QString& accessibleLabel);
    void addElement(const QString& label, const QString& value) { elements_.push_back({label, value}); }
    void setWidgetUrl(const QString& url) { widgetUrl_ = url; }

    // The earlier figures to fade out while drawing, or none.
    void setFigureFade(const WidgetFigureFade* fade) { fade_ = fade; }
    // Draws the figure `name` reading `text` in `style` with `draw`, which draws a given text in a given
    // style in the figure's place and returns the width it took. When the fade holds another text for that
    // figure, that text is then drawn in its own style over the new one at the fade's opacity. Returns the
    // width of the new text.
    double drawFigure(const QString& name, const QString& text, const QBrush& style,
                      const std::function<double(const QString&, const QBrush&)>& draw);
    const WidgetFigures& figures() const { return figures_; }
    // Whether an earlier figure was drawn fading out.
    bool fadedAFigure() const { return fadedAFigure_; }

    const std::vector<WidgetLinkArea>& links() const { return links_; }
    const std::vector<WidgetAccessibleElement>& elements() const { return elements_; }
    const QString& widgetUrl() const { return widgetUrl_; }

private:
    QPainter& painter_;
    QRectF bounds_;
    WidgetPalette palette_;
    Qt::LayoutDirection direction_;
    std::vector<WidgetLinkArea> links_;
    std::vector<WidgetAccessibleElement> elements_;
    QString widgetUrl_;
    const WidgetFigureFade* fade_ = nullptr;
    WidgetFigures figures_;
    bool fadedAFigure_ = false;
};

}  // namespace novra
