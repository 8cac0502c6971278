#pragma once
// The pieces of their own the onboarding steps are built of (texts, symbols, buttons, fades, promise rows
// and the wrong-folder warning come from the design system): the welcome's sparkles.

#include <QColor>
#include <QLabel>

namespace novra {

// Three four-pointed stars `size` points square in `color`: the welcome's symbol, drawn here because
// the icon theme has no such picture.
QLabel* sparklesLabel(int size, const QColor& color);

}  // namespace novra
