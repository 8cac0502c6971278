/*
 * Holds the words' source and a presenter whose factory builds the destructive sheet from it; each
 * `show` hands the flag to the presenter, then asks for the words again and writes them into
 * whichever sheet is open.
 */
#include "app/ui/design/move_confirmation.h"

#include <utility>

namespace novra {

MoveConfirmation::MoveConfirmation(QWidget* owner, QString confirmIdentifier,
                                   std::function<MoveConfirmationTexts()> texts,
                                   std::function<void()> onConfirm, std::function<void()> onCancel)
    : texts_(std::move(texts)),
      presenter_([this, owner, confirmIdentifier = std::move(confirmIdentifier),
                  onConfirm = std::move(onConfirm), onCancel = std::move(onCancel)] {
          // Asked for through the captured `this`, so the object has to stay where it is for as
          // long as the presenter may build a sheet.
          const MoveConfirmationTexts words = texts_();
          return new DestructiveConfirmationSheet(words.title, words.message, words.confirmLabel,
                                                  confirmIdentifier, onConfirm, onCancel, owner);
      }) {}

void MoveConfirmation::show(bool shown) {
    presenter_.setShown(shown);
    if (DestructiveConfirmationSheet* open = presenter_.sheet()) {
        const MoveConfirmationTexts words = texts_();
        open->setTexts(words.title, words.message, words.confirmLabel);
    }
}

}  // namespace novra
