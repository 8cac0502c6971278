#pragma once
// The composed brand mark: two offset accent rings behind the leaf in the brand gradient, in a
// square of `size` points. Decorative: it carries no accessible name.

#include <QWidget>

namespace novra {

class NovraBrandMark : public QWidget {
    Q_OBJECT
public:
    explicit NovraBrandMark(qreal size, QWidget* parent = nullptr);

    qreal markSize() const { return size_; }
    // The stroke widths of the outer and inner ring: 0.045 and 0.04 of the size, at least 1 point.
    qreal outerRingWidth() const;
    qreal innerRingWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};

}  // namespace novra
