#include "app/features/monitoring/reading_card.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "app/features/monitoring/model/monitor_texts.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

ReadingChart::ReadingChart(Tint tint, QWidget* parent) : QWidget(parent), tint_(tint) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double first = points_.front().first;
    const double span = std::max(points_.back().first - first, 1.0);
    // Time runs left to right in every language, as on any chart.
    auto place = [&](const std::pair<double, double>& point) {
        const double x =
            points_.size() == 1 ? area.right() : area.left() + (point.first - first) / span * area.width();
        const double y = area.bottom() - std::clamp(point.second, 0.0, 100.0) / 100.0 * area.height();
        return QPointF(x, y);
    };
    QPainterPath line;
    line.moveTo(place(points_.front()));
    for (std::size_t index = 1; index < points_.size(); ++index) line.lineTo(place(points_[index]));
    if (points_.size() == 1) line.lineTo(QPointF(area.left(), place(points_.front()).y()));

    const QColor colour = tint_.resolve(this);
    QPainterPath fill = line;
    fill.lineTo(QPointF(fill.currentPosition().x(), area.bottom()));
    fill.lineTo(QPointF(line.elementAt(0).x, area.bottom()));
    fill.closeSubpath();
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
    setReading(std::nullopt, {});
}

void ReadingCard::setReading(std::optional<double> percent, std::vector<std::pair<double, double>> points) {
    const QString text = percentReadingText(percent);
    if (value_->text() != text) value_->setText(text);
    chart_->setAccessibleDescription(percentReadingAccessibleValue(percent));
    chart_->setPoints(std::move(points));
}

QString ReadingCard::valueText() const { return value_->text(); }

}  // namespace novra
