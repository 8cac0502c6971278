/*
 * Draws a value and an optional unit on one baseline, shrinking both fonts together when the
 * widget is too narrow and cutting the value with an ellipsis when even the smallest scale is too
 * wide. The width is measured at trial scales, the largest acceptable one is picked from those,
 * and painting starts from that result. The scale is not stored: it is worked out again from the
 * current width, texts and fonts on each call. The size hint ignores scaling, so shrinking does
 * not feed back into the layout.
 */
#include "app/ui/design/fitted_text_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/ui/design/design_style.h"

namespace novra {

FittedTextLine::FittedTextLine(QFont valueFont, QFont unitFont, qreal spacing, qreal minimumScale,
                               QWidget* parent)
    : QWidget(parent),
      valueFont_(std::move(valueFont)),
      unitFont_(std::move(unitFont)),
      spacing_(spacing),
      minimumScale_(minimumScale) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittedTextLine::setText(const QString& value, const QString& unit) {
    if (value_ == value && unit_ == unit) return;
    value_ = value;
    unit_ = unit;
    updateGeometry();
    update();
}

void FittedTextLine::setFonts(QFont valueFont, QFont unitFont) {
    valueFont_ = std::move(valueFont);
    unitFont_ = std::move(unitFont);
    updateGeometry();
    update();
}

void FittedTextLine::setValueTint(std::optional<Tint> tint) {
    tint_ = std::move(tint);
    // A colour does not change the measured size, so a repaint is enough and the layout is left
    // alone.
    update();
}

namespace {

// Thin and light faces exist for Latin, Greek and Cyrillic only; other scripts fall back to a face
// whose synthetic weights break joined letters apart, so they keep the regular weight.
QFont weightForText(QFont font, const QString& text) {
    // Normal and heavier weights pass through untouched; lighter ones are raised to normal at the
    // first character outside the listed scripts. Digits and punctuation count as common, so they
    // do not raise it.
    if (font.weight() >= QFont::Normal) return font;
    for (const QChar c : text) {
        const QChar::Script script = c.script();
        if (script != QChar::Script_Common && script != QChar::Script_Inherited &&
            script != QChar::Script_Latin && script != QChar::Script_Greek &&
            script != QChar::Script_Cyrillic) {
            font.setWeight(QFont::Normal);
            break;
        }
    }
    return font;
}

}  // namespace

// `font` must be the member itself, not a copy: its address decides whether the weight is chosen
// from the value's text or the unit's.
QFont FittedTextLine::scaled(const QFont& font, qreal scale) const {
    QFont result = weightForText(font, &font == &valueFont_ ? value_ : unit_);
    result.setPointSizeF(font.pointSizeF() * scale);
    return result;
}

qreal FittedTextLine::naturalWidth(qreal scale) const {
    qreal width = QFontMetricsF(scaled(valueFont_, scale), this).horizontalAdvance(value_);
    if (!unit_.isEmpty()) {
        width += spacing_ * scale + QFontMetricsF(scaled(unitFont_, scale), this).horizontalAdvance(unit_);
    }
    // The 2 is the margin of one unit on either side that paintEvent leaves, so the two must
    // change together. Value 100.3, gap 4 and unit 20 give 125 + 2 = 127.
    return std::ceil(width) + 2;
}

qreal FittedTextLine::currentScale() const {
    const qreal natural = naturalWidth(1.0);
    // With a width of 150, a natural width of 200 and a minimum of 0.5, the search starts at 0.75
    // and goes down by 0.01 while the line is still too wide. A natural width of 400 would ask for
    // 0.375 and gets 0.5.
    if (natural <= width() || natural <= 0) return 1.0;
    // Font sizes do not scale text widths exactly; step down until the line really fits.
    qreal scale = qMax(minimumScale_, width() / natural);
    while (scale > minimumScale_ && naturalWidth(scale) > width()) scale = qMax(minimumScale_, scale - 0.01);
    return scale;
}

bool FittedTextLine::isElided() const { return naturalWidth(currentScale()) > width() + 0.5; }

QSize FittedTextLine::sizeHint() const {
    const QFontMetricsF value(valueFont_, this);
    return QSize(qCeil(naturalWidth(1.0)), qCeil(value.ascent() + value.descent()));
}

QSize FittedTextLine::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void FittedTextLine::paintEvent(QPaintEvent*) {
    const qreal scale = currentScale();
    const QFont valueFont = scaled(valueFont_, scale);
    const QFont unitFont = scaled(unitFont_, scale);
    const QFontMetricsF valueMetrics(valueFont, this);
    const QFontMetricsF unitMetrics(unitFont, this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    const qreal unitWidth = unit_.isEmpty() ? 0 : unitMetrics.horizontalAdvance(unit_) + spacing_ * scale;
    // The unit keeps its full width and the value alone gives way; the floor of 0 covers a widget
    // narrower than the unit.
    const qreal available = qMax<qreal>(0, width() - 2 - unitWidth);
    const QString value = valueMetrics.horizontalAdvance(value_) > available
                              ? valueMetrics.elidedText(value_, Qt::ElideRight, available)
                              : value_;
    const qreal valueWidth = valueMetrics.horizontalAdvance(value);
    // The baseline of the scaled line, kept at the bottom of the full-size line so nothing jumps.
    const QFontMetricsF full(valueFont_, this);
    const qreal baseline = height() - full.descent() - (full.ascent() - valueMetrics.ascent()) * 0.0;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // In right-to-left layouts the value hugs the right edge and the unit stands to its left. At
    // width 200 with value 100, gap 4 and unit 20, the value starts at 99 and the unit at 75; left
    // to right they start at 1 and 105.
    const qreal valueX = rtl ? width() - 1 - valueWidth : 1;
    const QRectF valueRect(valueX, baseline - valueMetrics.ascent(), valueWidth, valueMetrics.height());
    QPen valuePen;
    if (tint_) {
        valuePen = QPen(tint_->resolve(this));
    } else {
        valuePen = QPen(QBrush(Palette::brandGradient(valueRect, layoutDirection())), 1);
    }
    painter.setFont(valueFont);
    painter.setPen(valuePen);
    painter.drawText(QPointF(valueX, baseline), value);

    if (!unit_.isEmpty()) {
        const qreal unitAdvance = unitMetrics.horizontalAdvance(unit_);
        const qreal gap = spacing_ * scale;
        const qreal unitX = rtl ? valueX - gap - unitAdvance : valueX + valueWidth + gap;
        painter.setFont(unitFont);
        painter.setPen(secondaryTextColor(this));
        painter.drawText(QPointF(unitX, baseline), unit_);
    }
}

}  // namespace novra
