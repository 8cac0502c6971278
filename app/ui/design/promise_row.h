#pragma once
// A symbol beside a wrapping text, the two aligned on the text's first line: the rows that say what a
// step promises, and the warning shown when the folder panel returned another folder than the one asked
// for (onboarding, the home-access gate, the permissions page).

#include <QHBoxLayout>
#include <QString>
#include <optional>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"

namespace novra {

// A symbol in `tint` (the accent colour without one) in a column `columnWidth` wide, then a wrapping
// text beside it (in `tint` too when `tintsText`), the two aligned on the text's first line.
QHBoxLayout* promiseRow(const QString& symbol, const QString& text, TextStyle style, int columnWidth = 18,
                        std::optional<Tint> tint = std::nullopt, bool tintsText = false);

// "That isn’t the folder Novra asked for. …" with a warning triangle, in the warning colour.
QWidget* wrongFolderWarning(TextStyle style);

}  // namespace novra
