#include "app/ui/design/confirmation_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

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

void ConfirmationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus && parentWidget()) focus = parentWidget()->window()->focusWidget();
    if (focus && focus->window() != this) opener_ = focus;
}

void ConfirmationDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous() || !opener_) return;
    // Once now, and once more when the window under the sheet is active again and the opener, disabled
    // while the sheet asked, may be enabled again.
    const auto giveBack = [opener = opener_] {
        if (opener && opener->isVisible() && opener->isEnabled()) opener->setFocus(Qt::OtherFocusReason);
    };
    giveBack();
    QTimer::singleShot(0, opener_, giveBack);
}

}  // namespace novra
