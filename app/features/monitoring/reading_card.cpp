/*
 * Turns a new reading into three things: the card's value text, the chart's repaint and the value
 * a screen reader hears. ReadingCard::setReading is the way in; it writes the text, then hands the
 * percentage and the points to ReadingChart. The chart compares each with what it holds, so an
 * unchanged percentage raises no accessibility event and unchanged points cause no repaint.
 * ChartAccessible keeps no state of its own and asks the chart for its percentage at each query.
 */
#include "app/features/monitoring/reading_card.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "app/features/monitoring/model/monitor_texts.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

// The chart's name is the reading's label and its value the reading, as text and as a whole percentage
// from 0 to 100 (0 without a reading, whose text says "Unavailable").
class ChartAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ChartAccessible(ReadingChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    ReadingChart* chart() const { return static_cast<ReadingChart*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return percentReadingAccessibleValue(chart()->percent());
        return QAccessibleWidget::text(t);
    }
    // Qt finds the value interface through this untyped pointer, so the cast must name the exact
    // base: the second base lies at another address than the object's start.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override {
        return QVariant::fromValue<qlonglong>(roundedPercent(chart()->percent()).value_or(0));
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return QVariant::fromValue<qlonglong>(100); }
    QVariant minimumValue() const override { return QVariant::fromValue<qlonglong>(0); }
    QVariant minimumStepSize() const override { return QVariant::fromValue<qlonglong>(1); }
};

// Qt offers the factory objects of other kinds too; null lets it go on to another factory.
QAccessibleInterface* chartAccessibleFactory(const QString&, QObject* object) {
    if (auto* chart = qobject_cast<ReadingChart*>(object)) return new ChartAccessible(chart);
    return nullptr;
}

}  // namespace

ReadingChart::ReadingChart(Tint tint, QWidget* parent) : QWidget(parent), tint_(tint) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(chartAccessibleFactory); });
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// No repaint here: paintEvent draws from the points alone, and the percentage serves
// accessibility.
void ReadingChart::setPercent(std::optional<double> percent) {
    if (percent == percent_) return;
    percent_ = percent;
    QAccessibleValueChangeEvent event(this, percentReadingAccessibleValue(percent));
    QAccessible::updateAccessibility(&event);
}

void ReadingChart::setPoints(std::vector<std::pair<double, double>> points) {
    if (points == points_) return;
    points_ = std::move(points);
    update();
}

void ReadingChart::paintEvent(QPaintEvent*) {
    if (points_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1.6 wide line reaches 0.8 to each side of its path, so a margin of 1 keeps values of 0
    // and 100 from being cut at the edge.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double first = points_.front().first;
    // At least 1, so that a single sample or equal steps never divide by zero. Steps 10, 15 and 20
    // give a span of 10 and put 15 in the middle.
    const double span = std::max(points_.back().first - first, 1.0);
    // Time runs left to right in every language, as on any chart.
    auto place = [&](const std::pair<double, double>& point) {
        const double x =
            points_.size() == 1 ? area.right() : area.left() + (point.first - first) / span * area.width();
        // Height is counted up from the bottom: the area is 58 - 2 = 56 high, so 25 percent lies
        // 14 above its lower edge. Values outside 0 to 100 stay on the border.
        const double y = area.bottom() - std::clamp(point.second, 0.0, 100.0) / 100.0 * area.height();
        return QPointF(x, y);
    };
    QPainterPath line;
    line.moveTo(place(points_.front()));
    for (std::size_t index = 1; index < points_.size(); ++index) line.lineTo(place(points_[index]));
    // A lone sample sits at the right edge and is drawn as a level line back to the left.
    if (points_.size() == 1) line.lineTo(QPointF(area.left(), place(points_.front()).y()));

    const QColor colour = tint_.resolve(this);
    QPainterPath fill = line;
    // The outline drops below the line's last point, runs along the bottom to below its first and
    // closes there, whichever way the line was drawn.
    fill.lineTo(QPointF(fill.currentPosition().x(), area.bottom()));
    fill.lineTo(QPointF(line.elementAt(0).x, area.bottom()));
    fill.closeSubpath();
    // The gradient spans the whole area, not the curve, so low readings get just its faint part.
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    QColor top = colour, bottom = colour;
    top.setAlphaF(0.35);
    bottom.setAlphaF(0.02);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(fill, gradient);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(line);
}

ReadingCard::ReadingCard(const char* title, const QString& symbol, Tint tint, const QString& identifier,
                         QWidget* parent)
    : GlassCard(20, 16, parent) {
    setObjectName(identifier);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QVBoxLayout* layout = contentLayout();
    layout->setSpacing(8);
    layout->addWidget(new CardLabel(localizedText(title), symbol));
    value_ = new TextLabel(QStringLiteral("—"), TextLook{.style = TextStyle::title2, .weight = QFont::Bold});
    value_->setObjectName(identifier + QStringLiteral(".value"));
    layout->addWidget(value_);
    chart_ = new ReadingChart(tint);
    chart_->setAccessibleName(localizedText(title));
    layout->addWidget(chart_);
    // Comes last because it writes to both the value label and the chart.
    setReading(std::nullopt, {});
}

void ReadingCard::setReading(std::optional<double> percent, std::vector<std::pair<double, double>> points) {
    const QString text = percentReadingText(percent);
    if (value_->text() != text) value_->setText(text);
    chart_->setPercent(percent);
    chart_->setPoints(std::move(points));
}

QString ReadingCard::valueText() const { return value_->text(); }

}  // namespace novra
