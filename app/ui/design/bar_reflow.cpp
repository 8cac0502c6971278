#include "app/ui/design/bar_reflow.h"

#include <QBoxLayout>
#include <QWidget>

namespace novra {

void reflowBarRow(QBoxLayout& row, QBoxLayout& buttons, const QWidget& texts, const QWidget& card) {
    for (int i = 0; i < buttons.count(); ++i) {
        if (QWidget* button = buttons.itemAt(i)->widget())
            button->setSizePolicy(QSizePolicy::Minimum, button->sizePolicy().verticalPolicy());
    }
    const int available = card.contentsRect().width() - 2 * 16;
    // Measured from the widgets: the layouts may still hold the sizes of the labels before a change.
    int wanted = texts.sizeHint().width() + 120;
    for (int i = 0; i < buttons.count(); ++i) {
        QWidget* button = buttons.itemAt(i)->widget();
        if (button && !button->isHidden()) wanted += row.spacing() + button->sizeHint().width();
    }
    const bool narrow = wanted > available;
    row.setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    row.setAlignment(&buttons, narrow ? Qt::AlignTrailing : Qt::Alignment());
}

}  // namespace novra
