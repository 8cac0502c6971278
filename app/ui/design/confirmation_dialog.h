#pragma once
// The key rule of every sheet that asks before a step the user cannot take back: no button is a default
// one, so Return and Enter press only the button that has the focus (as Space does) and run nothing
// while no button has it: the step always takes a deliberate choice; Escape is the sheet's "Cancel" (its
// `reject()`) while `escapeCancels()` says the sheet shows one. Sheets derive from it and make their buttons
// with `withoutDefault`. When the sheet closes, the control that had the focus when it opened (the button
// that opened it) has it again, as soon as it can take it; a control gone or hidden by then leaves the focus
// to the screen.

#include <QDialog>
#include <QPointer>

#include "app/ui/design/page_focus.h"

class QPushButton;

namespace novra {

class ConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Takes `button` out of Return's reach (neither default nor auto-default) and returns it.
    static QPushButton* withoutDefault(QPushButton* button);

protected:
    // True when Escape runs `reject()`; a page with no way back says false.
    virtual bool escapeCancels() const { return true; }
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> opener_;
    FocusTrail openerTrail_;
};

}  // namespace novra
