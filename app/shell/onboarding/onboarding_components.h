#pragma once
// The small pieces the onboarding steps and the home-access gate are built of: wrapping texts in the
// shared text styles, symbols in a palette colour, promise rows, the wrong-folder warning, and the
// fade a new step or wording comes in with.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"

namespace novra {

// How a text is coloured: the primary or secondary text colour, or a palette colour.
enum class TextTone { primary, secondary, tertiary };

// A label that wraps over as many lines as it needs.
QLabel* wrappingLabel(const QString& text, TextStyle style, QFont::Weight weight = QFont::Normal,
                      TextTone tone = TextTone::primary, Qt::Alignment alignment = Qt::AlignLeading);
// The same label in a palette colour.
QLabel* tintedLabel(const QString& text, TextStyle style, QFont::Weight weight, PaletteColor tint,
                    Qt::Alignment alignment = Qt::AlignLeading);

// A symbol `size` points square in `color`.
QLabel* symbolLabel(const QString& symbol, int size, const QColor& color);

// Three four-pointed stars `size` points square in `color`: the welcome's symbol, drawn here because
// the icon theme has no such picture.
QLabel* sparklesLabel(int size, const QColor& color);

// A borderless text button in the secondary text colour (the primary colour while hovered), with
// `padding` around its label (CSS order: top, right, bottom, left).
void makePlainButton(QPushButton* button, const QString& padding);

// A slim scroll bar in the secondary text colour for `area`, which shows no frame or background.
void makeQuietScrollArea(QScrollArea* area);

// A symbol in the accent colour in a column `columnWidth` wide, then a wrapping text beside it, the two
// aligned on the text's first line.
QHBoxLayout* promiseRow(const QString& symbol, const QString& text, TextStyle style, int columnWidth = 18,
                        const QColor& symbolColor = {});

// "That isn’t the folder Novra asked for. …" with a warning triangle, in the warning colour.
QWidget* wrongFolderWarning(TextStyle style);

// Fades `widget` in over `milliseconds` (nothing with reduce motion on).
void fadeIn(QWidget* widget, int milliseconds);

}  // namespace novra
