/*
 * Puts an event filter on a button that turns a plain Return or Enter press into click() and lets
 * other events through. The filter is the button's child, so it is destroyed with it.
 */
#include "app/ui/design/return_activation.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace novra {
namespace {

class ReturnActivation : public QObject {
public:
    explicit ReturnActivation(QAbstractButton* button) : QObject(button), button_(button) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Keypad Enter carries KeypadModifier, so that one is masked out; repeats of a held key do
        // not click again.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
        if (qobject_cast<QPushButton*>(button_) && qobject_cast<QDialog*>(button_->window())) return false;
        if (!button_->isEnabled() || !button_->isVisible()) return false;
        button_->click();
        return true;
    }

private:
    QAbstractButton* button_;
};

}  // namespace

void activateOnReturn(QAbstractButton* button) { new ReturnActivation(button); }

}  // namespace novra
