// The card of the large Space widget that lists what is ready to recover, largest first, each row
// opening its screen; with nothing to list it invites a scan.

#include <QFontMetricsF>

#include "app/core/language/localized.h"
#include "widgets/model/widget_data_helpers.h"
#include "widgets/model/widget_links.h"
#include "widgets/model/widget_text.h"
#include "widgets/widget_blocks.h"
#include "widgets/widget_views.h"

namespace novra {

namespace {

QString listText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// One pass from top to bottom: the header is laid out first because its total decides how much
// room the caption keeps, then either the invitation or the rows fill what is left. An empty
// ranking leaves the total empty, so the caption takes nearly the full width.
void paintRecoverableListCard(WidgetCanvas& canvas, const QRectF& rect, const WidgetFacts& facts, Date now) {
    drawCard(canvas, rect);
    const QRectF inner = rect.adjusted(10, 10, -10, -10);
    const WidgetPalette& palette = canvas.palette();
    const auto ranked = rankedCategories(facts, 3, now);

    // The header: the caption, and the total of the listed categories only.
    const double header = 16;
    const QFont totalFont = widgetFont(widget_font::kCaption, QFont::DemiBold);
    QString total;
    if (!ranked.empty()) {
        std::int64_t sum = 0;
        bool estimate = false;
        for (const auto& fact : ranked) {
            // Summing through the helper instead of a plain + matters because overflow of a signed
            // 64-bit integer is undefined in C++.
            sum = saturatingByteSum(sum, fact.recoverableBytes);
            // One estimated category is enough to mark the whole total as an estimate.
            estimate = estimate || fact.isEstimate;
        }
        total = listText((estimate ? std::string(kEstimateMark) : std::string()) + widgetBytes(sum));
    }
    const double totalWidth = total.isEmpty() ? 0 : widgetTextWidth(totalFont, total) + 1;
    // The caption stops 4 short of the total: with an inner width of 300 and a total 51 wide it
    // gets 245, and the total starts at 249.
    drawEyebrow(canvas, QRectF(inner.left(), inner.top(), inner.width() - totalWidth - 4, header),
                listText(localized("ready to recover")));
    if (!total.isEmpty()) {
        drawFittedText(canvas, QRectF(inner.right() - totalWidth, inner.top(), totalWidth, header), total,
                       totalFont, palette.tint(), Qt::AlignRight);
    }

    const double captionLine = QFontMetricsF(widgetFont(widget_font::kCaption)).height();
    if (ranked.empty()) {
        const double textHeight = 2 * captionLine;
        const double sealHeight = 2 * captionLine;
        // The header keeps its slot here although it is already drawn. The two flexible items
        // around the text and the seal share the spare height, which centres the pair; y[2] and
        // y[3] follow the order of this list.
        const auto y = stackPositions({{header}, {0, true}, {textHeight}, {sealHeight}, {0, true}},
                                      inner.top(), inner.height(), 6);
        const QString invite = listText(localized("Scan in Novra to see what's ready to recover."));
        drawWrappedText(canvas, QRectF(inner.left(), y[2], inner.width(), textHeight), invite,
                        widgetFont(widget_font::kCaption), palette.secondary(), 2, 0.8);
        canvas.addElement(invite, {});
        drawSafetySeal(canvas, QRectF(inner.left(), y[3], inner.width(), sealHeight));
        return;
    }

    const QFont titleFont = widgetFont(widget_font::kCaption, QFont::DemiBold);
    const QFont detailFont = widgetFont(widget_font::kCaption2);
    const double titleLine = QFontMetricsF(titleFont).height();
    const double detailLine = QFontMetricsF(detailFont).height();
    double top = inner.top() + header + 4;
    for (const auto& fact : ranked) {
        const bool detail = fact.topItem.has_value();
        // A title line of 13 without detail is raised to 18, so the 14 high symbol fits; with a
        // detail line of 12 the row is 25.
        const double rowHeight = std::max(18.0, titleLine + (detail ? detailLine : 0));
        // An overhang of up to 2 is accepted. The first row past that ends the list, before any
        // link or spoken element is added for it.
        if (top + rowHeight > inner.bottom() + 2) break;
        const QRectF row(inner.left(), top, inner.width(), rowHeight);
        drawSymbol(canvas, QRectF(row.left(), row.center().y() - 7, 14, 14),
                   listText(categorySymbolName(fact.category)), palette.tint());
        // The category's total on the category's line; under it its largest item with that item's own
        // size, so no total stands beside one item's name.
        const QString bytes = listText(factBytesText(fact));
        const double bytesWidth = widgetTextWidth(titleFont, bytes) + 1;
        const double textTop = row.top() + (rowHeight - titleLine - (detail ? detailLine : 0)) / 2;
        drawFittedText(canvas, QRectF(row.right() - bytesWidth, textTop, bytesWidth, titleLine), bytes,
                       titleFont, palette.primary(), Qt::AlignRight);
        const double textLeft = row.left() + 18 + 6;
        // The title gives way to the size: in a row 280 wide with a size of 50 it keeps 280 - 50 -
        // 6 - 24 = 200, and never goes below zero.
        const double textWidth = std::max(0.0, row.right() - bytesWidth - 6 - textLeft);
        const QString title = listText(categoryTitle(fact.category));
        drawFittedText(canvas, QRectF(textLeft, textTop, textWidth, titleLine), title, titleFont,
                       palette.primary(), Qt::AlignLeft);
        QString value = bytes;
        if (detail) {
            QString item = listText(topItemText(*fact.topItem));
            if (fact.topItemBytes)
                item += QStringLiteral(" \u00B7 ") + listText(widgetBytes(*fact.topItemBytes));
            // This line may run under the size to the row's right edge, since the size sits on the
            // title's line. Eliding in the middle keeps the byte count at the end readable.
            drawFittedText(canvas, QRectF(textLeft, textTop + titleLine, row.right() - textLeft, detailLine),
                           item, detailFont, palette.secondary(), Qt::AlignLeft, 1.0, Qt::ElideMiddle);
            value += QStringLiteral(", ") + item;
        }
        canvas.addLink(row, listText(widgetDeepLink(categoryRoute(fact.category))), title);
        canvas.addElement(title, value);
        top += rowHeight + 4;
    }
}

}  // namespace novra
