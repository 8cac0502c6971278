#pragma once
// One line of a large value and an optional unit, aligned on their baseline, that scales its fonts
// down (to `minimumScale` of their size) to fit the width it gets and only then elides the value.
// The value may be filled with the brand gradient. Used by `HeroMetric` and `CardValue`.

#include <QFont>
#include <QWidget>
#include <optional>

#include "app/ui/design/palette.h"

namespace novra {

class FittedTextLine : public QWidget {
    Q_OBJECT
public:
    FittedTextLine(QFont valueFont, QFont unitFont, qreal spacing, qreal minimumScale,
                   QWidget* parent = nullptr);

    void setText(const QString& value, const QString& unit);
    // Draws the value and the unit in these fonts from now on.
    void setFonts(QFont valueFont, QFont unitFont);
    QString value() const { return value_; }
    QString unit() const { return unit_; }

    // The value in `tint`, or (with none) in the brand gradient.
    void setValueTint(std::optional<Tint> tint);

    // The font scale the current width needs (1 when it fits, never below the minimum).
    qreal currentScale() const;
    // True when even at the minimum scale the value had to be cut.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal naturalWidth(qreal scale) const;
    QFont scaled(const QFont& font, qreal scale) const;

    QFont valueFont_;
    QFont unitFont_;
    qreal spacing_;
    qreal minimumScale_;
    QString value_;
    QString unit_;
    std::optional<Tint> tint_;
};

}  // namespace novra
