#include "app/ui/design/review_bar.h"

#include <QBoxLayout>
#include <algorithm>

#include "app/ui/design/gradient_button.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/reflow_row.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/design/trash_note.h"

namespace novra {

namespace {

// The room between the bar's edge and its content.
constexpr int kPadding = 16;
// The room between the texts and the buttons, and between two buttons.
constexpr int kSpacing = 12;

// A button of the bar never gets narrower than its whole label.
void keepWhole(QWidget& button) {
    button.setSizePolicy(QSizePolicy::Minimum, button.sizePolicy().verticalPolicy());
}

}  // namespace

ReviewBar::ReviewBar(ReviewBarOptions options, QWidget* parent)
    : GlassCard(20, kPadding, parent),
      options_(std::move(options)),
      row_(new QBoxLayout(QBoxLayout::LeftToRight)),
      texts_(new QVBoxLayout),
      buttons_(new QHBoxLayout),
      summary_(new TickingLabel(options_.summaryFadeMs, {.style = TextStyle::body, .weight = QFont::Medium})),
      progress_(
          new TextLabel(QString(), {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true})),
      trashNote_(new TrashNote(options_.trashNote)),
      notice_(new InlineNotice(NoticeLook::line(options_.noticeTint))),
      spinner_(new NovraSpinner(18, 2)),
      move_(new GradientButtonStyle(QString())),
      // Under the texts, the buttons go to the trailing edge.
      // Beside the buttons, the texts need their least width (the summary's width and more), and room
      // for the Trash line on two lines at most: a long translation would otherwise wrap a word a line
      // over the summary.
      reflow_(new ReflowRow(
          *this, *row_, *summary_, *buttons_,
          {.margins = 2 * kPadding, .gap = kSpacing, .leadingLeastWidthFor = [this] {
               const int texts = options_.textsLeastWidth > 0 ? options_.textsLeastWidth
                                                              : summary_->sizeHint().width() + 120;
               return std::max(texts, trashNote_->isHidden() ? 0 : trashNote_->leastWidthFor(2));
           }})) {
    const QString& id = options_.identifier;
    setObjectName(id + QStringLiteral(".selectionBar"));
    summary_->setObjectName(id + QStringLiteral(".selectionSummary"));
    progress_->setObjectName(id + QStringLiteral(".progress"));
    notice_->setObjectName(id + QStringLiteral(".error"));
    spinner_->setObjectName(id + QStringLiteral(".moveSpinner"));
    move_->setObjectName(id + QStringLiteral(".moveToTrash"));
    move_->setIcon(symbolIcon(QStringLiteral("trash")));
    move_->setMinimumHeight(32);

    row_->setSpacing(kSpacing);
    texts_->setSpacing(2);
    // While items move the spinner leads the summary, and the progress line under it wraps: the bar
    // needs no more width or height than before.
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(8);
    keepWhole(*spinner_);
    spinner_->hide();
    summaryRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    summaryRow->addWidget(summary_, 1);
    texts_->addLayout(summaryRow);
    progress_->hide();
    texts_->addWidget(progress_);
    texts_->addWidget(trashNote_);
    texts_->addWidget(notice_);
    row_->addLayout(texts_, 1);
    if (options_.buttonsGap > 0) row_->addSpacing(options_.buttonsGap);
    buttons_->setSpacing(kSpacing);
    keepWhole(*move_);
    buttons_->addWidget(move_, 0, Qt::AlignVCenter);
    row_->addLayout(buttons_);
    contentLayout()->addLayout(row_);
}

void ReviewBar::setSelection(const QString& summary, const QString& moveTitle, bool canMove) {
    if (options_.summaryFadeMs > 0)
        summary_->setTickingText(summary);
    else
        summary_->setText(summary);
    move_->setText(moveTitle);
    move_->setEnabled(canMove);
    reflow_->reflow();
}

void ReviewBar::countSelection(double value, const std::function<QString(double)>& format,
                               const QString& moveTitle, bool canMove, const Spring& spring) {
    summary_->countTo(value, format, spring);
    move_->setText(moveTitle);
    move_->setEnabled(canMove);
    reflow_->reflow();
}

void ReviewBar::showMoving(const std::optional<QString>& progress) {
    spinner_->setVisible(progress.has_value());
    progress_->setText(progress.value_or(QString()));
    progress_->setVisible(progress.has_value());
    reflow_->reflow();
}

void ReviewBar::addAction(QWidget* action) {
    keepWhole(*action);
    buttons_->insertWidget(buttons_->indexOf(move_), action, 0, Qt::AlignVCenter);
    reflow_->reflow();
}

InlineNotice* ReviewBar::addNotice(const QString& identifier, Tint tint) {
    auto* notice = new InlineNotice(NoticeLook::line(tint));
    notice->setObjectName(identifier);
    texts_->insertWidget(texts_->indexOf(notice_), notice);
    return notice;
}

bool ReviewBar::isStacked() const { return reflow_->isStacked(); }

}  // namespace novra
