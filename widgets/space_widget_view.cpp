// The Space widget: free space, how full the disk is, what can be recovered, the trend of the last days
// and the links into the cleanup preview and Clean.

#include <QFontMetricsF>

#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "widgets/model/widget_calendar.h"
#include "widgets/model/widget_data_helpers.h"
#include "widgets/model/widget_links.h"
#include "widgets/model/widget_text.h"
#include "widgets/widget_blocks.h"
#include "widgets/widget_views.h"

namespace novra {

namespace {

// A string literal picks this overload and is looked up as a localization key; a std::string picks
// the next one and is shown as it is. Text already composed by the model helpers must therefore
// stay a std::string, or it would be looked up a second time.
QString spaceText(const char* english) { return QString::fromStdString(localized(english)); }
QString spaceText(const std::string& text) { return QString::fromStdString(text); }

// The values the three layouts share, worked out once per paint. It holds references into the
// entry, not copies, so the entry must outlive it; paintSpaceWidget keeps it on the stack for the
// length of one call.
struct SpaceFacts {
    const NovraEntry& entry;
    const WidgetSnapshot& s;
    std::optional<double> usedFraction;
    // Age is measured against the entry's own date, as are the trend and the weekly change, so one
    // entry gives the same picture whenever it is painted.
    bool stale;
    FreeSpacePoints trend;
    // When this is empty the "this week" line is left out and the chart moves up into its place.
    std::optional<std::int64_t> weeklyChange;
    // Must stay declared after weeklyChange: members are initialized in declaration order, and the
    // constructor computes this one from that field.
    bool fastDrop;

