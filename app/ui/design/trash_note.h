#pragma once
// The line that tells the user a move can be undone: a turning-back arrow and "Goes to the Trash — you
// can put it back" in the secondary colour, small. It wraps rather than widening a narrow bar; a bar
// keeps it on at most two lines (`leastWidthFor`).

#include <QWidget>
#include <optional>

#include "app/ui/design/palette.h"
#include "app/ui/design/text_label.h"

namespace novra {

class SymbolLabel;

// How a screen draws the line; the defaults are the review bar's.
struct TrashNoteLook {
    // The arrow's size; 0: the ascent of the text's font plus 2.
    int symbolSize = 0;
    // The arrow's colour; none: the secondary text colour.
    std::optional<Tint> symbolTint = std::nullopt;
    // Where the arrow sits against a text that wraps: centred on its lines, or beside the first (top).
    Qt::Alignment symbolAlignment = Qt::AlignVCenter;
    TextTone tone = TextTone::secondary;
};

class TrashNote : public QWidget {
    Q_OBJECT
public:
    explicit TrashNote(TrashNoteLook look = {}, QWidget* parent = nullptr);

    SymbolLabel* symbol() const { return symbol_; }
    // The least width at which the line wraps onto no more than `lines` lines.
    int leastWidthFor(int lines) const;
    TextLabel* textLabel() const { return text_; }

private:
    SymbolLabel* symbol_;
    TextLabel* text_;
};

}  // namespace novra
