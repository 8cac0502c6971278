#pragma once
// The badge of a review row whose candidate is riskier than low: "High Risk" with an octagon in the
// danger colour, "Moderate Risk" with a triangle in amber, both on a capsule of their colour at 16 %.
// Rows place no badge for low risk. The row delegate paints it; its help text is `helpText`.

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

#include "app/core/model/risk_level.h"
#include "app/ui/design/palette.h"

class QPainter;
class QRectF;

namespace novra {

class RiskPill {
public:
    // "High Risk" for high, "Moderate Risk" for every other risk.
    static QString title(RiskLevel risk);
    // "exclamationmark.octagon.fill" for high, "exclamationmark.triangle.fill" otherwise.
    static QString symbol(RiskLevel risk);
    // The danger colour for high, the warning colour otherwise.
    static QColor color(RiskLevel risk, Appearance appearance);
    // "Review carefully before removing."
    static QString helpText();
    // Caption 2, semibold.
    static QFont font();
    // Symbol and title padded 7 across and 3 down.
    static QSize size(RiskLevel risk);
    // Draws the pill in `rect` (of `size`).
    static void paint(QPainter& painter, const QRectF& rect, RiskLevel risk, Appearance appearance);
};

}  // namespace novra
