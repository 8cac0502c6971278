/*
 * Opens the confirmation with enough width for its buttons and closes it again through the pointer
 * that the caller keeps.
 */
#include "app/features/maintenance/move_confirmation.h"

#include <QLayout>
#include <QPushButton>

#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"

namespace novra {

DestructiveConfirmationSheet* openMoveConfirmation(const QString& title, const QString& message,
                                                   const QString& moveLabel, const QString& identifier,
                                                   std::function<void()> onConfirm, std::function<void()> onCancel,
                                                   QWidget* parent) {
    auto* sheet = new DestructiveConfirmationSheet(title, message, moveLabel, identifier, std::move(onConfirm),
                                                   std::move(onCancel), parent);
    const QMargins margins = sheet->layout()->contentsMargins();
    // Adds up what the button row needs. With margins of 20 on each side, buttons of 90 and 310
    // and a spacing of 10, that is 460, so a sheet of 420 is widened to 460 and its height worked
    // out anew.
    const int buttons = margins.left() + margins.right() + sheet->cancelButton()->sizeHint().width() +
                        sheet->confirmButton()->sizeHint().width() + 2 * sheet->layout()->spacing();
    if (buttons > DestructiveConfirmationSheet::kWidth)
        sheet->setFixedSize(buttons, sheet->layout()->totalHeightForWidth(buttons));
    sheet->open();
    return sheet;
}

void closeMoveConfirmation(DestructiveConfirmationSheet*& confirmation) {
    if (!confirmation) return;
    // The deletion waits for the event loop; clearing the caller's pointer makes a second call do
    // nothing.
    confirmation->done(QDialog::Accepted);
    confirmation->deleteLater();
    confirmation = nullptr;
}

}  // namespace novra
