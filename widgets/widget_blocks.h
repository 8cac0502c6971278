#pragma once
// The pieces every desktop widget is drawn from: text that shrinks to fit, symbols, the brand mark, the
// caption above a block, the large figure, the recoverable line, the safety line, the level bar, cards,
// capsule buttons, the backdrop with its contour lines, the charts and the fact line. Every rectangle is
// given left to right; the canvas mirrors it for right-to-left languages.

#include <QBrush>
#include <QFont>
#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "shared/widget_data/widget_free_space_history.h"
#include "widgets/widget_canvas.h"

namespace novra {

// Font sizes in pixels of the text styles the widgets use.
namespace widget_font {
inline constexpr double kCaption2 = 11;
inline constexpr double kCaption = 12;
inline constexpr double kCallout = 14;
inline constexpr double kHeadline = 16;
}  // namespace widget_font

QFont widgetFont(double pixelSize, QFont::Weight weight = QFont::Normal);
double widgetTextWidth(const QFont& font, const QString& text);

// Draws `text` on one line in `rect`, shrinking the font down to `minimumScale` of its size to fit and
// eliding what still does not; returns the width drawn.
double drawFittedText(WidgetCanvas& canvas, const QRectF& rect, const QString& text, QFont font,
                      const QBrush& brush, Qt::Alignment alignment, double minimumScale = 1.0,
                      Qt::TextElideMode elide = Qt::ElideRight);
// Up to `maximumLines` wrapped lines, shrinking to `minimumScale` before eliding the last line.
void drawWrappedText(WidgetCanvas& canvas, const QRectF& rect, const QString& text, QFont font,
                     const QColor& color, int maximumLines, double minimumScale);

void drawSymbol(WidgetCanvas& canvas, const QRectF& rect, const QString& symbol, const QColor& color);

// The two rings and the leaf in a square of side `size`.
void drawBrandMark(WidgetCanvas& canvas, const QPointF& topLeft, double size);
// The upper-cased caption, with its symbol while both fit.
void drawEyebrow(WidgetCanvas& canvas, const QRectF& rect, const QString& text, const QString& symbol = {});
// The large figure with its small unit on the same baseline; returns the height it takes.
double bigNumberHeight(double size);
// Thin from size 40, light below; the unit at 0.4 of the size, never under 11.
QFont::Weight bigNumberWeight(double size);
double bigNumberUnitSize(double size);
// `figure` names the number among the widget's figures (see WidgetCanvas::drawFigure).
void drawBigNumber(WidgetCanvas& canvas, const QRectF& rect, const QString& figure, const QString& value,
                   const QString& unit, double size, const QBrush& style);
// "<bytes> ready to recover" on one line, else the caption under the amount; returns the height drawn.
// The amount is the figure "recoverable".
double recoverLineHeight(double width, std::int64_t bytes, double fontSize);
void drawRecoverLine(WidgetCanvas& canvas, const QRectF& rect, std::int64_t bytes, double fontSize);
void drawSafetySeal(WidgetCanvas& canvas, const QRectF& rect);

// The width of a level bar's fill: at least its height (a dot for 0), the clamped fraction of the width
// otherwise; none without a fraction.
std::optional<double> levelBarFillWidth(std::optional<double> fraction, double width, double height);
void drawLevelBar(WidgetCanvas& canvas, const QRectF& rect, std::optional<double> fraction,
                  const QBrush& fill);

void drawCard(WidgetCanvas& canvas, const QRectF& rect);

// A capsule button that opens `url`; its ideal width for `title`.
double buttonIdealWidth(const QString& title);
void drawLinkButton(WidgetCanvas& canvas, const QRectF& rect, const QString& title, const QString& symbol,
                    bool prominent, const QString& url, const QString& accessibleLabel);
void drawOpenPreviewLink(WidgetCanvas& canvas, const QRectF& rect, bool prominent);
void drawOpenCleanLink(WidgetCanvas& canvas, const QRectF& rect, bool prominent);
void drawOpenCleanIconLink(WidgetCanvas& canvas, const QRectF& rect);

// The six rings behind the widgets, beyond their bottom trailing corner.
std::array<QRectF, 6> contourEllipses(const QRectF& rect);
void drawBackdrop(QPainter& painter, const QRectF& rect, Appearance appearance,
                  Qt::LayoutDirection direction);

void drawSparkline(WidgetCanvas& canvas, const QRectF& rect, const std::vector<double>& samples,
                   const QColor& color, bool fillsArea);
void drawLoadChart(WidgetCanvas& canvas, const QRectF& rect, const std::vector<double>& cpu,
                   const std::vector<double>& ram);
void drawFreeTrendChart(WidgetCanvas& canvas, const QRectF& rect,
                        const std::vector<WidgetFreeSpaceHistory::Point>& points, const QColor& color);

// A symbol and a quiet line of text; adds one accessible element.
void drawFactLine(WidgetCanvas& canvas, const QRectF& rect, const QString& symbol, const QString& text);

// "Data updated <age>" with the clock: the mark alone (compact) or with the age.
void drawStaleMark(WidgetCanvas& canvas, const QRectF& rect, Date updatedAt, Date now, bool withAge);

}  // namespace novra
