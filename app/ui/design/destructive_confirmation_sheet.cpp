/*
 * Builds a modal sheet that puts a question with two buttons, and a presenter that opens and
 * closes it. A click or Escape only runs one of the caller's callbacks; the sheet stays up until
 * the presenter is told to hide it, which calls done() and so bypasses reject(). The sheet's size
 * is fixed, and worked out again from the button widths and wrapped texts whenever the words
 * change.
 */
#include "app/ui/design/destructive_confirmation_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/design/design_style.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

DestructiveConfirmationSheet::DestructiveConfirmationSheet(const QString& title, const QString& message,
                                                           const QString& confirmLabel,
                                                           const QString& confirmIdentifier,
                                                           std::function<void()> onConfirm,
                                                           std::function<void()> onCancel, QWidget* parent)
    : ConfirmationDialog(parent),
      onConfirm_(std::move(onConfirm)),
      onCancel_(std::move(onCancel)),
      symbol_(nullptr),
      title_(new QLabel(title)),
      message_(new TextLabel(message, {.tone = TextTone::secondary})),
      cancel_(new QPushButton(localizedText("Cancel"))),
      confirm_(new DestructiveGradientButtonStyle(confirmLabel)) {
    setObjectName(QStringLiteral("destructiveConfirmation"));
    setWindowTitle(title);
    setModal(true);

    auto* symbol = symbol_ = new QLabel;
    // The colour and the pixel ratio are taken once, at construction; the pixmap does not follow a
    // later change of either.
    symbol->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), 28, Palette::danger(this),
                                   devicePixelRatioF()));
    symbol->setFixedSize(28, 28);

    title_->setFont(textStyleFont(TextStyle::title3, QFont::DemiBold));
    title_->setWordWrap(true);
    message_->setFont(textStyleFont(TextStyle::callout));
    message_->setWordWrap(true);

    cancel_->setObjectName(QStringLiteral("destructiveConfirmation.cancel"));
    confirm_->setObjectName(confirmIdentifier);
    // No default button: Return must not confirm, nor cancel.
    withoutDefault(cancel_);
    withoutDefault(confirm_);
    // Keeps "Cancel" close to the height of its neighbour: a confirming button 40 high gives a
    // minimum of 36.
    cancel_->setMinimumHeight(confirm_->sizeHint().height() - 4);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel_) onCancel_();
    });
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (onConfirm_) onConfirm_();
    });

    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(symbol, 0, Qt::AlignVCenter);
    heading->addWidget(title_, 1, Qt::AlignVCenter);

    // A QBoxLayout rather than a QHBoxLayout, because fitToTexts turns its direction when the
    // buttons have to be stacked.
    buttons_ = new QBoxLayout(QBoxLayout::LeftToRight);
    buttons_->addStretch(1);
    buttons_->addWidget(cancel_, 0, Qt::AlignVCenter);
    buttons_->addWidget(confirm_, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addLayout(heading);
    layout->addWidget(message_);
    layout->addLayout(buttons_);
    // Keeps the layout from imposing its own minimum size on the sheet; fitToTexts alone decides
    // the size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    fitToTexts();
}

// Picks the width from the buttons, then the height from the texts at that width. With margins of
// 24, a spacing of 16 and a "Cancel" 80 wide, a confirming button of 200 needs 360 and gives the
// minimum of 420; one of 400 gives 560; one of 500 needs 660, so the buttons are stacked in a
// sheet 640 wide.
void DestructiveConfirmationSheet::fitToTexts() {
    QLayout* column = layout();
    const QMargins margins = column->contentsMargins();
    const int buttons = margins.left() + margins.right() + cancel_->sizeHint().width() +
                        confirm_->sizeHint().width() + 2 * column->spacing();
    // Side by side up to the widest sheet; beyond it the confirming button takes a row of its own above
    // "Cancel", and cuts its label only when even that row is too narrow.
    const bool stacked = buttons > kMaxWidth;
    const int width = std::clamp(buttons, kWidth, kMaxWidth);
    // "Cancel" was added first, so running from bottom to top puts it below the confirming button.
    buttons_->setDirection(stacked ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight);
    buttons_->setAlignment(cancel_, stacked ? Qt::AlignTrailing : Qt::AlignVCenter);
    confirm_->setSizePolicy(stacked ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Stacked, the button is pinned to the full inner width, 592 in a sheet of 640. The other
    // values, 0 and QWIDGETSIZE_MAX, lift that again when a shorter label brings the buttons back
    // side by side.
    confirm_->setMinimumWidth(stacked ? width - margins.left() - margins.right() : 0);
    confirm_->setMaximumWidth(stacked ? width - margins.left() - margins.right() : QWIDGETSIZE_MAX);
    // Drops the cached sizes and lays out again, so the height below is measured with the new
    // direction and widths.
    column->invalidate();
    column->activate();
    setFixedSize(width, column->totalHeightForWidth(width));
}

void DestructiveConfirmationSheet::setTexts(const QString& title, const QString& message,
                                            const QString& confirmLabel) {
    // Unchanged words return early, so a model may call this on every update without a new layout
    // each time.
    if (title == title_->text() && message == message_->text() && confirmLabel == confirm_->text()) return;
    setWindowTitle(title);
    title_->setText(title);
    message_->setText(message);
    confirm_->setText(confirmLabel);
    confirm_->updateGeometry();
    fitToTexts();
}

// Does not call the base class, which would hide the dialog. Without a cancel callback, Escape
// therefore does nothing.
void DestructiveConfirmationSheet::reject() {
    // Closing is the caller's: Escape and the window's close button only report the cancel.
    if (onCancel_) onCancel_();
}

// Deletes at once rather than later; with no sheet open the pointer is null and the delete does
// nothing.
ConfirmationPresenter::~ConfirmationPresenter() { delete sheet_.data(); }

// Repeating the same value is harmless: a second true keeps the open sheet and a second false
// finds none. The QPointer also turns null if the sheet is deleted elsewhere, for instance with
// its parent, and the next true then builds a new one.
void ConfirmationPresenter::setShown(bool shown) {
    if (!shown) {
        if (!sheet_) return;
        DestructiveConfirmationSheet* closing = sheet_;
        // Cleared before done(), whose signals may lead back here; a nested call then sees no
        // sheet and returns.
        sheet_ = nullptr;
        closing->done(QDialog::Accepted);
        closing->deleteLater();
        return;
    }
    if (sheet_) return;
    // The factory must return a sheet, as it is opened straight away.
    sheet_ = make_();
    sheet_->open();
}

void DestructiveConfirmationSheet::setDestructive(bool destructive) {
    // Hiding the symbol also takes it out of the heading's layout, so the title moves into its
    // place.
    symbol_->setVisible(destructive);
    confirm_->setDestructive(destructive);
}

// The button holds the state, so the sheet keeps no copy that could differ from it.
bool DestructiveConfirmationSheet::isDestructive() const { return confirm_->isDestructive(); }

}  // namespace novra
