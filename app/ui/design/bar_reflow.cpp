/*
 * Compares the width the texts and shown buttons want with the width the card offers, and turns
 * the row accordingly. An event filter on the card repeats this on resizes and layout requests.
 * Since changing a layout can itself cause a layout request, each setter runs only when its value
 * differs, which lets the passes come to rest.
 */
#include "app/ui/design/bar_reflow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>

namespace novra {

namespace {

// Reflows its card's bar on each resize and layout pass; owned by the card.
class BarRowReflow : public QObject {
public:
    // The card owns this object, but the row, buttons and texts are held by reference and must
    // last as long as the filter can run.
    BarRowReflow(QBoxLayout& row, QBoxLayout& buttons, const QWidget& texts, QWidget& card,
                 int textsLeastWidth)
        : QObject(&card), row_(row), buttons_(buttons), texts_(texts), textsLeastWidth_(textsLeastWidth) {
        card.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            reflowBarRow(row_, buttons_, texts_, *static_cast<QWidget*>(watched), textsLeastWidth_);
        // The event is only observed; returning true would keep it from the card.
        return false;
    }

private:
    QBoxLayout& row_;
    QBoxLayout& buttons_;
    const QWidget& texts_;
    int textsLeastWidth_;
};

Qt::Alignment alignmentIn(const QBoxLayout& row, const QLayout& nested) {
    for (int i = 0; i < row.count(); ++i) {
        if (row.itemAt(i)->layout() == &nested) return row.itemAt(i)->alignment();
    }
    return {};
}

}  // namespace

void reflowBarRow(QBoxLayout& row, QBoxLayout& buttons, const QWidget& texts, const QWidget& card,
                  int textsLeastWidth) {
    for (int i = 0; i < buttons.count(); ++i) {
        QWidget* button = buttons.itemAt(i)->widget();
        // Minimum makes the size hint the lower limit, so a layout cannot squeeze a button below
        // its label.
        if (button && button->sizePolicy().horizontalPolicy() != QSizePolicy::Minimum)
            button->setSizePolicy(QSizePolicy::Minimum, button->sizePolicy().verticalPolicy());
    }
    const int available = card.contentsRect().width() - 2 * 16;
    // Measured from the widgets: the layouts may still hold the sizes of the labels before a change.
    int wanted = textsLeastWidth > 0 ? textsLeastWidth : texts.sizeHint().width() + 120;
    for (int i = 0; i < buttons.count(); ++i) {
        QWidget* button = buttons.itemAt(i)->widget();
        // With a least width of 200, spacing 12 and buttons 100 and 110 wide, wanted is 200 + 112
        // + 122 = 434: an available width of 434 stays side by side, 433 stacks. isHidden is used
        // because isVisible is false for each button until the card is shown.
        if (button && !button->isHidden()) wanted += row.spacing() + button->sizeHint().width();
    }
    const bool narrow = wanted > available;
    const auto direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (row.direction() != direction) row.setDirection(direction);
    const Qt::Alignment alignment = narrow ? Qt::AlignTrailing : Qt::Alignment();
    if (alignmentIn(row, buttons) != alignment) row.setAlignment(&buttons, alignment);
}

void keepBarRowReflowed(QBoxLayout& row, QBoxLayout& buttons, const QWidget& texts, QWidget& card,
                        int textsLeastWidth) {
    new BarRowReflow(row, buttons, texts, card, textsLeastWidth);
}

}  // namespace novra
