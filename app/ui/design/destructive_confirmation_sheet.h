#pragma once
// The sheet that asks the user to confirm a destructive action: a warning symbol beside the title,
// the message, and "Cancel" beside the caller's confirming button in the destructive style. 420
// points wide; long titles and messages wrap. Escape (and closing the window) runs `onCancel`; Return
// runs nothing, so a destructive action always takes a deliberate click.
//
// The sheet decides nothing and closes nothing itself: `onConfirm` and `onCancel` close it. The cancel
// button is "destructiveConfirmation.cancel"; the confirming button carries the caller's identifier.

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace novra {

class DestructiveGradientButtonStyle;

class DestructiveConfirmationSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    DestructiveConfirmationSheet(const QString& title, const QString& message, const QString& confirmLabel,
                                 const QString& confirmIdentifier, std::function<void()> onConfirm,
                                 std::function<void()> onCancel, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return cancel_; }
    DestructiveGradientButtonStyle* confirmButton() const { return confirm_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onConfirm_;
    std::function<void()> onCancel_;
    QLabel* title_;
    QLabel* message_;
    QPushButton* cancel_;
    DestructiveGradientButtonStyle* confirm_;
};

}  // namespace novra
