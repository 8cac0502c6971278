#pragma once
// One live reading of the Monitor screen: a glass card with the reading's label and symbol, its value as a
// whole percentage and a short history drawn as an area and a line on a fixed 0 to 100 scale. The chart
// is the card's one accessible element: named by the reading's label, valued by the reading.

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "app/ui/design/glass_card.h"
#include "app/ui/design/palette.h"

namespace novra {

class TextLabel;

// The history chart: 58 points high, no axes; x is the sample's step, y the value from 0 to 100.
class ReadingChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 58;

    explicit ReadingChart(Tint tint, QWidget* parent = nullptr);
    // (step, percent) oldest first.
    void setPoints(std::vector<std::pair<double, double>> points);
    const std::vector<std::pair<double, double>>& points() const { return points_; }
    // The reading a screen reader gets as the chart's value: the rounded percentage, or "Unavailable".
    void setPercent(std::optional<double> percent);
    std::optional<double> percent() const { return percent_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tint tint_;
    std::vector<std::pair<double, double>> points_;
    std::optional<double> percent_;
};

class ReadingCard : public GlassCard {
    Q_OBJECT
public:
    // `title` is the English key; `identifier` the card's objectName ("monitor.card.cpu").
    ReadingCard(const char* title, const QString& symbol, Tint tint, const QString& identifier,
                QWidget* parent = nullptr);

    void setReading(std::optional<double> percent, std::vector<std::pair<double, double>> points);
    QString valueText() const;
    ReadingChart* chart() const { return chart_; }

private:
    TextLabel* value_;
    ReadingChart* chart_;
};

}  // namespace novra
