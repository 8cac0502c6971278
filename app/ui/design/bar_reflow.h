#pragma once
// The bottom bar of a review: its texts and a row of buttons side by side, or the buttons under the texts
// when the card is too narrow for both, so no button label is ever cut.

class QBoxLayout;
class QWidget;

namespace novra {

// Lays `row` (the texts, then `buttons`) out for the width of `card`: left to right while the texts'
// first line and every shown button fit, else top to bottom with the buttons at the trailing edge. The
// buttons keep their whole labels. Call it when the card is resized.
void reflowBarRow(QBoxLayout& row, QBoxLayout& buttons, const QWidget& texts, const QWidget& card);

}  // namespace novra
