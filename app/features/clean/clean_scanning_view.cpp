/*
 * Builds the card's rows once, then feeds only the bar and the figures label, both from a single
 * call to the sample function per update. Showing the card samples at once and starts the timer,
 * each timeout samples again, and hiding the card stops the timer. Without a sample function the
 * label stays hidden and showing the card leaves the timer idle.
 */
#include "app/features/clean/clean_scanning_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>

#include "app/core/language/move_titles.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

CleanScanningView::CleanScanningView(AppLanguage language, std::function<Figures()> sample, QWidget* parent)
    : GlassCard(20, 16, parent),
      language_(language),
      sample_(std::move(sample)),
      stop_(borderedButton(localizedText("Stop"), QStringLiteral("clean.stopScan"))),
      bar_(new NovraProgressBar(std::nullopt, 8)),
      figures_(new TickingLabel(
          160, {.style = TextStyle::caption, .weight = QFont::DemiBold, .tone = TextTone::secondary})) {
    setObjectName(QStringLiteral("clean.scanningCard"));
    contentLayout()->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new CardLabel(localizedText("Scanning"), QStringLiteral("magnifyingglass")), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(stop_, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(header);

    contentLayout()->addWidget(bar_);

    figures_->setObjectName(QStringLiteral("clean.scanFigures"));
    contentLayout()->addWidget(figures_);
    // An empty std::function converts to false, so a card built without a sampler keeps the line
    // hidden instead of showing blank figures.
    figures_->setVisible(bool(sample_));

    contentLayout()->addWidget(
        new TextLabel(localizedText("Scanning… results appear as they are found."),
                      {.style = TextStyle::caption2, .tone = TextTone::secondary, .wrap = true}));

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(stop_, &QPushButton::clicked, this, &CleanScanningView::stopRequested);
    timer_.setInterval(kSampleIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &CleanScanningView::sampleNow);
}

QLabel* CleanScanningView::figuresLabel() const { return figures_; }

void CleanScanningView::sampleNow() {
    // Calling an empty std::function throws, and callers outside the card can reach this method,
    // so it checks for itself.
    if (!sample_) return;
    const Figures figures = sample_();
    bar_->setValue(figures.done);
    figures_->setTickingText(
        QString::fromStdString(itemsAndBytesLine(figures.items, figures.bytes, language_)));
}

void CleanScanningView::showEvent(QShowEvent* event) {
    GlassCard::showEvent(event);
    // Sampled only while it is shown.
    if (!sample_) return;
    // The timer first fires after a full interval; without this call a card shown again would keep
    // its old figures for 250 ms.
    sampleNow();
    timer_.start();
}

void CleanScanningView::hideEvent(QHideEvent* event) {
    GlassCard::hideEvent(event);
    // Stopping a timer that was never started does nothing, so no check for a sampler is needed
    // here.
    timer_.stop();
}

}  // namespace novra
