#pragma once
// The shared text styles, the secondary text colour and the two accessibility switches every
// component reads: reduce motion (animations jump to their end) and reduce transparency (glass
// becomes an opaque surface).

#include <QColor>
#include <QFont>
#include <QString>

#include "app/ui/design/motion_preference.h"

class QWidget;

namespace novra {

// The desktop's text styles by name, scaled from the application font (13 points for body text).
enum class TextStyle { caption2, caption, footnote, callout, body, headline, title3, title2, title };

// The application font at the size of `style`, with `weight`.
QFont textStyleFont(TextStyle style, QFont::Weight weight = QFont::Normal);
// The application font at `points` with `weight`, digits of equal width where the font has them.
QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);

// `color` as a style-sheet colour: "rgba(r, g, b, a)".
QString cssColor(const QColor& color);

// The colour of secondary text on `widget`: its text colour at reduced opacity.
QColor secondaryTextColor(const QWidget* widget);
// The colour of primary text on `widget`.
QColor primaryTextColor(const QWidget* widget);

// True when glass should be drawn opaque: NOVRA_REDUCE_TRANSPARENCY=1.
bool reduceTransparency();

}  // namespace novra
