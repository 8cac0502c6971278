/*
 * Builds a row of a symbol beside wrapping text, and from it a ready-made warning about a wrongly
 * chosen folder. The row comes back as a bare layout, whose widgets get their parent once the
 * caller installs it, as the warning does with its box.
 */
#include "app/ui/design/promise_row.h"

#include <QFontMetrics>

#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr const char* kWrongFolderText =
    "That isn’t the folder Novra asked for. Please select the folder shown in the panel.";

}  // namespace

QHBoxLayout* promiseRow(const QString& symbol, const QString& text, TextStyle style, int columnWidth,
                        std::optional<Tint> tint, bool tintsText) {
    // Has no parent yet, so the caller must install it or delete it.
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(0, 0, 0, 0);
    auto* textLabel = new TextLabel(text, {.style = style,
                                           .tint = tint && tintsText ? tint : std::nullopt,
                                           .wrap = true,
                                           .alignment = Qt::AlignLeading | Qt::AlignTop});
    const QFontMetrics metrics(textLabel->font());
    // The symbol is as tall as the text's capitals and sits on the first line.
    const int size = std::max(12, metrics.ascent());
    auto* icon = new SymbolLabel(symbol, size, tint ? *tint : Tint(PaletteColor::accent));
    auto* column = new QVBoxLayout;
    // Centres the symbol on the first line: with a line height of 19 and a size of 15 the margin
    // is 2.
    column->setContentsMargins(0, (metrics.height() - size) / 2, 0, 0);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // A fixed width lets the texts of stacked rows start at the same edge.
    auto* holder = new QWidget;
    holder->setFixedWidth(columnWidth);
    holder->setLayout(column);
    row->addWidget(holder);
    row->addWidget(textLabel, 1);
    return row;
}

QWidget* wrongFolderWarning(TextStyle style) {
    auto* box = new QWidget;
    box->setObjectName("access.wrongFolder");
    QHBoxLayout* row = promiseRow("exclamationmark.triangle.fill", localizedText(kWrongFolderText), style, 18,
                                  PaletteColor::warning, true);
    // Replaces the spacing of 10 that promiseRow has set.
    row->setSpacing(6);
    box->setLayout(row);
    return box;
}

}  // namespace novra
