/*
 * Lays out spinner, bar, text and any stop buttons as one column in the card's content layout.
 * Spinner and bar both exist from construction and setProgress only switches which one shows, so
 * pointers taken from the accessors stay the same from phase to phase.
 */
#include "app/ui/design/scanning_card.h"

#include <QFontMetrics>
#include <QPushButton>
#include <algorithm>

#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"

namespace novra {

ScanningCard::ScanningCard(const QString& text, QWidget* parent)
    : GlassCard(20, 28, parent),
      spinner_(new NovraSpinner(56, 5)),
      bar_(new NovraProgressBar(0.0)),
      text_(new TextLabel(text, {.style = TextStyle::callout,
                                 .tone = TextTone::secondary,
                                 .wrap = true,
                                 .alignment = Qt::AlignHCenter})) {
    setMaximumWidth(420);
    contentLayout()->setSpacing(14);
    contentLayout()->addWidget(spinner_, 0, Qt::AlignHCenter);
    // Hidden explicitly, since a child left alone would show together with the card, beside the
    // spinner.
    bar_->hide();
    contentLayout()->addWidget(bar_);
    contentLayout()->addWidget(text_);
}

void ScanningCard::setText(const QString& text) { text_->setText(text); }

void ScanningCard::fitWidthToText() {
    const QMargins padding = contentLayout()->contentsMargins();
    // Measures the current text, so a later setText needs another call. With margins of 28 on both
    // sides, a text 300 wide gives 300 + 56 + 4 = 360; one 400 wide gives 460, which is cut to
    // 420.
    setMinimumWidth(std::min(maximumWidth(), QFontMetrics(text_->font()).horizontalAdvance(text_->text()) +
                                                 padding.left() + padding.right() + 4));
}

void ScanningCard::setProgress(std::optional<double> fraction) {
    // Tests whether there is a fraction, not its size: 0.0 still shows the bar.
    spinner_->setVisible(!fraction);
    bar_->setVisible(fraction.has_value());
    if (fraction) bar_->setValue(*fraction);
}

QPushButton* ScanningCard::addStopButton(const QString& title, const QString& identifier) {
    QPushButton* stop = borderedButton(title, identifier);
    contentLayout()->addWidget(stop, 0, Qt::AlignHCenter);
    return stop;
}

QWidget* ScanningCard::centredPage() {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    // The layout makes the page the card's parent, so deleting the page deletes the card; the page
    // itself has no parent and belongs to the caller.
    outer->addWidget(this, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return page;
}

}  // namespace novra
