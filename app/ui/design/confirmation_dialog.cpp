#include "app/ui/design/confirmation_dialog.h"

#include <QKeyEvent>
#include <QPushButton>

namespace novra {

QPushButton* ConfirmationDialog::withoutDefault(QPushButton* button) {
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void ConfirmationDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            event->accept();
            if (escapeCancels()) reject();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace novra