    explicit SpaceFacts(const NovraEntry& e)
        : entry(e),
          s(e.snapshot),
          usedFraction(diskUsedFraction(e.snapshot)),
          stale(isStale(e.snapshot, e.date)),
          trend(pointsForLastDays(e.freeHistory, 30, e.date, WidgetCalendar::local())),
          weeklyChange(changeOverDays(e.freeHistory, 7, e.date, WidgetCalendar::local())),
          fastDrop(isFastDrop(weeklyChange)) {}
};

// Outside full colour the warning cannot be told by hue, so the line falls back to the primary
// colour whether or not space is dropping fast.
QColor trendColor(const WidgetCanvas& canvas, const SpaceFacts& f) {
    const WidgetPalette& palette = canvas.palette();
    if (!palette.isFullColor()) return palette.primary();
    return f.fastDrop ? palette.warning() : palette.accent();
}

void spaceHeader(WidgetCanvas& canvas, const QRectF& rect, const SpaceFacts& f, double markSize) {
    drawBrandMark(canvas, QPointF(rect.left(), rect.center().y() - markSize / 2), markSize);
    // Room for the stale mark is taken from the caption only when the mark is drawn. With fresh
    // data, a width of 150 and a mark of 18, the caption gets 150 - 18 - 6 = 126.
    const double clock = f.stale ? widget_font::kCaption2 + 6 : 0;
    drawEyebrow(
        canvas,
        QRectF(rect.left() + markSize + 6, rect.top(), rect.width() - markSize - 6 - clock, rect.height()),
        spaceText("Free space"));
    if (f.stale) drawStaleMark(canvas, rect, f.s.updatedAt, f.entry.date, false);
}

// The callers size the rect with bigNumberHeight of the same number they pass as size (34, 40 or
// 44), so the two have to change together. The spoken value is added here as well, so no layout
// needs to add its own.
void spaceFreeNumber(WidgetCanvas& canvas, const QRectF& rect, const SpaceFacts& f, double size) {
    const WidgetByteText text = widgetByteText(f.s.freeBytes);
    const WidgetPalette& palette = canvas.palette();
    // The gradient is built over the number's own rect; outside full colour a plain brush replaces
    // it.
    const QBrush style = palette.isFullColor() ? palette.brandGradient(rect) : QBrush(palette.primary());
    drawBigNumber(canvas, rect, QStringLiteral("free"), spaceText(text.number), spaceText(text.unit), size,
                  style);
    canvas.addElement(spaceText("Free space"), spaceText(spaceSpokenValue(f.s)));
}

void usedPercentLine(WidgetCanvas& canvas, const QRectF& rect, const SpaceFacts& f) {
    drawFittedText(canvas, rect, spaceText(usedPercentText(f.s)), widgetFont(widget_font::kCaption),
                   canvas.palette().secondary(), Qt::AlignLeft);
}

// Used both to reserve a line in a stack and to build the rect drawn into it, which keeps the two
// heights equal.
double captionLine() { return QFontMetricsF(widgetFont(widget_font::kCaption)).height(); }

// Picks one fact by priority: the last cleanup, then a trash that holds something, then the used
// share. A trash of 0 bytes falls through to the used share, so the reserved line is filled in
// every case.
void spaceStatusLine(WidgetCanvas& canvas, const QRectF& rect, const SpaceFacts& f) {
    const WidgetFacts& facts = f.entry.facts;
    if (facts.lastCleanup) {
        drawFactLine(canvas, rect, QStringLiteral("checkmark.circle"),
                     spaceText(lastCleanupText(*facts.lastCleanup, f.entry.date, widgetInterfaceLocale())));
    } else if (facts.trash && facts.trash->bytes > 0) {
        drawFactLine(canvas, rect, QStringLiteral("trash"), spaceText(trashSizeText(*facts.trash)));
    } else {
        usedPercentLine(canvas, rect, f);
    }
}

void spaceTrendCard(WidgetCanvas& canvas, const QRectF& card, const SpaceFacts& f) {
    drawCard(canvas, card);
    const QRectF inner = card.adjusted(10, 10, -10, -10);
    const WidgetPalette& palette = canvas.palette();
    const double eyebrow = 14;
    // The caption gives up this width to the warning triangle, so the two cannot overlap.
    const double mark = f.fastDrop ? widget_font::kCaption2 + 4 : 0;
    drawEyebrow(canvas, QRectF(inner.left(), inner.top(), inner.width() - mark, eyebrow),
                spaceText("Last 30 days"));
    // The triangle is drawn in every colour mode; where the warning colour is not available its
    // shape still carries the message.
    if (f.fastDrop) {
        drawSymbol(canvas,
                   QRectF(inner.right() - widget_font::kCaption2, inner.top() + 1.5, widget_font::kCaption2,
                          widget_font::kCaption2),
                   QStringLiteral("exclamationmark.triangle.fill"),
                   palette.isFullColor() ? palette.warning() : palette.primary());
    }
    // From here top marks the first free height. It moves down only past what was really drawn,
    // and the chart or the hint takes the rest.
    double top = inner.top() + eyebrow + 4;
    if (f.weeklyChange) {
        const QColor color = f.fastDrop && palette.isFullColor() ? palette.warning() : palette.primary();
        drawFittedText(
            canvas, QRectF(inner.left(), top, inner.width(), captionLine()),
            spaceText(localized("%@ this week", {isolatedFigure(widgetSignedByteText(*f.weeklyChange))})),
            widgetFont(widget_font::kCaption, QFont::DemiBold), color, Qt::AlignLeft, 0.7);
        top += captionLine() + 4;
    }
    // Clamped because large fonts in a low card could push top below the bottom edge and give a
    // negative height.
    const QRectF rest(inner.left(), top, inner.width(), std::max(0.0, inner.bottom() - top));
    // A line needs two points, so a history of none or one shows the explanation instead.
    if (f.trend.size() > 1) {
        drawFreeTrendChart(canvas, rest, f.trend, trendColor(canvas, f));
    } else {
        drawWrappedText(canvas, rest, spaceText("The trend appears after a few days of use."),
                        widgetFont(widget_font::kCaption2), palette.secondary(), 3, 0.8);
    }
    // Added in both cases, so the trend is spoken even while the hint stands in for the chart.
    canvas.addElement(spaceText("Free space trend"), spaceText(spaceTrendSpokenValue(f.weeklyChange)));
}

// The whole widget gets one address, the cleanup preview, and the button at the bottom leads there
// too. The slots in y are 0 header, 2 number, 3 bar, 4 recoverable amount or used share, and 6
// button; 1 and 5 are flexible space.
void smallLayout(WidgetCanvas& canvas, const QRectF& c, const SpaceFacts& f) {
    canvas.setWidgetUrl(QString::fromStdString(widgetDeepLink(kPreviewRoute)));
    const bool recover = f.s.recoverableBytes >= 1;
    // Measured with the same width, amount and font size that drawRecoverLine gets below; if one
    // call changes, the other must follow or the line will not fit its slot.
    const double recoverHeight =
        recover ? recoverLineHeight(c.width(), f.s.recoverableBytes, widget_font::kCaption) : captionLine();
    std::vector<double> lengths;
    const auto y =
        stackPositions({{18}, {0, true}, {bigNumberHeight(34)}, {5}, {recoverHeight}, {0, true}, {26}},
                       c.top(), c.height(), 6, &lengths);
    spaceHeader(canvas, QRectF(c.left(), y[0], c.width(), 18), f, 18);
    spaceFreeNumber(canvas, QRectF(c.left(), y[2], c.width(), lengths[2]), f, 34);
    drawLevelBar(canvas, QRectF(c.left(), y[3], c.width(), 5), f.usedFraction,
                 canvas.palette().diskFillStyle(f.usedFraction, c));
    if (recover) {
        drawRecoverLine(canvas, QRectF(c.left(), y[4], c.width(), recoverHeight), f.s.recoverableBytes,
                        widget_font::kCaption);
    } else {
        usedPercentLine(canvas, QRectF(c.left(), y[4], c.width(), recoverHeight), f);
    }
    drawOpenPreviewLink(canvas, QRectF(c.left(), y[6], c.width(), 26), true);
}

// Two columns: the right one is fixed at 138 and the left one takes the rest after a gap of 10.
// For a content width of 300 the left column is 152 wide and the right one starts at 162.
void mediumLayout(WidgetCanvas& canvas, const QRectF& c, const SpaceFacts& f) {
    const double rightWidth = 138;
    const QRectF left(c.left(), c.top(), c.width() - rightWidth - 10, c.height());
    const QRectF right(c.right() - rightWidth, c.top(), rightWidth, c.height());
    const bool recover = f.s.recoverableBytes >= 1;
    const double recoverHeight =
        recover ? recoverLineHeight(left.width(), f.s.recoverableBytes, widget_font::kCaption) : 0;
    std::vector<StackItem> items = {{18}, {0, true}, {bigNumberHeight(40)}, {5}, {captionLine()}, {0, true}};
    // Appended last so that the indices 0 to 5 stay the same with or without it. y[6] exists only
    // under this condition, which is why the drawing below tests the same flag.
    if (recover) items.push_back({recoverHeight});
    std::vector<double> lengths;
    const auto y = stackPositions(items, left.top(), left.height(), 6, &lengths);
    spaceHeader(canvas, QRectF(left.left(), y[0], left.width(), 18), f, 18);
    spaceFreeNumber(canvas, QRectF(left.left(), y[2], left.width(), lengths[2]), f, 40);
    drawLevelBar(canvas, QRectF(left.left(), y[3], left.width(), 5), f.usedFraction,
                 canvas.palette().diskFillStyle(f.usedFraction, left));
    spaceStatusLine(canvas, QRectF(left.left(), y[4], left.width(), captionLine()), f);
    if (recover) {
        drawRecoverLine(canvas, QRectF(left.left(), y[6], left.width(), recoverHeight), f.s.recoverableBytes,
                        widget_font::kCaption);
    }
    // The card leaves 26 for the button and a gap of 6: at a height of 130 it is 98 high and the
    // button starts at 104.
    spaceTrendCard(canvas, QRectF(right.left(), right.top(), right.width(), right.height() - 26 - 6), f);
    drawOpenPreviewLink(canvas, QRectF(right.left(), right.bottom() - 26, right.width(), 26), true);
}

// Lays out its own vertical steps instead of using stackPositions. largeTotalsHeight repeats these
// steps as a sum, and largeLayout reserves that height, so a change to a gap or a font here has to
// be made there too.
void largeTotals(WidgetCanvas& canvas, const QRectF& rect, const SpaceFacts& f) {
    const WidgetPalette& palette = canvas.palette();
    const double calloutLine = QFontMetricsF(widgetFont(widget_font::kCallout, QFont::Medium)).height();
    const double numberHeight = bigNumberHeight(44);
    const double blockHeight = calloutLine + 4 + numberHeight;
    const double trendWidth = 118;
    const QRectF block(rect.left(), rect.top(), rect.width() - trendWidth - 10, blockHeight);
    drawFittedText(canvas, QRectF(block.left(), block.top(), block.width(), calloutLine),
                   spaceText("Free space"), widgetFont(widget_font::kCallout, QFont::Medium),
                   palette.secondary(), Qt::AlignLeft);
    spaceFreeNumber(canvas, QRectF(block.left(), block.top() + calloutLine + 4, block.width(), numberHeight),
                    f, 44);

    // The mini trend, bottom-aligned with the number, 118 × 50.
    const QRectF trend(rect.right() - trendWidth, block.bottom() - 50, trendWidth, 50);
    double top = trend.top();
    if (f.weeklyChange) {
        const double line = QFontMetricsF(widgetFont(widget_font::kCaption2, QFont::DemiBold)).height();
        // An ordinary change stays in the quieter secondary colour; a fast drop stands out by the
        // warning colour, or by the primary one outside full colour.
        const QColor color = f.fastDrop ? (palette.isFullColor() ? palette.warning() : palette.primary())
                                        : palette.secondary();
        drawFittedText(
            canvas, QRectF(trend.left(), top, trend.width(), line),
            spaceText(localized("%@ this week", {isolatedFigure(widgetSignedByteText(*f.weeklyChange))})),
            widgetFont(widget_font::kCaption2, QFont::DemiBold), color, Qt::AlignRight, 0.7);
        top += line + 2;
    }
    // With fewer than two points the area stays blank, as there is no room for an explanation, but
    // the spoken element below is still added.
    if (f.trend.size() >= 2) {
        drawFreeTrendChart(canvas, QRectF(trend.left(), top, trend.width(), trend.bottom() - top), f.trend,
                           trendColor(canvas, f));
    }
    canvas.addElement(spaceText("Free space trend"), spaceText(spaceTrendSpokenValue(f.weeklyChange)));

    const double barTop = block.bottom() + 6;
    drawLevelBar(canvas, QRectF(rect.left(), barTop, rect.width(), 6), f.usedFraction,
                 palette.diskFillStyle(f.usedFraction, rect));
    const QRectF caption(rect.left(), barTop + 6 + 6, rect.width(), captionLine());
    const QFont font = widgetFont(widget_font::kCaption);
    const double used = drawFittedText(canvas, caption, spaceText(usedPercentText(f.s)), font,
                                       palette.secondary(), Qt::AlignLeft, 0.8);
    if (f.s.totalBytes) {
        drawFittedText(canvas, caption.adjusted(used + 6, 0, 0, 0),
                       spaceText(localized("%@ total", {byteCountInSentence(*f.s.totalBytes)})), font,
                       palette.secondary(), Qt::AlignRight, 0.8);
    }
}

// In order: the caption, 4, the number, a gap of 6, the bar of 6, another gap of 6 and the caption
// line, matching the steps of largeTotals.
double largeTotalsHeight() {
    const double calloutLine = QFontMetricsF(widgetFont(widget_font::kCallout, QFont::Medium)).height();
    return calloutLine + 4 + bigNumberHeight(44) + 6 + 6 + 6 + captionLine();
}

// The list card has the flexible slot, so it absorbs whatever the fixed parts leave and gets lower
// when the fact row is present. Slots 0 to 2 are fixed; what follows is reached through next,
// since the fact row may be absent.
void largeLayout(WidgetCanvas& canvas, const QRectF& c, const SpaceFacts& f) {
    const WidgetFacts& facts = f.entry.facts;
    // The branches below rely on this condition: the last one dereferences the trash without a
    // test, which holds because a row without a last cleanup exists only when there is a trash.
    const bool factRow = facts.lastCleanup || (facts.trash && facts.trash->bytes >= 1);
    std::vector<StackItem> items = {{24}, {largeTotalsHeight()}, {0, true}};
    if (factRow) items.push_back({captionLine()});
    items.push_back({26});
    std::vector<double> lengths;
    const auto y = stackPositions(items, c.top(), c.height(), 8, &lengths);

    // The header: mark, the product name, the age of stale data.
    drawBrandMark(canvas, QPointF(c.left(), y[0]), 24);
    const QFont headline = widgetFont(widget_font::kHeadline, QFont::DemiBold);
    drawFittedText(canvas, QRectF(c.left() + 30, y[0], widgetTextWidth(headline, "Novra") + 2, 24),
                   QStringLiteral("Novra"), headline, canvas.palette().primary(), Qt::AlignLeft);
    if (f.stale) {
        // The mark and its gap take 30, the name follows, and 8 separate it from the stale mark,
        // which gets the rest of the header.
        const double nameEnd = 30 + widgetTextWidth(headline, "Novra") + 8;
        drawStaleMark(canvas, QRectF(c.left() + nameEnd, y[0], c.width() - nameEnd, 24), f.s.updatedAt,
                      f.entry.date, true);
    }
    largeTotals(canvas, QRectF(c.left(), y[1], c.width(), lengths[1]), f);
    paintRecoverableListCard(canvas, QRectF(c.left(), y[2], c.width(), lengths[2]), facts, f.entry.date);
    std::size_t next = 3;
    if (factRow) {
        const QRectF row(c.left(), y[next], c.width(), captionLine());
        if (facts.lastCleanup && facts.trash && facts.trash->bytes > 0) {
            // Both facts share the row with 10 between them: a width of 300 gives two halves of
            // 145, the second starting at 155.
            const double half = (row.width() - 10) / 2;
            drawFactLine(
                canvas, QRectF(row.left(), row.top(), half, row.height()), QStringLiteral("checkmark.circle"),
                spaceText(lastCleanupText(*facts.lastCleanup, f.entry.date, widgetInterfaceLocale())));
            drawFactLine(canvas, QRectF(row.left() + half + 10, row.top(), half, row.height()),
                         QStringLiteral("trash"), spaceText(trashSizeText(*facts.trash)));
        } else if (facts.lastCleanup) {
            drawFactLine(
                canvas, row, QStringLiteral("checkmark.circle"),
                spaceText(lastCleanupText(*facts.lastCleanup, f.entry.date, widgetInterfaceLocale())));
        } else {
            drawFactLine(canvas, row, QStringLiteral("trash"), spaceText(trashSizeText(*facts.trash)));
        }
        // Moves on to the buttons' slot, which is 4 with a fact row and 3 without one.
        ++next;
    }
    const double half = (c.width() - 6) / 2;
    drawOpenPreviewLink(canvas, QRectF(c.left(), y[next], half, 26), true);
    drawOpenCleanLink(canvas, QRectF(c.left() + half + 6, y[next], half, 26), false);
}

}  // namespace

// Gathers the facts once and hands them to the layout for the family; everything is drawn before
// the call returns, so the references inside the facts stay valid. A family outside these cases
// would paint nothing.
void paintSpaceWidget(WidgetCanvas& canvas, const QRectF& content, WidgetFamily family,
                      const NovraEntry& entry) {
    const SpaceFacts facts(entry);
    switch (family) {
        case WidgetFamily::small:
            smallLayout(canvas, content, facts);
            return;
        case WidgetFamily::large:
            largeLayout(canvas, content, facts);
            return;
        case WidgetFamily::medium:
            mediumLayout(canvas, content, facts);
            return;
    }
}

}  // namespace novra
