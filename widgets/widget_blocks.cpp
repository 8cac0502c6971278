/*
 * Paints the pieces widgets are put together from: text that shrinks to fit, symbols, the brand
 * mark, bars, cards, link buttons and small charts. Callers lay out with left meaning the leading
 * side; canvas.place turns such a rectangle into painter coordinates, and code working on a placed
 * box handles right-to-left by itself. The composite blocks lean on drawSymbol and drawFittedText,
 * then register links or text elements with the canvas. Functions that change pen, brush, font or
 * clip restore the painter before returning, so blocks can be drawn in any order. The measuring
 * functions repeat the arithmetic of their drawing counterparts, and the two must be changed
 * together.
 */
#include "widgets/widget_blocks.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/core/language/localized.h"
#include "app/ui/design/novra_mark.h"
#include "app/ui/design/symbol_icons.h"
#include "widgets/model/widget_data_helpers.h"
#include "widgets/model/widget_links.h"
#include "widgets/model/widget_text.h"

namespace novra {

namespace {

QString tr(std::string_view english) { return QString::fromStdString(localized(english)); }

QFont scaledFont(QFont font, double scale) {
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    return font;
}

// The scale (1 down to `minimumScale`, in small steps) at which `text` fits `width`.
double fittingScale(const QFont& font, const QString& text, double width, double minimumScale) {
    // Walks down from full size and takes the first scale that fits, which is therefore the
    // largest of the steps tried. The minimum is returned unmeasured, so text may still be too
    // wide there and the caller has to elide it.
    for (double scale = 1.0; scale > minimumScale; scale -= 0.05) {
        if (widgetTextWidth(scaledFont(font, scale), text) <= width) return scale;
    }
    return minimumScale;
}

// Symbols and the leaf are rendered at this density to stay sharp on high-density screens. A
// painter without a device counts as 1.0.
double dpr(WidgetCanvas& canvas) {
    const QPaintDevice* device = canvas.painter().device();
    return device ? device->devicePixelRatioF() : 1.0;
}

// A finite sample held near the chart's 0…100 scale, so values far beyond it are cut off, not rescaled.
double chartValue(double sample) { return std::isfinite(sample) ? std::clamp(sample, -10.0, 110.0) : 0.0; }

}  // namespace

// Rounds to the nearest whole pixel and keeps at least 1, because Qt rejects pixel sizes of zero
// or less.
QFont widgetFont(double pixelSize, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

double widgetTextWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Shrinks the text first, down to minimumScale, and elides it if it is still too wide. Returns the
// width the text takes up, at most the width of rect, so that a caller can place something right
// after it.
double drawFittedText(WidgetCanvas& canvas, const QRectF& rect, const QString& given, QFont font,
                      const QBrush& brush, Qt::Alignment alignment, double minimumScale,
                      Qt::TextElideMode elide) {
    // Measuring, eliding and painting all use this isolated string, so the width that was checked
    // is the width that is drawn.
    const QString text = canvas.isolated(given);
    font = scaledFont(font, fittingScale(font, text, rect.width(), minimumScale));
    const QString shown = QFontMetricsF(font).elidedText(text, elide, rect.width());
    QPainter& p = canvas.painter();
    p.save();
    p.setFont(font);
    // A pen made from the brush lets text take a gradient as well as a plain colour.
    p.setPen(QPen(brush, 1));
    Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    // Left here means the leading side: in a right-to-left layout AlignLeft text ends up at the
    // right edge. Centred and justified text passes through unchanged.
    if (horizontal == Qt::AlignLeft || horizontal == Qt::AlignLeading || horizontal == 0) {
        horizontal = canvas.leading();
    } else if (horizontal == Qt::AlignRight || horizontal == Qt::AlignTrailing) {
        horizontal = canvas.trailing();
    }
    Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
    if (vertical == 0) vertical = Qt::AlignVCenter;
    // The alignment is already visual: the painter must not mirror it again.
    p.drawText(canvas.place(rect),
               static_cast<int>(horizontal | vertical | Qt::AlignAbsolute | Qt::TextSingleLine), shown);
    p.restore();
    return std::min(widgetTextWidth(font, shown), rect.width());
}

// Tries the same 0.05 steps as the single-line fit, but tests the wrapped height and the line
// count. If no scale passes, the font of the last step tried is kept.
void drawWrappedText(WidgetCanvas& canvas, const QRectF& rect, const QString& given, QFont font,
                     const QColor& color, int maximumLines, double minimumScale) {
    const QString text = canvas.isolated(given);
    // The largest scale whose wrapped lines fit; the last line is elided when even the smallest does not.
    QFont chosen = font;
    // The tiny allowance makes sure the minimum itself is tried, since repeatedly subtracting 0.05
    // can land a hair below 0.8 when 0.8 is meant.
    for (double scale = 1.0; scale >= minimumScale - 1e-9; scale -= 0.05) {
        chosen = scaledFont(font, scale);
        // The 10,000 high box leaves the height practically open, so the result tells how tall the
        // text becomes when wrapped at this width.
        const QRectF needed =
            QFontMetricsF(chosen).boundingRect(QRectF(0, 0, rect.width(), 10'000), Qt::TextWordWrap, text);
        // Taking off 0.01 keeps rounding noise from adding a line: a ratio of 2.005 becomes 1.995
        // and counts as 2 lines, not 3.
        const int lines =
            static_cast<int>(std::ceil(needed.height() / QFontMetricsF(chosen).lineSpacing() - 0.01));
        if (lines <= maximumLines && needed.height() <= rect.height() + 0.5) break;
    }
    QPainter& p = canvas.painter();
    p.save();
    p.setFont(chosen);
    p.setPen(color);
    const QRectF box = canvas.place(rect);
    // Keeps text that is still too tall at the last scale from painting over whatever lies below
    // the box.
    p.setClipRect(box);
    p.drawText(box, static_cast<int>(canvas.leading() | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextWordWrap),
               text);
    p.restore();
}

// Draws the symbol in the largest square that fits, centred in rect. The centre is taken after
// placing, so the symbol follows its rectangle when the layout is mirrored. The pixmap is
// requested at a whole number of pixels and drawn from the corner without stretching.
void drawSymbol(WidgetCanvas& canvas, const QRectF& rect, const QString& symbol, const QColor& color) {
    const double side = std::min(rect.width(), rect.height());
    const QRectF placed = canvas.place(rect);
    const QRectF square(placed.center().x() - side / 2, placed.center().y() - side / 2, side, side);
    const QPixmap pixmap = symbolPixmap(symbol, static_cast<int>(std::lround(side)), color, dpr(canvas));
    canvas.painter().drawPixmap(square.topLeft(), pixmap);
}

// Draws an outer ring, a smaller ring set slightly off centre and a leaf in the middle, all in
// proportion to size. Both strokes stay at least 1 thick so that they remain visible on a small
// mark.
void drawBrandMark(WidgetCanvas& canvas, const QPointF& topLeft, double size) {
    QPainter& p = canvas.painter();
    const WidgetPalette& palette = canvas.palette();
    const QRectF box = canvas.place(QRectF(topLeft, QSizeF(size, size)));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const double outer = std::max(0.045 * size, 1.0);
    p.setPen(QPen(WidgetPalette::faded(palette.tint(), 0.3), outer));
    // Strokes are centred on their outline, so the ellipse is pulled in by half the pen width to
    // stay inside the box. At size 40 the pen is 1.8 and the inset 0.9.
    p.drawEllipse(box.adjusted(outer / 2, outer / 2, -outer / 2, -outer / 2));
    const double inner = std::max(0.04 * size, 1.0);
    const double ring = size * 0.72;
    // The box is already placed, so an offset from its centre is not mirrored for us and needs its
    // sign flipped by hand. At size 40 the ring moves 1.6 sideways.
    const double shift = canvas.rightToLeft() ? -0.04 * size : 0.04 * size;
    QRectF small(0, 0, ring, ring);
    small.moveCenter(box.center() + QPointF(shift, -0.025 * size));
    p.setPen(QPen(WidgetPalette::faded(palette.tint(), 0.6), inner));
    p.drawEllipse(small.adjusted(inner / 2, inner / 2, -inner / 2, -inner / 2));
    const double leafHeight = 0.441 * size;
    const QSizeF leafSize(leafHeight * kLeafAspectRatio, leafHeight);
    QRectF leaf(QPointF(0, 0), leafSize);
    leaf.moveCenter(box.center());
    // The gradient starts at the origin, not at the leaf's place in the widget, because it colours
    // a separate image with its own coordinates.
    const QBrush brush = palette.isFullColor() ? palette.brandGradient(QRectF(QPointF(0, 0), leafSize))
                                               : QBrush(palette.primary());
    p.drawImage(leaf, leafImage(leafSize, brush, dpr(canvas)));
    p.restore();
}

// Shows the symbol when it, a gap of 4 and the upper-case text fit at full size. Otherwise the
// symbol is dropped first, and the text alone may shrink to 0.6 of its size before it is elided.
void drawEyebrow(WidgetCanvas& canvas, const QRectF& rect, const QString& text, const QString& symbol) {
    QFont font = widgetFont(widget_font::kCaption2, QFont::DemiBold);
    // Set before measuring, because the extra spacing widens the text. It is absolute, so it stays
    // at 0.6 when the font shrinks.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const QString upper = text.toUpper();
    const QColor color = canvas.palette().secondary();
    const double symbolSide = widget_font::kCaption2;
    if (!symbol.isEmpty() && symbolSide + 4 + widgetTextWidth(font, upper) <= rect.width()) {
        drawSymbol(canvas, QRectF(rect.left(), rect.center().y() - symbolSide / 2, symbolSide, symbolSide),
                   symbol, color);
        drawFittedText(canvas, rect.adjusted(symbolSide + 4, 0, 0, 0), upper, font, color, Qt::AlignLeft);
        return;
    }
    drawFittedText(canvas, rect, upper, font, color, Qt::AlignLeft, 0.6);
}

QFont::Weight bigNumberWeight(double size) { return size >= 40 ? QFont::Thin : QFont::Light; }

// The unit is 0.4 of the number's size but no smaller than 11: a number of 40 gets a unit of 16,
// one of 20 gets 11 instead of 8.
double bigNumberUnitSize(double size) { return std::max(0.4 * size, 11.0); }

double bigNumberHeight(double size) { return std::ceil(size * 1.05); }

// Draws a number and its unit on one baseline, shrinking both by the same factor until they fit
// the row together. The number goes through canvas.drawFigure, which calls back with the text and
// brush to paint; the width that comes back decides where the unit starts.
void drawBigNumber(WidgetCanvas& canvas, const QRectF& rect, const QString& figure, const QString& value,
                   const QString& unit, double size, const QBrush& style) {
    const QFont baseValueFont = widgetFont(size, bigNumberWeight(size));
    const QFont baseUnitFont = widgetFont(bigNumberUnitSize(size), QFont::Light);
    const bool hasUnit = !unit.isEmpty();
    // The scale at which `text` and the unit fit the row together.
    auto fittingFonts = [&](const QString& text) {
        auto total = [&](double scale) {
            // The gap of 2 before the unit is not scaled, and it drops out together with an empty
            // unit.
            return widgetTextWidth(scaledFont(baseValueFont, scale), text) +
                   (hasUnit ? 2 + widgetTextWidth(scaledFont(baseUnitFont, scale), unit) : 0);
        };
        // Stops at about 0.45 even if the row is still too narrow; the elision further down deals
        // with what is left.
        double scale = 1.0;
        while (scale > 0.45 && total(scale) > rect.width()) scale -= 0.05;
        return std::pair{scaledFont(baseValueFont, scale), scaledFont(baseUnitFont, scale)};
    };
    const auto [valueFont, unitFont] = fittingFonts(value);
    const QFontMetricsF valueMetrics(valueFont);
    // Centres the ascent and descent of the font in the row. With a height of 42, ascent 30 and
    // descent 8 the baseline lies 32 below the top, so the text spans 2 to 40. The y is taken from
    // rect directly, which relies on canvas.place changing horizontal positions alone.
    const double baseline = rect.top() + (rect.height() + valueMetrics.ascent() - valueMetrics.descent()) / 2;
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The number alone: a figure that changes fades out over the new one, which the unit follows.
    const double valueWidth = canvas.drawFigure(figure, value, style, [&](const QString& text, QBrush brush) {
        // Fitted again for each text handed in, because an earlier value may be longer or shorter
        // than the current one and need another scale.
        const QFont font = fittingFonts(text).first;
        const QFontMetricsF metrics(font);
        const double width = std::min(widgetTextWidth(font, text), rect.width());
        const QRectF box = canvas.place(QRectF(rect.left(), rect.top(), width, rect.height()));
        // A gradient is laid over the number's own box.
        if (brush.gradient()) brush = QBrush(Palette::brandGradient(box));
        QPainterPath path;
        path.addText(
            QPointF(box.left(), rect.top() + (rect.height() + metrics.ascent() - metrics.descent()) / 2),
            font, metrics.elidedText(text, Qt::ElideRight, rect.width()));
        p.fillPath(path, brush);
        return width;
    });
    if (hasUnit) {
        const double unitLeft = rect.left() + valueWidth + 2;
        // When the number has used up the row, the unit is left out.
        if (unitLeft < rect.right()) {
            const QRectF unitBox(unitLeft, rect.top(), rect.right() - unitLeft, rect.height());
            p.setFont(unitFont);
            p.setPen(canvas.palette().secondary());
            const QRectF placed = canvas.place(unitBox);
            const double unitWidth = std::min(widgetTextWidth(unitFont, unit), unitBox.width());
            // Drawing at a point ignores alignment, so the x must be worked out. In a
            // right-to-left layout the unit ends at the right edge of its placed box, which is the
            // side next to the number.
            const double x = canvas.rightToLeft() ? placed.right() - unitWidth : placed.left();
            p.drawText(QPointF(x, baseline),
                       QFontMetricsF(unitFont).elidedText(unit, Qt::ElideRight, unitBox.width()));
        }
    }
    p.restore();
}

// Returns the height of one line if amount, gap and caption fit side by side, otherwise of two.
// With widths of 50 and 90 the sum is 144, so a width of 150 gives one line and 140 gives two.
// Texts, fonts and the gap of 4 must match those in drawRecoverLine.
double recoverLineHeight(double width, std::int64_t bytes, double fontSize) {
    const QFont amount = widgetFont(fontSize, QFont::DemiBold);
    const QFont caption = widgetFont(fontSize);
    const QString amountText = QString::fromStdString(widgetBytes(bytes));
    const QString captionText = tr("ready to recover");
    const double line = QFontMetricsF(caption).height();
    if (widgetTextWidth(amount, amountText) + 4 + widgetTextWidth(caption, captionText) <= width) return line;
    return 2 * line;
}

void drawRecoverLine(WidgetCanvas& canvas, const QRectF& rect, std::int64_t bytes, double fontSize) {
    const QFont amount = widgetFont(fontSize, QFont::DemiBold);
    const QFont caption = widgetFont(fontSize);
    const QString amountText = QString::fromStdString(widgetBytes(bytes));
    const QString captionText = tr("ready to recover");
    const QColor amountColor = canvas.palette().tint();
    const double line = QFontMetricsF(caption).height();
    // The amount is a figure: a change fades out over the new amount.
    const auto drawAmount = [&](const QRectF& box) {
        return canvas.drawFigure(QStringLiteral("recoverable"), amountText, amountColor,
                                 [&](const QString& text, const QBrush& brush) {
                                     return drawFittedText(canvas, box, text, amount, brush, Qt::AlignLeft,
                                                           0.7);
                                 });
    };
    // The height is either exactly one line or two, and it comes from the same font, so this
    // comparison repeats the decision made when the space was reserved.
    if (recoverLineHeight(rect.width(), bytes, fontSize) <= line) {
        const double drawn = drawAmount(QRectF(rect.left(), rect.top(), rect.width(), line));
        // The caption starts 4 after the width actually drawn, which is smaller than the measured
        // one if the amount had to shrink.
        drawFittedText(canvas, QRectF(rect.left() + drawn + 4, rect.top(), rect.width() - drawn - 4, line),
                       captionText, caption, canvas.palette().secondary(), Qt::AlignLeft, 0.7);
        return;
    }
    drawAmount(QRectF(rect.left(), rect.top(), rect.width(), line));
    drawFittedText(canvas, QRectF(rect.left(), rect.top() + line, rect.width(), line), captionText, caption,
                   canvas.palette().secondary(), Qt::AlignLeft, 0.7);
}

void drawSafetySeal(WidgetCanvas& canvas, const QRectF& rect) {
    const double side = widget_font::kCaption + 1;
    // The symbol sits 1 below the top to line up with the first text line, because the wrapped
    // text is aligned to the top and not centred.
    drawSymbol(canvas, QRectF(rect.left(), rect.top() + 1, side, side),
               QStringLiteral("checkmark.shield.fill"), canvas.palette().tint());
    const QString text = tr("Nothing is removed before you review it.");
    drawWrappedText(canvas, rect.adjusted(side + 6, 0, 0, 0), text, widgetFont(widget_font::kCaption),
                    canvas.palette().secondary(), 2, 0.8);
    canvas.addElement(text, {});
}

// No fraction means no fill at all, whereas a fraction of 0 still gives a round dot as wide as the
// bar is high. For a bar of 100 by 6, 0.5 gives 50, 0.02 gives 6 instead of 2, and 1.5 gives 100.
// NaN and infinity count as 0.
std::optional<double> levelBarFillWidth(std::optional<double> fraction, double width, double height) {
    if (!fraction) return std::nullopt;
    const double share = std::isfinite(*fraction) ? std::clamp(*fraction, 0.0, 1.0) : 0.0;
    return std::min(std::max(height, share * width), std::max(width, height));
}

// Draws the faint track first and the filled part over it. With no fraction the empty track stands
// alone, which sets an unknown level apart from an empty one.
void drawLevelBar(WidgetCanvas& canvas, const QRectF& rect, std::optional<double> fraction,
                  const QBrush& fill) {
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = rect.height() / 2;
    p.setBrush(WidgetPalette::faded(canvas.palette().primary(), 0.12));
    p.drawRoundedRect(canvas.place(rect), radius, radius);
    if (const auto width = levelBarFillWidth(fraction, rect.width(), rect.height())) {
        const QRectF filled = canvas.place(QRectF(rect.left(), rect.top(), *width, rect.height()));
        QBrush brush = fill;
        // A gradient passed in serves as a request: it is replaced by one laid over the whole
        // track, so a colour belongs to a position on the scale and is not squeezed into the
        // filled part.
        if (brush.gradient())
            brush = QBrush(Palette::progressGradient(canvas.place(rect), p.layoutDirection()));
        p.setBrush(brush);
        p.drawRoundedRect(filled, radius, radius);
    }
    p.restore();
}

void drawCard(WidgetCanvas& canvas, const QRectF& rect) {
    const WidgetPalette& palette = canvas.palette();
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = canvas.place(rect);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.isFullColor() ? WidgetPalette::faded(palette.surface(), 0.78)
                                     : WidgetPalette::faded(palette.primary(), 0.07));
    p.drawRoundedRect(box, 14, 14);
    p.setBrush(Qt::NoBrush);
    p.setPen(
        QPen(palette.isFullColor() ? palette.border() : WidgetPalette::faded(palette.primary(), 0.12), 1));
    // The half-pixel inset keeps the 1 wide border inside the card. Its radius shrinks by the same
    // 0.5, so the border runs parallel to the filled edge.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
    p.restore();
}

// Sums the padding, icon, gap and title that drawLinkButton lays out. At this width the content
// starts exactly 10 from the edge and the title has its full width, so the numbers in both
// functions must stay in step.
double buttonIdealWidth(const QString& title) {
    return 10 + widget_font::kCallout + 5 +
           widgetTextWidth(widgetFont(widget_font::kCallout, QFont::DemiBold), title) + 10;
}

// Paints the capsule, centres icon and title in it as one group, and registers the whole rectangle
// as the link. A prominent button is filled with the brand gradient or a stronger tone and has no
// border; the others get a faint fill and a border.
void drawLinkButton(WidgetCanvas& canvas, const QRectF& rect, const QString& title, const QString& symbol,
                    bool prominent, const QString& url, const QString& accessibleLabel) {
    const WidgetPalette& palette = canvas.palette();
    const bool full = palette.isFullColor();
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = canvas.place(rect);
    const double radius = box.height() / 2;
    p.setPen(Qt::NoPen);
    if (prominent) {
        p.setBrush(full ? QBrush(Palette::brandGradient(box, p.layoutDirection()))
                        : QBrush(WidgetPalette::faded(palette.primary(), 0.18)));
    } else {
        p.setBrush(full ? WidgetPalette::faded(palette.surface(), 0.78)
                        : WidgetPalette::faded(palette.primary(), 0.07));
    }
    p.drawRoundedRect(box, radius, radius);
    if (!prominent) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(full ? palette.border() : WidgetPalette::faded(palette.primary(), 0.12), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    p.restore();
    const QColor foreground =
        !full ? palette.primary() : (prominent ? Palette::onGradient() : palette.accent());
    const QFont font = widgetFont(widget_font::kCallout, QFont::DemiBold);
    const double icon = widget_font::kCallout;
    const double inner = rect.width() - 20;
    // The title gets at most what the padding, icon and gap leave over. The lower bound of 0
    // covers a button too narrow for even the icon and gap.
    const double textWidth = std::min(widgetTextWidth(font, title), std::max(0.0, inner - icon - 5));
    const double content = icon + 5 + textWidth;
    // Centres the group between the paddings: with 100 inside and 60 of content it starts at 10 +
    // 20 = 30. Content wider than the space starts at the padding instead of sliding out to the
    // left.
    const double left = rect.left() + 10 + std::max(0.0, (inner - content) / 2);
    drawSymbol(canvas, QRectF(left, rect.center().y() - icon / 2, icon, icon), symbol, foreground);
    drawFittedText(canvas,
                   QRectF(left + icon + 5, rect.top(), std::max(0.0, rect.right() - 10 - left - icon - 5),
                          rect.height()),
                   title, font, foreground, Qt::AlignLeft, 0.7);
    // Takes the layout rectangle, not the placed box, just as the drawing helpers do.
    canvas.addLink(rect, url, accessibleLabel);
}

void drawOpenPreviewLink(WidgetCanvas& canvas, const QRectF& rect, bool prominent) {
    drawLinkButton(canvas, rect, tr("Preview"), QStringLiteral("eye.fill"), prominent,
                   QString::fromStdString(widgetDeepLink(kPreviewRoute)), tr("Open cleanup preview"));
}

void drawOpenCleanLink(WidgetCanvas& canvas, const QRectF& rect, bool prominent) {
    drawLinkButton(canvas, rect, tr("Open Clean"), QStringLiteral("sparkles"), prominent,
                   QString::fromStdString(widgetDeepLink(kCleanRoute)), tr("Open Clean in the app"));
}

// The compact form of drawOpenCleanLink, with the same route and label. Since no title is painted,
// the label passed to addLink is the one place that says in words what the button does.
void drawOpenCleanIconLink(WidgetCanvas& canvas, const QRectF& rect) {
    const WidgetPalette& palette = canvas.palette();
    const bool full = palette.isFullColor();
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = canvas.place(rect);
    const double radius = box.height() / 2;
    p.setPen(QPen(full ? palette.border() : WidgetPalette::faded(palette.primary(), 0.12), 1));
    p.setBrush(full ? WidgetPalette::faded(palette.surface(), 0.78)
                    : WidgetPalette::faded(palette.primary(), 0.07));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
    const double icon = widget_font::kCallout;
    drawSymbol(canvas, QRectF(rect.center().x() - icon / 2, rect.center().y() - icon / 2, icon, icon),
               QStringLiteral("sparkles"), palette.tint());
    canvas.addLink(rect, QString::fromStdString(widgetDeepLink(kCleanRoute)), tr("Open Clean in the app"));
}

// Six flattened ellipses around a point just outside the bottom right corner, for a left-to-right
// layout. Each ring is larger than the one before and moves another 3 left and 2 down. For a 100
// by 100 rectangle at the origin the centre is (108, 112); the first ring has r = 22 and starts at
// (86, 93.96), measuring 44 by 36.08.
std::array<QRectF, 6> contourEllipses(const QRectF& rect) {
    const double w = rect.width();
    const double h = rect.height();
    const QPointF centre(rect.right() + 0.08 * w, rect.bottom() + 0.12 * h);
    const double m = std::max(w, h);
    static constexpr double kShare[] = {0.22, 0.36, 0.50, 0.64, 0.78, 0.92};
    std::array<QRectF, 6> rings;
    for (int k = 0; k < 6; ++k) {
        const double r = kShare[k] * m;
        const double dx = -3.0 * k;
        const double dy = 2.0 * k;
        rings[k] = QRectF(centre.x() + dx - r, centre.y() + dy - 0.82 * r, 2 * r, 1.64 * r);
    }
    return rings;
}

// Works on a bare painter without a canvas, so the direction is passed in and the mirroring done
// here. The layers go from back to front: opaque-first base colour, corner wash, corner glow, then
// the contour rings.
void drawBackdrop(QPainter& p, const QRectF& rect, Appearance appearance, Qt::LayoutDirection direction) {
    const bool rtl = direction == Qt::RightToLeft;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, Palette::canvas(appearance));
    const QPointF topLeading = rtl ? rect.topRight() : rect.topLeft();
    const QPointF bottomTrailing = rtl ? rect.bottomLeft() : rect.bottomRight();
    QLinearGradient wash(topLeading, rect.center());
    wash.setColorAt(0, WidgetPalette::faded(Palette::teal(appearance), 0.16));
    wash.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(rect, wash);
    QRadialGradient glow(bottomTrailing, 260, bottomTrailing);
    // Holds the full tint for the first 4 units around the corner, then fades to nothing at 260.
    // The radius is fixed, so the glow covers a larger share of a small widget.
    glow.setColorAt(4.0 / 260, WidgetPalette::faded(Palette::accent(appearance), 0.16));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(rect, glow);
    QPen pen(WidgetPalette::faded(Palette::accent(appearance), 0.13), 0.8);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The rings are centred outside the rectangle and reach well past it, so they have to be
    // clipped.
    p.setClipRect(rect);
    for (QRectF ring : contourEllipses(rect)) {
        // Reflects the ring about the middle of rect. In a rectangle from 0 to 100, a ring from 86
        // to 130 moves to -30 and so ends at 14.
        if (rtl) ring.moveLeft(rect.left() + rect.right() - ring.right());
        p.drawEllipse(ring);
    }
    p.restore();
}

namespace {

// The points of a series of 0…100 samples across `rect`.
QPolygonF samplePoints(const QRectF& rect, const std::vector<double>& samples, bool rightToLeft) {
    QPolygonF line;
    // There is one gap fewer than there are samples: five samples over a width of 100 lie 25
    // apart. A lone sample gets a step of 0, which avoids dividing by zero.
    const double step = samples.size() > 1 ? rect.width() / static_cast<double>(samples.size() - 1) : 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Takes an already placed rectangle, so the direction is applied here: the first sample
        // sits at the leading edge and the last at the trailing edge.
        const double x = rightToLeft ? rect.right() - step * static_cast<double>(i)
                                     : rect.left() + step * static_cast<double>(i);
        // A sample of 75 in a height of 40 lies 30 above the bottom. One of 250 is held at 110 and
        // lands 4 above the top, where the caller's clip cuts it off.
        line << QPointF(x, rect.bottom() - chartValue(samples[i]) / 100.0 * rect.height());
    }
    return line;
}

// Round joins keep sharp peaks in the data from growing long pointed corners.
QPen chartPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

void drawSparkline(WidgetCanvas& canvas, const QRectF& rect, const std::vector<double>& samples,
                   const QColor& color, bool fillsArea) {
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = canvas.place(rect);
    p.setClipRect(box);
    // One sample makes no line, so a dashed rule at mid-height stands in for the chart. Flat caps
    // keep the dashes from growing into the gaps.
    if (samples.size() < 2) {
        QPen pen(WidgetPalette::faded(canvas.palette().secondary(), 0.5), 1);
        pen.setDashPattern({3, 3});
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        p.restore();
        return;
    }
    const QPolygonF line = samplePoints(box, samples, canvas.rightToLeft());
    if (fillsArea) {
        QPolygonF area = line;
        // Closes the shape along the bottom, from under the last point back to under the first. In
        // the opposite order the outline would cross itself.
        area << QPointF(line.last().x(), box.bottom()) << QPointF(line.first().x(), box.bottom());
        p.setPen(Qt::NoPen);
        p.setBrush(WidgetPalette::faded(color, 0.16));
        p.drawPolygon(area);
    }
    p.setPen(chartPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    p.restore();
}

void drawLoadChart(WidgetCanvas& canvas, const QRectF& rect, const std::vector<double>& cpu,
                   const std::vector<double>& ram) {
    const WidgetPalette& palette = canvas.palette();
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The value axis at the trailing edge: 0, 50 and 100 with their grid lines.
    const QFont labelFont = widgetFont(8, QFont::Medium);
    // Measured from the widest label, so all three marks share one column; the 4 is the gap
    // between plot and labels.
    const double labelWidth = widgetTextWidth(labelFont, QStringLiteral("100")) + 4;
    // The 5 kept free above and below gives room to the labels at 100 and 0, which are centred on
    // their grid lines.
    const QRectF plot(rect.left(), rect.top() + 5, rect.width() - labelWidth, rect.height() - 10);
    for (int mark : {0, 50, 100}) {
        const double y = plot.bottom() - mark / 100.0 * plot.height();
        p.setPen(QPen(WidgetPalette::faded(palette.secondary(), 0.25), 0.5));
        const QRectF gridLine = canvas.place(QRectF(plot.left(), y, plot.width(), 0));
        p.drawLine(QPointF(gridLine.left(), y), QPointF(gridLine.right(), y));
        drawFittedText(canvas, QRectF(plot.right() + 4, y - 6, labelWidth - 4, 12), QString::number(mark),
                       labelFont, palette.secondary(), Qt::AlignLeft);
    }
    const QRectF box = canvas.place(plot);
    // Set after the labels are drawn, since they lie outside the plot and would be cut away. The
    // margin of 2 keeps the full thickness of a line running along 0 or 100.
    p.setClipRect(box.adjusted(-2, -2, 2, 2));
    const QColor cpuColor = palette.isFullColor() ? palette.accent() : palette.primary();
    const QColor ramColor = palette.isFullColor() ? palette.secondaryAccent() : palette.secondary();
    if (cpu.size() > 1) {
        p.setPen(chartPen(cpuColor, 1.8));
        p.drawPolyline(samplePoints(box, cpu, canvas.rightToLeft()));
    }
    if (ram.size() > 1) {
        QPen pen = chartPen(ramColor, 1.8);
        // Qt counts dash lengths in pen widths, so dividing by 1.8 gives dashes of 4 and gaps of 3
        // before the round caps lengthen each dash. The dashes tell the two series apart without
        // relying on colour.
        pen.setDashPattern({4.0 / 1.8, 3.0 / 1.8});
        p.setPen(pen);
        p.drawPolyline(samplePoints(box, ram, canvas.rightToLeft()));
    }
    p.restore();
}

// Plots free space against time, with a fading area below the line and a dot on the last point.
// The points must be in order of day, because the first and last of them define the time span.
void drawFreeTrendChart(WidgetCanvas& canvas, const QRectF& rect,
                        const std::vector<WidgetFreeSpaceHistory::Point>& points, const QColor& color) {
    if (points.empty()) return;
    const TrendDomain domain = freeTrendDomain(points);
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 3 leaves room for the end dot, whose radius is 2.6.
    const QRectF box = canvas.place(rect.adjusted(3, 3, -3, -3));
    const double first = secondsSince1970(points.front().day);
    const double span = secondsSince1970(points.back().day) - first;
    QPolygonF line;
    for (const auto& point : points) {
        // Places points by date and not by index, so missing days leave a wider gap: days 0, 1 and
        // 4 land at 0, 0.25 and 1. With a single day the span is 0 and the point goes to the
        // trailing edge, where the latest one belongs.
        const double share = span > 0 ? (secondsSince1970(point.day) - first) / span : 1.0;
        const double x =
            canvas.rightToLeft() ? box.right() - share * box.width() : box.left() + share * box.width();
        // Maps the value into the domain: 60 in a domain from 50 to 90 gives 0.25. The division
        // relies on freeTrendDomain returning an upper bound above the lower one.
        const double value =
            (static_cast<double>(point.freeBytes) - domain.lower) / (domain.upper - domain.lower);
        line << QPointF(x, box.bottom() - std::clamp(value, 0.0, 1.0) * box.height());
    }
    QPolygonF area = line;
    area << QPointF(line.last().x(), box.bottom()) << QPointF(line.first().x(), box.bottom());
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, WidgetPalette::faded(color, 0.28));
    fill.setColorAt(1, WidgetPalette::faded(color, 0.02));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(area);
    p.setPen(chartPen(color, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(line.last(), 2.6, 2.6);
    p.restore();
}

void drawFactLine(WidgetCanvas& canvas, const QRectF& rect, const QString& symbol, const QString& text) {
    const double side = widget_font::kCaption;
    drawSymbol(canvas, QRectF(rect.left(), rect.center().y() - side / 2, side, side), symbol,
               canvas.palette().secondary());
    drawFittedText(canvas, rect.adjusted(side + 4, 0, 0, 0), text, widgetFont(widget_font::kCaption),
                   canvas.palette().secondary(), Qt::AlignLeft, 0.75);
    canvas.addElement(text, {});
}

// Laid out backwards from the trailing edge, so the mark ends flush with rect. With the right edge
// at 100, a symbol of 10 and text of 30, the clock starts at 57 and the text runs from 70 to 100.
void drawStaleMark(WidgetCanvas& canvas, const QRectF& rect, Date updatedAt, Date now, bool withAge) {
    const QString age = QString::fromStdString(widgetAgeText(updatedAt, now));
    const double side = widget_font::kCaption2;
    const QColor color = canvas.palette().secondary();
    const QFont font = widgetFont(widget_font::kCaption2);
    const double textWidth = withAge ? std::min(widgetTextWidth(font, age), rect.width() - side - 3) : 0;
    const double left = rect.right() - side - (withAge ? textWidth + 3 : 0);
    drawSymbol(canvas, QRectF(left, rect.center().y() - side / 2, side, side), QStringLiteral("clock"),
               color);
    if (withAge) {
        drawFittedText(canvas, QRectF(left + side + 3, rect.top(), textWidth, rect.height()), age, font,
                       color, Qt::AlignLeft);
    }
    // Registered with the age even when withAge is off, so the bare clock still has its meaning in
    // words.
    canvas.addElement(QString::fromStdString(localized("Data updated %@", {age.toStdString()})), {});
}

}  // namespace novra
