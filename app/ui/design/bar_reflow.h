#pragma once
// The bottom bar of a review: its texts and a row of buttons side by side, or the buttons under the texts
// when the card is too narrow for both, so no button label is ever cut.

class QBoxLayout;
class QWidget;

namespace novra {

// Lays `row` (the texts, then `buttons`) out for the width of `card`: left to right while the texts and
// every shown button fit, else top to bottom with the buttons at the trailing edge. The texts need their
// first line's width and 120 more, or only `textsLeastWidth` when it is given (texts that wrap). The
// buttons keep their whole labels. Changes nothing when the layout already fits, so it may run on every
// layout pass. Call it when the card is resized and when the texts change.
void reflowBarRow(QBoxLayout& row, QBoxLayout& buttons, const QWidget& texts, const QWidget& card,
                  int textsLeastWidth = 0);

// Runs reflowBarRow whenever `card` is resized or lays its content out again (a text or a button's label
// changed), for as long as `card` exists.
void keepBarRowReflowed(QBoxLayout& row, QBoxLayout& buttons, const QWidget& texts, QWidget& card,
                        int textsLeastWidth = 0);

}  // namespace novra
