/*
 * Shows a lock beside a sentence that counts items. setCount builds the sentence through textFor
 * and repeats it as the accessible name, while refreshIcon draws the lock to match the text's font
 * and the secondary text colour.
 */
#include "app/ui/design/hidden_protected_summary.h"

#include <QEvent>
#include <QHBoxLayout>

#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

HiddenProtectedSummary::HiddenProtectedSummary(const LocalizationManager& loc, std::int64_t count,
                                               QWidget* parent)
    : QWidget(parent),
      loc_(loc),
      icon_(new QLabel(this)),
      text_(new TextLabel(QString(), {.tone = TextTone::secondary}, this)) {
    setObjectName(QStringLiteral("clean.hiddenProtectedSummary"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(5);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    text_->setFont(textStyleFont(TextStyle::caption));
    text_->setWordWrap(false);
    icon_->setAccessibleName(QString());
    // Comes after the caption font is set, because the lock takes its size from that font.
    refreshIcon();
    setCount(count);
}

QString HiddenProtectedSummary::textFor(const LocalizationManager& loc, std::int64_t count) {
    return localizedText("%@ protected by macOS — hidden from this list",
                         {itemCountPhrase(count, loc.effectiveLanguage())});
}

void HiddenProtectedSummary::setCount(std::int64_t count) {
    // count_ starts at -1, so a first count of 0 still writes the sentence.
    if (count == count_) return;
    count_ = count;
    text_->setText(textFor(loc_, count));
    setAccessibleName(text_->text());
}

void HiddenProtectedSummary::changeEvent(QEvent* event) {
    // The lock is a pixmap with its colour painted in, so a new palette needs a new picture.
    if (event->type() == QEvent::PaletteChange) refreshIcon();
    QWidget::changeEvent(event);
}

void HiddenProtectedSummary::refreshIcon() {
    // The ascent makes the lock about as tall as the letters above the baseline.
    const int size = QFontMetrics(text_->font()).ascent();
    icon_->setPixmap(
        symbolPixmap(QStringLiteral("lock.fill"), size, secondaryTextColor(this), devicePixelRatioF()));
}

}  // namespace novra
