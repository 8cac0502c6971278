/*
 * Lays out a symbol and a wrapping caption in one row, and works out how narrow that row may
 * become before the caption needs more lines than a caller allows. The width answer is measured
 * from the label's current font and text, so it holds only while those stay the same.
 */
#include "app/ui/design/trash_note.h"

#include <QHBoxLayout>

#include "app/ui/design/design_style.h"
#include "app/ui/text/localized_text.h"

namespace novra {

TrashNote::TrashNote(TrashNoteLook look, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolLabel(QStringLiteral("arrow.uturn.backward"),
                              look.symbolSize > 0
                                  ? look.symbolSize
                                  : QFontMetrics(textStyleFont(TextStyle::caption2)).ascent() + 2,
                              look.symbolTint)),
      text_(new TextLabel(localizedText("Goes to the Trash — you can put it back"),
                          {.style = TextStyle::caption2, .tone = look.tone, .wrap = true})) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(symbol_, 0, look.symbolAlignment);
    row->addWidget(text_, 1);
}

int TrashNote::leastWidthFor(int lines) const {
    const QFontMetrics metrics(text_->font());
    const QString text = text_->text();
    const int oneLine = metrics.horizontalAdvance(text) + 2;
    // The rectangle is far taller than the text needs, so width alone decides the wrapping.
    const auto fits = [&](int width) {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height() <=
               lines * metrics.lineSpacing();
    };
    // The narrowest text width that fits, found by halving between nothing and one whole line.
    int low = 1;
    int high = oneLine;
    // `high` stays at a width that fits, given `lines` of at least 1. From 1 and 9, the middle is
    // 5: if it fits, `high` becomes 5, otherwise `low` becomes 6.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (fits(middle))
            high = middle;
        else
            low = middle + 1;
    }
    const QMargins margins = layout()->contentsMargins();
    return symbol_->sizeHint().width() + layout()->spacing() + high + margins.left() + margins.right() + 2;
}

}  // namespace novra
