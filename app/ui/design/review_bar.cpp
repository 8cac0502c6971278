#include "app/ui/design/review_bar.h"

#include <QBoxLayout>
#include <QEvent>

#include "app/ui/design/bar_reflow.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/design/trash_note.h"

namespace novra {

ReviewBar::ReviewBar(ReviewBarOptions options, QWidget* parent)
    : GlassCard(20, 16, parent),
      options_(std::move(options)),
      row_(new QBoxLayout(QBoxLayout::LeftToRight)),
      texts_(new QVBoxLayout),
      buttons_(new QHBoxLayout),
      summary_(new TickingLabel(options_.summaryFadeMs, {.style = TextStyle::body, .weight = QFont::Medium})),
      progress_(new TextLabel(QString(), {.style = TextStyle::caption, .tone = TextTone::secondary})),
      trashNote_(new TrashNote(options_.trashNote)),
      notice_(new InlineNotice(NoticeLook::line(options_.noticeTint))),
      spinner_(new NovraSpinner(18, 2)),
      move_(new GradientButtonStyle(QString())) {
    const QString& id = options_.identifier;
    setObjectName(id + QStringLiteral(".selectionBar"));
    summary_->setObjectName(id + QStringLiteral(".selectionSummary"));
    progress_->setObjectName(id + QStringLiteral(".progress"));
    notice_->setObjectName(id + QStringLiteral(".error"));
    spinner_->setObjectName(id + QStringLiteral(".moveSpinner"));
    move_->setObjectName(id + QStringLiteral(".moveToTrash"));
    move_->setIcon(symbolIcon(QStringLiteral("trash")));
    move_->setMinimumHeight(32);

    row_->setSpacing(12);
    texts_->setSpacing(2);
    texts_->addWidget(summary_);
    progress_->hide();
    texts_->addWidget(progress_);
    texts_->addWidget(trashNote_);
    texts_->addWidget(notice_);
    row_->addLayout(texts_, 1);
    if (options_.buttonsGap > 0) row_->addSpacing(options_.buttonsGap);
    buttons_->setSpacing(12);
    spinner_->hide();
    buttons_->addWidget(spinner_, 0, Qt::AlignVCenter);
    buttons_->addWidget(move_, 0, Qt::AlignVCenter);
    row_->addLayout(buttons_);
    contentLayout()->addLayout(row_);
    installEventFilter(this);
}

void ReviewBar::setSelection(const QString& summary, const QString& moveTitle, bool canMove) {
    if (options_.summaryFadeMs > 0)
        summary_->setTickingText(summary);
    else
        summary_->setText(summary);
    move_->setText(moveTitle);
    move_->setEnabled(canMove);
}

void ReviewBar::showMoving(const std::optional<QString>& progress) {
    spinner_->setVisible(progress.has_value());
    progress_->setText(progress.value_or(QString()));
    progress_->setVisible(progress.has_value());
}

void ReviewBar::addAction(QWidget* action) {
    buttons_->insertWidget(buttons_->indexOf(move_), action, 0, Qt::AlignVCenter);
}

InlineNotice* ReviewBar::addNotice(const QString& identifier, Tint tint) {
    auto* notice = new InlineNotice(NoticeLook::line(tint));
    notice->setObjectName(identifier);
    texts_->insertWidget(texts_->indexOf(notice_), notice);
    return notice;
}

bool ReviewBar::isStacked() const { return row_->direction() == QBoxLayout::TopToBottom; }

void ReviewBar::reflow() { reflowBarRow(*row_, *buttons_, *summary_, *this, options_.textsLeastWidth); }

bool ReviewBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        reflow();
    return GlassCard::eventFilter(watched, event);
}

}  // namespace novra
