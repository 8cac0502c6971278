/*
 * Sets up a modal dialog around one column and gives derived sheets the steps to fill it. The
 * constructor makes the column, the candidate list and the error notice, but places neither the
 * list nor the notice. addPages has to run before addScanningPage and addReviewPage, since both
 * add to pages_, which is null until then. addReviewPage is also where the list's card gets its
 * place and where review_ and selectAll_ stop being null.
 */
#include "app/ui/design/review_sheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/ui/design/backgrounds.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/progress_indicators.h"

namespace novra {

ReviewSheet::ReviewSheet(const QString& name, const QString& title, QSize size, bool rightToLeft,
                         ConfirmationPresenter::Make makeConfirmation, QWidget* parent)
    : QDialog(parent),
      name_(name),
      list_(new CandidateListView(new CandidateListModel(name + QStringLiteral(".item."), this),
                                  CandidateRow::Style::checklist)),
      error_(new InlineNotice(
          {.text = {.style = TextStyle::caption, .tint = PaletteColor::danger, .wrap = true}})),
      confirmation_(std::move(makeConfirmation)) {
    setObjectName(name + QStringLiteral(".sheet"));
    setWindowTitle(title);
    setModal(true);
    setFixedSize(size);
    setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

    // The background fills the dialog, as outer has no margins, and it holds column_, so what a
    // sheet adds is drawn over it.
    auto* background = new WindowBackground(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    column_ = new QVBoxLayout(background);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    list_->setObjectName(name + QStringLiteral(".list"));
    error_->setObjectName(name + QStringLiteral(".error"));
}

void ReviewSheet::addPages() {
    pages_ = new QStackedWidget;
    // Stretch 1 gives the stack the height the header and footer leave; its place between them
    // comes from the order of the calls.
    column_->addWidget(pages_, 1);
}

QWidget* ReviewSheet::addScanningPage(const QString& caption) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(14);
    column->addStretch();
    column->addWidget(new NovraSpinner(56, 5), 0, Qt::AlignHCenter);
    column->addWidget(new TextLabel(caption, {.style = TextStyle::callout, .tone = TextTone::dimmed}), 0,
                      Qt::AlignHCenter);
    column->addStretch();
    pages_->addWidget(page);
    return page;
}

QVBoxLayout* ReviewSheet::addReviewPage(int margins) {
    review_ = new QWidget;
    auto* review = new QVBoxLayout(review_);
    review->setContentsMargins(margins, margins, margins, margins);
    review->setSpacing(12);
    auto* selectRow = new QHBoxLayout;
    // The stretch comes first and pushes the button to the end of the row, which is the left side
    // in a right-to-left layout.
    selectRow->addStretch();
    selectAll_ = new BulkSelectionButton(BulkSelectionButton::Scope::all);
    selectAll_->setObjectName(name_ + QStringLiteral(".selectAll"));
    selectRow->addWidget(selectAll_);
    review->addLayout(selectRow);
    review->addWidget(list_->card(), 1);
    pages_->addWidget(review_);
    return review;
}

}  // namespace novra
