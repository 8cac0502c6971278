#pragma once
// The move-to-Trash confirmation of the maintenance sheets: the design system's destructive
// confirmation, widened past its usual 420 points when the move label ("Move to Trash (12 items,
// 3.4 GB)") would not fit beside "Cancel", and opened window-modal over `parent`.

#include <QString>
#include <functional>

class QWidget;

namespace novra {

class DestructiveConfirmationSheet;

DestructiveConfirmationSheet* openMoveConfirmation(const QString& title, const QString& message,
                                                   const QString& moveLabel, const QString& identifier,
                                                   std::function<void()> onConfirm, std::function<void()> onCancel,
                                                   QWidget* parent);

// Closes the open confirmation, if any, as accepted and forgets it; the sheet is deleted later, so it
// may be the one whose button called.
void closeMoveConfirmation(DestructiveConfirmationSheet*& confirmation);

}  // namespace novra
