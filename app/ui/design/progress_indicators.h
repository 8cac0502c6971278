#pragma once
// The two progress indicators of scans and measurements, both display-only.
//
// `NovraSpinner` (size × size): three faint rings; with a progress, a gradient arc from twelve
// o'clock and the percentage in the middle; without one, two turning arcs around the brand leaf
// (the leaf only from 24 points up). `NovraProgressBar`: a capsule track with a gradient fill, or
// without a value a segment sweeping back and forth. Out-of-range fractions are clamped for drawing
// (the arc shows at least 2 %); with reduce motion nothing turns or sweeps. Each is one accessible
// element named "Progress" whose value is "in progress" or "N percent".

#include <QPixmap>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace novra {

class NovraSpinner : public QWidget {
    Q_OBJECT
public:
    NovraSpinner(qreal size, qreal lineWidth, std::optional<double> progress = std::nullopt,
                 QWidget* parent = nullptr);

    void setProgress(std::optional<double> progress);
    std::optional<double> progress() const { return progress_; }

    // The fraction of the circle the determinate arc covers: the progress limited to 0.02 … 1.
    double arcFraction() const;
    // The percentage in the middle ("45%", "٤٥٪"), in the interface locale; not clamped (1.3 → 130).
    QString percentText() const;
    // The font the percentage is drawn in: as large as fits inside the middle ring (the innermost one is
    // left out while a percentage shows).
    QFont percentFont() const;
    // What assistive technologies read as the value: "in progress" or "N percent".
    QString accessibleValue() const;
    // Whether the indeterminate arcs are turning, and whether the leaf is drawn.
    bool isTurning() const;
    bool showsLeaf() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startTurningIfNeeded();

    qreal size_;
    qreal lineWidth_;
    std::optional<double> progress_;
    double shownFraction_ = 0.02;  // animated towards arcFraction()
    bool scanning_ = false;
    qreal phase_ = 0;  // 0 … 1 through one turn
    QVariantAnimation* turn_;
    QVariantAnimation* arc_;
};

class NovraProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit NovraProgressBar(std::optional<double> value = std::nullopt, qreal height = 6,
                              QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }

    // The filled fraction of the track: the value limited to 0 … 1.
    double fillFraction() const;
    QString accessibleValue() const;
    // Whether the indeterminate segment is sweeping (never with reduce motion).
    bool isSliding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startSlidingIfNeeded();

    std::optional<double> value_;
    qreal height_;
    double shownFraction_ = 0;
    bool slide_ = false;
    qreal slidePosition_ = 0;  // 0 at rest (hidden before the track), 1 past its end
    QVariantAnimation* sweep_;
    QVariantAnimation* fill_;
    // The track as last drawn (it stays while the segment moves over it), and what it was drawn for.
    QPixmap track_;
    QSize trackPixels_;
    QColor trackColor_;
};

// The value text assistive technologies read for a progress fraction: "in progress" without one,
// else "%lld percent" with the whole part of fraction × 100 (0.456 → 45). A fraction that is not a
// finite number reads as "in progress".
QString progressAccessibleValue(std::optional<double> fraction);

}  // namespace novra
