// The Status widget: CPU and memory with their recent history, the battery (or, without one, the used
// share of the disk), free space with what can be recovered, and the links that open the application.

#include <QFontMetricsF>

#include "app/core/language/localized.h"
#include "widgets/model/widget_links.h"
#include "widgets/model/widget_text.h"
#include "widgets/widget_blocks.h"
#include "widgets/widget_views.h"

namespace novra {

namespace {

// Literals come here and are localized; the std::string overload below passes finished text
// through unchanged. Turning a literal into a std::string first would skip the lookup.
QString statusText(const char* english) { return QString::fromStdString(localized(english)); }
QString statusText(const std::string& text) { return QString::fromStdString(text); }

double statusCaptionLine() { return QFontMetricsF(widgetFont(widget_font::kCaption)).height(); }

// An unknown charging state counts as not charging.
bool charging(const WidgetSnapshot& s) { return s.batteryIsCharging.value_or(false); }

// One reading in a card: caption, large value and a small graphic under it.
struct MetricTile {
    QString figure;  // its name among the widget's figures
    QString label;
    QString symbol;
    // Empty when there is no reading; the card then drops the % sign.
    std::optional<double> percent;
    QBrush valueStyle;
    // Follows the spoken value after a comma, as in a percentage followed by "charging"; empty
    // adds nothing.
    QString spokenSuffix;
    // Draws the small graphic into the rect the card gives it. It may be left empty, and the card
    // tests for that before the call.
    std::function<void(WidgetCanvas&, const QRectF&)> indicator;
    // What a screen reader says for the reading when not just its percentage.
    QString spoken = {};
};

// Stacks caption, number and graphic with gaps of 6 and centres the group in the card. The
// number's height is fixed by valueSize, so the graphic is the part that shrinks when the card is
// low.
void drawMetricCard(WidgetCanvas& canvas, const QRectF& rect, const MetricTile& tile, double valueSize) {
    drawCard(canvas, rect);
    const QRectF inner = rect.adjusted(8, 8, -8, -8);
    const double eyebrow = 14;
    const double number = bigNumberHeight(valueSize);
    // The 12 stands for the two gaps. With an inner height of 92 and a number 34 high, 32 would be
    // left, so the cap of 22 applies; the group is then 82 high and starts 5 below the inner edge.
    // In a very low card the graphic shrinks to zero instead of going negative.
    const double indicator = std::min(22.0, std::max(0.0, inner.height() - eyebrow - number - 12));
    const double used = eyebrow + 6 + number + 6 + indicator;
    const double top = inner.top() + std::max(0.0, (inner.height() - used) / 2);
    drawEyebrow(canvas, QRectF(inner.left(), top, inner.width(), eyebrow), tile.label, tile.symbol);
    // The % sign goes through the same rounding test as the reading, so it does not appear beside
    // a missing value.
    drawBigNumber(canvas, QRectF(inner.left(), top + eyebrow + 6, inner.width(), number), tile.figure,
                  statusText(widgetPercentText(tile.percent)),
                  roundedPercent(tile.percent) ? QStringLiteral("%") : QString(), valueSize, tile.valueStyle);
    // Calling an empty std::function throws, hence the test.
    if (tile.indicator)
        tile.indicator(canvas,
                       QRectF(inner.left(), top + eyebrow + 6 + number + 6, inner.width(), indicator));
    // The tile's own sentence wins over the plain percentage; the suffix is added to either.
    QString spoken = tile.spoken.isEmpty() ? statusText(spokenPercentText(tile.percent)) : tile.spoken;
    if (!tile.spokenSuffix.isEmpty()) spoken += QStringLiteral(", ") + tile.spokenSuffix;
    canvas.addElement(tile.label, spoken);
}

// Returns a drawing function that keeps copies of the fraction and the brush. It runs later, when
// the tiles are drawn, and by then the block that computed the fraction has ended, so capturing by
// reference would leave it dangling.
std::function<void(WidgetCanvas&, const QRectF&)> levelColumn(std::optional<double> fraction, QBrush fill) {
    return [fraction, fill](WidgetCanvas& canvas, const QRectF& rect) {
        drawLevelBar(canvas, QRectF(rect.left(), rect.center().y() - 2.5, rect.width(), 5), fraction, fill);
    };
}

// Takes the samples by value and moves them into the closure: the snapshot's vector is copied once
// and stays untouched.
std::function<void(WidgetCanvas&, const QRectF&)> sparkline(std::vector<double> samples, QColor color) {
    return [samples = std::move(samples), color](WidgetCanvas& canvas, const QRectF& rect) {
        drawSparkline(canvas, rect, samples, color, true);
    };
}

// Builds three tiles first and draws them afterwards: CPU, memory, and either the battery or the
// disk. The width formula counts on exactly three, so another tile would need a new divisor and
// new gaps.
void statusMetricGrid(WidgetCanvas& canvas, const QRectF& rect, const NovraEntry& entry, double valueSize) {
    const WidgetSnapshot& s = entry.snapshot;
    const WidgetPalette& palette = canvas.palette();
    std::vector<MetricTile> tiles;
    // The tiles are filled by position, so the order of the fields in MetricTile must not change
    // without changing these lists. The last field has a default and may be left out.
    tiles.push_back({QStringLiteral("cpu"),
                     statusText("CPU"),
                     QStringLiteral("cpu"),
                     s.cpuPercent,
                     palette.loadPercentStyle(s.cpuPercent),
                     {},
                     sparkline(s.cpuSamples, palette.tint())});
    tiles.push_back(
        {QStringLiteral("ram"),
         statusText("RAM"),
         QStringLiteral("memorychip"),
         s.ramPercent,
         palette.loadPercentStyle(s.ramPercent),
         {},
         sparkline(s.ramSamples, palette.isFullColor() ? palette.secondaryAccent() : palette.secondary())});
    if (s.batteryPercent) {
        // Percent becomes a share, 80 turning into 0.8. NaN or infinity becomes an empty fraction,
        // so the bar never receives it; the reading itself is still passed on as it came.
        const std::optional<double> fraction =
            std::isfinite(*s.batteryPercent) ? std::optional<double>(*s.batteryPercent / 100) : std::nullopt;
        tiles.push_back({QStringLiteral("battery"), statusText("Battery"),
                         statusText(batterySymbolName(s.batteryPercent, charging(s))), s.batteryPercent,
                         palette.batteryLevelStyle(s.batteryPercent, charging(s)),
                         charging(s) ? statusText("charging") : QString(),
                         levelColumn(fraction, palette.isFullColor() ? QBrush(Palette::progressGradient(rect))
                                                                     : QBrush(palette.primary()))});
    } else {
        // Here the conversion runs the other way, a used share of 0.63 becoming 63, and a missing
        // share stays missing. The tile brings its own spoken sentence, because a bare percentage
        // would not say that it means used space.
        const auto fraction = diskUsedFraction(s);
        const std::optional<double> percent =
            fraction ? std::optional<double>(*fraction * 100) : std::nullopt;
        tiles.push_back({QStringLiteral("disk"), statusText("Disk"), QStringLiteral("internaldrive"), percent,
                         QBrush(palette.primary()), QString(),
                         levelColumn(fraction, palette.diskFillStyle(fraction, rect)),
                         statusText(spokenUsedPercentText(percent))});
    }
    // Three equal cards with two gaps of 6: a width of 330 gives cards of 106 at 0, 112 and 224,
    // the last ending at 330.
    const double width = (rect.width() - 12) / 3;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        drawMetricCard(
            canvas,
            QRectF(rect.left() + static_cast<double>(i) * (width + 6), rect.top(), width, rect.height()),
            tiles[i], valueSize);
    }
}

// Draws symbol and percentage on one line and reports through width how much it really took, so
// the caller can set the next reading right behind it. The pointer is written without a test and
// must not be null.
void miniMetricRow(WidgetCanvas& canvas, const QRectF& rect, const QString& figure, const QString& label,
                   const QString& symbol, std::optional<double> percent, const QBrush& style, double* width) {
    const QFont font = widgetFont(widget_font::kCaption, QFont::DemiBold);
    const auto rounded = roundedPercent(percent);
    // Without a usable reading a dash takes the number's place, so the row keeps its symbol and
    // still reports a width.
    const QString value =
        rounded ? statusText(localized("%lld%", {*rounded})) : QString::fromUtf8(kWidgetEmDash);
    const double side = widget_font::kCaption;
    drawSymbol(canvas, QRectF(rect.left(), rect.center().y() - side / 2, side, side), symbol,
               canvas.palette().secondary());
    const QRectF box(rect.left() + side + 4, rect.top(), rect.width() - side - 4, rect.height());
    // The painting is handed over as a callback that returns the width it drew. It captures local
    // variables by reference, so it may run only during this call and must not be stored.
    const double drawn =
        canvas.drawFigure(figure, value, style, [&](const QString& text, const QBrush& brush) {
            return drawFittedText(canvas, box, text, font, brush, Qt::AlignLeft);
        });
    *width = side + 4 + drawn;
    canvas.addElement(label, statusText(spokenPercentText(percent)));
}

void staleClock(WidgetCanvas& canvas, const QRectF& rect, const NovraEntry& entry) {
    drawStaleMark(canvas, rect, entry.snapshot.updatedAt, entry.date, false);
}

// The whole widget opens Clean, and so does its button. The sparkline has the flexible slot, y[2],
// and takes the height left by the header, the number, the row of readings and the button.
void smallLayout(WidgetCanvas& canvas, const QRectF& c, const NovraEntry& entry) {
    canvas.setWidgetUrl(QString::fromStdString(widgetDeepLink(kCleanRoute)));
    const WidgetSnapshot& s = entry.snapshot;
    const WidgetPalette& palette = canvas.palette();
    const bool stale = isStale(s, entry.date);
    std::vector<double> lengths;
    const auto y = stackPositions({{18}, {bigNumberHeight(34)}, {0, true}, {statusCaptionLine()}, {26}},
                                  c.top(), c.height(), 6, &lengths);
    drawBrandMark(canvas, QPointF(c.left(), y[0]), 18);
    // The caption starts 24 in, after the mark of 18 and a gap of 6, and gives up some width at
    // its end only when the data is stale.
    const double clock = stale ? widget_font::kCaption2 + 6 : 0;
    drawEyebrow(canvas, QRectF(c.left() + 24, y[0], c.width() - 24 - clock, 18), statusText("CPU"));
    if (stale) staleClock(canvas, QRectF(c.left(), y[0], c.width(), 18), entry);
    drawBigNumber(canvas, QRectF(c.left(), y[1], c.width(), lengths[1]), QStringLiteral("cpu"),
                  statusText(widgetPercentText(s.cpuPercent)),
                  roundedPercent(s.cpuPercent) ? QStringLiteral("%") : QString(), 34,
                  palette.loadPercentStyle(s.cpuPercent));
    canvas.addElement(statusText("CPU"), statusText(spokenPercentText(s.cpuPercent)));
    drawSparkline(canvas, QRectF(c.left(), y[2], c.width(), lengths[2]), s.cpuSamples, palette.tint(), true);
    double ramWidth = 0;
    const QRectF row(c.left(), y[3], c.width(), statusCaptionLine());
    // Must be drawn before the battery, whose place depends on the width reported here. The limit
    // of half the row keeps space for the battery even with large fonts.
    miniMetricRow(canvas, QRectF(row.left(), row.top(), row.width() / 2, row.height()), QStringLiteral("ram"),
                  statusText("RAM"), QStringLiteral("memorychip"), s.ramPercent,
                  palette.loadPercentStyle(s.ramPercent), &ramWidth);
    if (s.batteryPercent) {
        // Nothing reads this value, but miniMetricRow needs somewhere to write it.
        double batteryWidth = 0;
        // Starts from the width really drawn, not from the middle of the row: in a row of 140 with
        // 52 used by memory, the battery begins at 62 and has 78 left.
        const double left = row.left() + ramWidth + 10;
        miniMetricRow(canvas, QRectF(left, row.top(), row.right() - left, row.height()),
                      QStringLiteral("battery"), statusText("Battery"),
                      statusText(batterySymbolName(s.batteryPercent, charging(s))), s.batteryPercent,
                      palette.batteryLevelStyle(s.batteryPercent, charging(s)), &batteryWidth);
    }
    drawOpenCleanLink(canvas, QRectF(c.left(), y[4], c.width(), 26), true);
}

// The cards take all the height except the bottom row of 26 and a gap of 10. The mark, the preview
// button and the Clean icon are centred below them as one group.
void mediumLayout(WidgetCanvas& canvas, const QRectF& c, const NovraEntry& entry) {
    const double bottom = 26;
    statusMetricGrid(canvas, QRectF(c.left(), c.top(), c.width(), c.height() - bottom - 10), entry, 26);
    const QString preview = statusText("Preview");
    // The cap is what remains beside the mark of 22, the icon of 36 and two gaps of 6. At a width
    // of 300 it is 230; a button of 100 makes the row 170 wide and starts it at 65, while one at
    // the cap fills the width exactly.
    const double previewWidth = std::min(buttonIdealWidth(preview), c.width() - 22 - 36 - 12);
    const double rowWidth = 22 + 6 + previewWidth + 6 + 36;
    const double left = c.left() + (c.width() - rowWidth) / 2;
    const double top = c.bottom() - bottom;
    // The mark is 22 high in a row of 26, so 2 centre it.
    drawBrandMark(canvas, QPointF(left, top + 2), 22);
    drawOpenPreviewLink(canvas, QRectF(left + 28, top, previewWidth, bottom), true);
    drawOpenCleanIconLink(canvas, QRectF(left + 28 + previewWidth + 6, top, 36, bottom));
}

// Draws with the painter directly instead of through a block helper, so it has to do two things
// itself: save and restore the painter's state, or the pen would leak into later drawing, and map
// its rect through canvas.place.
void loadLegendItem(WidgetCanvas& canvas, const QRectF& rect, const QString& name, const QColor& color,
                    bool dashed) {
    QPainter& p = canvas.painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    // Qt measures dash patterns in pen widths, so with a pen of 2 this gives dashes of 4 and gaps
    // of 3, before the round caps lengthen each dash.
    if (dashed) pen.setDashPattern({2, 1.5});
    p.setPen(pen);
    const QRectF swatch = canvas.place(QRectF(rect.left(), rect.center().y() - 1, 14, 2));
    // A round cap reaches half the pen's width past the end of the line, so pulling both ends in
    // by 1 keeps the stroke inside the swatch.
    p.drawLine(QPointF(swatch.left() + 1, swatch.center().y()),
               QPointF(swatch.right() - 1, swatch.center().y()));
    p.restore();
    drawFittedText(canvas, rect.adjusted(18, 0, 0, 0), name, widgetFont(widget_font::kCaption2),
                   canvas.palette().secondary(), Qt::AlignLeft);
}

void loadHistoryCard(WidgetCanvas& canvas, const QRectF& rect, const NovraEntry& entry) {
    const WidgetSnapshot& s = entry.snapshot;
    const WidgetPalette& palette = canvas.palette();
    drawCard(canvas, rect);
    const QRectF inner = rect.adjusted(10, 10, -10, -10);
    const QString cpu = statusText("CPU");
    const QString ram = statusText("RAM");
    const QFont legendFont = widgetFont(widget_font::kCaption2);
    // The 18 must match the indent of the name in loadLegendItem, which leaves room for the swatch
    // of 14 and a gap.
    const double cpuWidth = 18 + widgetTextWidth(legendFont, cpu) + 1;
    const double ramWidth = 18 + widgetTextWidth(legendFont, ram) + 1;
    const double header = 14;
    // The legend is measured first and set against the right edge; the caption gets what remains
    // to its left, less a gap of 10.
    const double legendLeft = inner.right() - cpuWidth - 10 - ramWidth;
    drawEyebrow(canvas, QRectF(inner.left(), inner.top(), legendLeft - inner.left() - 10, header),
                statusText("Load history"));
    loadLegendItem(canvas, QRectF(legendLeft, inner.top(), cpuWidth, header), cpu,
                   palette.isFullColor() ? palette.accent() : palette.primary(), false);
    loadLegendItem(canvas, QRectF(legendLeft + cpuWidth + 10, inner.top(), ramWidth, header), ram,
                   palette.isFullColor() ? palette.secondaryAccent() : palette.secondary(), true);
    const QRectF chart(inner.left(), inner.top() + header + 6, inner.width(), inner.height() - header - 6);
    // One series with two samples is enough for the chart, even if the other is empty; the text
    // appears when neither can form a line.
    if (s.cpuSamples.size() > 1 || s.ramSamples.size() > 1) {
        drawLoadChart(canvas, chart, s.cpuSamples, s.ramSamples);
    } else {
        drawFittedText(canvas, chart, statusText("no history"), widgetFont(widget_font::kCaption),
                       palette.secondary(), Qt::AlignCenter);
    }
    // The spoken text gives the current readings, not the course of the chart, and is added even
    // when there is no history.
    canvas.addElement(statusText("Load history"), cpu + " " + statusText(spokenPercentText(s.cpuPercent)) +
                                                      ", " + ram + " " +
                                                      statusText(spokenPercentText(s.ramPercent)));
}

void freeSpaceRow(WidgetCanvas& canvas, const QRectF& rect, const WidgetSnapshot& s) {
    // Added before the early return, so a screen reader still meets the row when free space is
    // unknown and nothing is drawn.
    canvas.addElement(statusText("Free space"), statusText(freeSpaceSpokenText(s)));
    if (!s.freeBytes) return;  // keeps its place, drawn invisible
    const double side = widget_font::kCaption;
    drawSymbol(canvas, QRectF(rect.left(), rect.center().y() - side / 2, side, side),
               QStringLiteral("internaldrive"), canvas.palette().secondary());
    double recoverWidth = 0;
    if (s.recoverableBytes >= 1) {
        const QFont amount = widgetFont(widget_font::kCaption, QFont::DemiBold);
        const QFont caption = widgetFont(widget_font::kCaption);
        // Measures the amount and the caption in their two fonts to find how much room the
        // recoverable part needs at the right.
        recoverWidth = widgetTextWidth(amount, statusText(widgetBytes(s.recoverableBytes))) + 4 +
                       widgetTextWidth(caption, statusText("ready to recover")) + 2;
        // At most 60 percent of the row, so in one 300 wide the recoverable part stops at 180 and
        // the free space keeps a share of its own.
        recoverWidth = std::min(recoverWidth, rect.width() * 0.6);
        drawRecoverLine(canvas, QRectF(rect.right() - recoverWidth, rect.top(), recoverWidth, rect.height()),
                        s.recoverableBytes, widget_font::kCaption);
    }
    const double left = rect.left() + side + 6;
    drawFittedText(
        canvas,
        QRectF(left, rect.top(), std::max(0.0, rect.right() - recoverWidth - 6 - left), rect.height()),
        statusText(freeBytesText(s)), widgetFont(widget_font::kCaption, QFont::DemiBold),
        canvas.palette().primary(), Qt::AlignLeft, 0.8);
}

// The load history card has the flexible slot; every other part has a fixed height, with the
// metric cards at 108. The indices in y follow the order of the list, so inserting a part shifts
// all the drawing calls after it.
void largeLayout(WidgetCanvas& canvas, const QRectF& c, const NovraEntry& entry) {
    const WidgetSnapshot& s = entry.snapshot;
    const double line = statusCaptionLine();
    std::vector<double> lengths;
    const auto y =
        stackPositions({{24}, {108}, {0, true}, {line}, {20}, {26}}, c.top(), c.height(), 10, &lengths);
    drawBrandMark(canvas, QPointF(c.left(), y[0]), 24);
    const QFont headline = widgetFont(widget_font::kHeadline, QFont::DemiBold);
    const double nameWidth = widgetTextWidth(headline, "Novra") + 2;
    drawFittedText(canvas, QRectF(c.left() + 30, y[0], nameWidth, 24), QStringLiteral("Novra"), headline,
                   canvas.palette().primary(), Qt::AlignLeft);
    if (isStale(s, entry.date)) {
        // The name's width already includes 2 of slack, so the stale mark starts 6 after the box
        // the name is drawn in.
        const double start = 30 + nameWidth + 6;
        drawStaleMark(canvas, QRectF(c.left() + start, y[0], c.width() - start, 24), s.updatedAt, entry.date,
                      true);
    }
    statusMetricGrid(canvas, QRectF(c.left(), y[1], c.width(), 108), entry, 28);
    loadHistoryCard(canvas, QRectF(c.left(), y[2], c.width(), lengths[2]), entry);
    freeSpaceRow(canvas, QRectF(c.left(), y[3], c.width(), line), s);

    // The memory button: runs the memory intent, which only sends the user to the application.
    const QString title = statusText("Free memory");
    const QFont font = widgetFont(widget_font::kCaption, QFont::DemiBold);
    const double width = 16 + 5 + widgetTextWidth(font, title) + 2;
    // The tappable area hugs the symbol and the title instead of spanning the row, and it is cut
    // to the content width when a translation is long.
    const QRectF button(c.left(), y[4], std::min(width, c.width()), 20);
    drawSymbol(canvas, QRectF(button.left(), button.center().y() - 7, 14, 14), QStringLiteral("memorychip"),
               canvas.palette().tint());
    drawFittedText(canvas, button.adjusted(19, 0, 0, 0), title, font, canvas.palette().tint(), Qt::AlignLeft);
    // The target is an action constant, not an address built by widgetDeepLink like the one in the
    // small layout, so whatever handles the links has to recognize both kinds.
    canvas.addLink(button, QString::fromLatin1(kPurgeMemoryAction), title);

    // Two buttons share the width with a gap of 6: at 300 each is 147 wide and the second starts
    // at 153.
    const double half = (c.width() - 6) / 2;
    drawOpenPreviewLink(canvas, QRectF(c.left(), y[5], half, 26), true);
    drawOpenCleanLink(canvas, QRectF(c.left() + half + 6, y[5], half, 26), false);
}

}  // namespace

// Chooses the layout by family. The layouts read the entry directly, with no prepared facts, and
// draw everything before the call returns; a family outside these cases would leave the canvas as
// it was.
void paintStatusWidget(WidgetCanvas& canvas, const QRectF& content, WidgetFamily family,
                       const NovraEntry& entry) {
    switch (family) {
        case WidgetFamily::small:
            smallLayout(canvas, content, entry);
            return;
        case WidgetFamily::large:
            largeLayout(canvas, content, entry);
            return;
        case WidgetFamily::medium:
            mediumLayout(canvas, content, entry);
            return;
    }
}

}  // namespace novra
