#pragma once
// The sheet that asks the user to confirm a destructive action: a warning symbol beside the title,
// the message, and "Cancel" beside the caller's confirming button in the destructive style. 420
// points wide, wider (up to 640) when a long confirm label ("Move to Trash (12 items, 3.4 GB)") would
// not fit beside "Cancel"; a label longer still puts the confirming button on a row of its own above
// "Cancel", cut by an ellipsis (whole in its tooltip) only when that row is too narrow. Long titles and
// messages wrap. Escape (and closing the window) runs `onCancel`; Return presses only the focused button (the
// key rule of `ConfirmationDialog`), so a destructive action always takes a deliberate choice.
//
// The sheet decides nothing and closes nothing itself: `onConfirm` and `onCancel` tell the model, and
// a `ConfirmationPresenter` opens and closes the sheet as the model's flag goes up and down. The cancel
// button is "destructiveConfirmation.cancel"; the confirming button carries the caller's identifier.

#include <QPointer>
#include <functional>

#include "app/ui/design/confirmation_dialog.h"

class QBoxLayout;
class QLabel;
class QPushButton;

namespace novra {

class DestructiveGradientButtonStyle;

class DestructiveConfirmationSheet : public ConfirmationDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kMaxWidth = 640;

    DestructiveConfirmationSheet(const QString& title, const QString& message, const QString& confirmLabel,
                                 const QString& confirmIdentifier, std::function<void()> onConfirm,
                                 std::function<void()> onCancel, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return cancel_; }
    DestructiveGradientButtonStyle* confirmButton() const { return confirm_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

    // Shows new words (the model's figures changed while the sheet is open) and fits the sheet to them.
    void setTexts(const QString& title, const QString& message, const QString& confirmLabel);

    void reject() override;

    // Off: a confirmation of a step that is not destructive (asking an app to quit): no warning symbol,
    // the confirming button in the ordinary primary style. Return still presses only the focused button.
    void setDestructive(bool destructive);
    bool isDestructive() const;

private:
    // 420 wide, or as wide as the buttons need up to 640; as tall as the wrapped texts need at that width.
    void fitToTexts();

    std::function<void()> onConfirm_;
    std::function<void()> onCancel_;
    QLabel* symbol_;
    QLabel* title_;
    QLabel* message_;
    QPushButton* cancel_;
    DestructiveGradientButtonStyle* confirm_;
    QBoxLayout* buttons_ = nullptr;
};

// Keeps a confirmation sheet open while a model's flag is up: `setShown(true)` builds one with `make`
// and opens it window-modal (once), `setShown(false)` closes it as accepted and deletes it later, so the
// sheet whose button led here may still be on the stack. Connect the flag's change signal to `setShown`.
class ConfirmationPresenter {
public:
    using Make = std::function<DestructiveConfirmationSheet*()>;

    explicit ConfirmationPresenter(Make make) : make_(std::move(make)) {}
    // Deletes a sheet still open, which may read what the owner is about to drop.
    ~ConfirmationPresenter();
    ConfirmationPresenter(const ConfirmationPresenter&) = delete;
    ConfirmationPresenter& operator=(const ConfirmationPresenter&) = delete;

    void setShown(bool shown);
    // The open sheet, or null.
    DestructiveConfirmationSheet* sheet() const { return sheet_; }

private:
    Make make_;
    QPointer<DestructiveConfirmationSheet> sheet_;
};

}  // namespace novra
