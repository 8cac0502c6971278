/*
 * Measures and paints a small capsule with a symbol and a title, both chosen by the risk. The
 * functions are static and keep no state, so a caller asks size for the room and then passes a
 * rectangle of that size to paint. Both use the same font, symbol size, paddings and gap; a change
 * to one has to reach the other, or the title no longer fits.
 */
#include "app/ui/design/risk_pill.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/ui/design/design_style.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

constexpr qreal kHorizontalPadding = 7;
constexpr qreal kVerticalPadding = 3;
constexpr qreal kGap = 4;

// The symbol is a square as high as the font's ascent, so it follows the text size.
int symbolSize() { return qRound(QFontMetricsF(RiskPill::font()).ascent()); }

}  // namespace

QString RiskPill::title(RiskLevel risk) {
    return localizedText(risk == RiskLevel::high ? "High Risk" : "Moderate Risk");
}

QString RiskPill::symbol(RiskLevel risk) {
    return risk == RiskLevel::high ? QStringLiteral("exclamationmark.octagon.fill")
                                   : QStringLiteral("exclamationmark.triangle.fill");
}

QColor RiskPill::color(RiskLevel risk, Appearance appearance) {
    return risk == RiskLevel::high ? Palette::danger(appearance) : Palette::warning(appearance);
}

QString RiskPill::helpText() { return localizedText("Review carefully before removing."); }

QFont RiskPill::font() { return textStyleFont(TextStyle::caption2, QFont::DemiBold); }

QSize RiskPill::size(RiskLevel risk) {
    const QFontMetricsF metrics(font());
    const qreal width = symbolSize() + kGap + metrics.horizontalAdvance(title(risk)) + 2 * kHorizontalPadding;
    // toSize rounds to the nearest integer, so the extra 1 keeps the width from falling short:
    // 88.4 becomes 89.4 and then 89, not 88.
    return QSizeF(width + 1, metrics.height() + 2 * kVerticalPadding).toSize();
}

void RiskPill::paint(QPainter& painter, const QRectF& rect, RiskLevel risk, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color(risk, appearance);
    QColor fill = tint;
    fill.setAlphaF(0.16f);
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, fill);

    const int size = symbolSize();
    const bool rtl = painter.layoutDirection() == Qt::RightToLeft;
    const qreal symbolX = rtl ? rect.right() - kHorizontalPadding - size : rect.left() + kHorizontalPadding;
    painter.drawPixmap(QPointF(symbolX, rect.center().y() - size / 2.0),
                       symbolPixmap(symbol(risk), size, tint, painter.device()->devicePixelRatioF()));
    painter.setFont(font());
    painter.setPen(tint);
    const qreal textStart = kHorizontalPadding + size + kGap;
    // The title gets what the symbol leaves: with a symbol of 10, textStart is 7 + 10 + 4 = 21,
    // taken from the left, or from the right in a right-to-left layout.
    const QRectF text = rtl ? rect.adjusted(kHorizontalPadding, 0, -textStart, 0)
                            : rect.adjusted(textStart, 0, -kHorizontalPadding, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignHCenter, title(risk));
    painter.restore();
}

}  // namespace novra
