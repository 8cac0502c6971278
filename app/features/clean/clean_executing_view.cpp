/*
 * Lays out the card shown during a removal run and turns two numbers into its counter text and
 * spinner state. The constructor builds everything once and ends with a progress of zero out of
 * zero, so the view starts as a run of unknown size. Later progress calls replace only the text
 * and the fraction. The view decides nothing about the run: a click on Stop leaves it as a signal.
 */
#include "app/features/clean/clean_executing_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/language/item_count_phrase.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

CleanExecutingView::CleanExecutingView(QWidget* parent)
    : QWidget(parent),
      card_(new GlassCard(20, 32)),
      spinner_(new NovraSpinner(92, 7)),
      counter_(new TickingLabel(
          160, {.style = TextStyle::callout, .tone = TextTone::secondary, .alignment = Qt::AlignCenter})),
      stop_(borderedButton(localizedText(BuiltInStringKey::actionStop),
                           QStringLiteral("clean.stopExecution"))) {
    setObjectName(QStringLiteral("clean.executing"));
    card_->setObjectName(QStringLiteral("clean.executingCard"));
    // The 32 is the value given to the card's constructor above, counted once for each side, so
    // the limit is 420 + 64 = 484. Change both together.
    card_->setMaximumWidth(420 + 2 * 32);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = card_->contentLayout();
    column->setSpacing(14);

    auto* title = new TextLabel(localizedText("Moving items to the Trash…"), {.style = TextStyle::callout,
                                                                              .tone = TextTone::secondary,
                                                                              .wrap = true,
                                                                              .alignment = Qt::AlignCenter});
    column->addWidget(title);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);

    counter_->setObjectName(QStringLiteral("clean.executionCounter"));
    column->addWidget(counter_);

    stop_->setMinimumWidth(110);
    column->addWidget(stop_, 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // The card takes the width up to its maximum before the zero-stretch spacers get any; they
    // share what is left, which centres it.
    auto* row = new QHBoxLayout;
    row->addStretch(0);
    row->addWidget(card_, 1);
    row->addStretch(0);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    connect(stop_, &QPushButton::clicked, this, &CleanExecutingView::stopRequested);
    setProgress(0, 0);
}

QLabel* CleanExecutingView::counter() const { return counter_; }

void CleanExecutingView::setProgress(long long executed, long long total) {
    // Each new count fades in over 0.16 s, so the number visibly ticks.
    // Grouped like every other figure: "7,219 of 100,000".
    const AppLanguage language = interfaceLanguage();
    counter_->setTickingText(
        localizedText("%lld of %lld", {groupedCount(executed, language), groupedCount(total, language)}));
    // Without a total there is no fraction, which also avoids a division by zero. 12 of 40 gives
    // 0.3.
    spinner_->setProgress(total >= 1 ? std::optional<double>(double(executed) / double(total))
                                     : std::nullopt);
}

}  // namespace novra
