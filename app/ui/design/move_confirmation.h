#pragma once
// The confirmation a review screen asks before it moves the marked items to the Trash: a destructive sheet
// open while the model's flag is up, whose title, message and confirm label follow the selection while it
// is open. The screen keeps one as a member and calls `show` from its refresh.

#include <QString>
#include <functional>

#include "app/ui/design/destructive_confirmation_sheet.h"

class QWidget;

namespace novra {

struct MoveConfirmationTexts {
    QString title;
    QString message;
    QString confirmLabel;
};

class MoveConfirmation {
public:
    // `texts` gives the words for the current selection; the confirming button is `confirmIdentifier`;
    // `onConfirm` and `onCancel` tell the model. The sheet opens over `owner`.
    MoveConfirmation(QWidget* owner, QString confirmIdentifier, std::function<MoveConfirmationTexts()> texts,
                     std::function<void()> onConfirm, std::function<void()> onCancel);

    // Opens the sheet (once) or closes it; an open sheet takes the current words.
    void show(bool shown);
    // The open sheet, or null.
    DestructiveConfirmationSheet* sheet() const { return presenter_.sheet(); }

private:
    std::function<MoveConfirmationTexts()> texts_;
    ConfirmationPresenter presenter_;
};

}  // namespace novra
