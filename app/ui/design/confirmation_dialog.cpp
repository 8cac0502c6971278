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
        case Qt::Key_Enter: {
            event->accept();
            // The focused button answers Return as it answers Space; with none focused Return does nothing.
            auto* button = qobject_cast<QPushButton*>(focusWidget());
            const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain && !event->isAutoRepeat() && button && isAncestorOf(button) && button->isEnabled() &&
                button->isVisible())
                button->click();
            return;
        }
        default:
            QDialog::keyPressEvent(event);
    }
}

void ConfirmationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus && parentWidget()) focus = parentWidget()->window()->focusWidget();
    if (focus && focus->window() != this) {
        opener_ = focus;
        openerTrail_ = focusTrail(focus);
    }
}

void ConfirmationDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous() || openerTrail_.empty()) return;
    // Once now, and once more when the window under the sheet is active again and the opener, disabled
    // while the sheet asked, may be enabled again. An opener gone or hidden by then (its page changed)
    // leaves the focus to the nearest control around where it was.
    const auto giveBack = [opener = opener_, trail = openerTrail_] {
        if (opener && opener->isVisible() && opener->isEnabled()) {
            opener->setFocus(Qt::OtherFocusReason);
            return;
        }
        for (const QPointer<QWidget>& ancestor : trail) {
            if (ancestor) {
                returnFocusAlong(trail, ancestor->window()->focusWidget());
                return;
            }
        }
    };
    giveBack();
    QTimer::singleShot(0, qApp, giveBack);
}

}  // namespace novra
