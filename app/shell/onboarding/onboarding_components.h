#pragma once
// The pieces of their own the onboarding steps and the home-access gate are built of (texts, symbols,
// buttons and fades come from the design system): the welcome's sparkles, promise rows and the
// wrong-folder warning.

#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <optional>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"

namespace novra {

// Three four-pointed stars `size` points square in `color`: the welcome's symbol, drawn here because
// the icon theme has no such picture.
QLabel* sparklesLabel(int size, const QColor& color);

// A symbol in `tint` (the accent colour without one) in a column `columnWidth` wide, then a wrapping
// text beside it (in `tint` too when `tintsText`), the two aligned on the text's first line.
QHBoxLayout* promiseRow(const QString& symbol, const QString& text, TextStyle style, int columnWidth = 18,
                        std::optional<Tint> tint = std::nullopt, bool tintsText = false);

// "That isn’t the folder Novra asked for. …" with a warning triangle, in the warning colour.
QWidget* wrongFolderWarning(TextStyle style);

}  // namespace novra
