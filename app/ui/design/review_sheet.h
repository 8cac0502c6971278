#pragma once
// The skeleton of the sheets that review candidates before a move (Homebrew space, preference repair):
// a window-modal dialog of fixed size on the window background, laid out in the interface language's
// direction, whose column holds the sheet's own header, a stack of pages and its own footer. It gives
// the page of a running scan, the review page (the review's select-all button over the list of
// candidates), the
// error notice and the move confirmation, which opens and closes with the model's flag.
//
// A sheet builds its header, pages and footer in its constructor, in the column's order.

#include <QDialog>
#include <QString>

#include "app/ui/design/candidate_row.h"
#include "app/ui/design/destructive_confirmation_sheet.h"

class QStackedWidget;
class QVBoxLayout;

namespace novra {

class BulkSelectionButton;
class InlineNotice;

class ReviewSheet : public QDialog {
    Q_OBJECT
public:
    QStackedWidget* pages() const { return pages_; }
    CandidateListModel* listModel() const { return list_->listModel(); }
    CandidateListView* listView() const { return list_; }
    BulkSelectionButton* selectAllButton() const { return selectAll_; }
    // The model's error ("History unavailable; …") in the danger colour; hidden when there is none.
    InlineNotice* errorNotice() const { return error_; }
    // The open move confirmation, or null.
    DestructiveConfirmationSheet* confirmation() const { return confirmation_.sheet(); }

protected:
    // `name` is the sheet's identifier prefix: "<name>.sheet", "<name>.list", "<name>.item.<file>",
    // "<name>.selectAll", "<name>.error".
    ReviewSheet(const QString& name, const QString& title, QSize size, bool rightToLeft,
                ConfirmationPresenter::Make makeConfirmation, QWidget* parent);

    // The sheet's column, without margins or spacing: header, pages, footer.
    QVBoxLayout* column() const { return column_; }
    // Adds the stack of pages to the column.
    void addPages();
    // Adds the page of a running scan: a large spinner over `caption` in the secondary colour, centred.
    QWidget* addScanningPage(const QString& caption);
    // Adds the review page: the select-all button at the trailing edge over the list, `margins` from the
    // page's edges, 12 apart. Returns the page's column, for what the sheet puts under the list.
    QVBoxLayout* addReviewPage(int margins);
    QWidget* reviewPage() const { return review_; }
    // Opens or closes the move confirmation with the model's flag.
    void showConfirmation(bool shown) { confirmation_.setShown(shown); }

private:
    QString name_;
    QVBoxLayout* column_;
    QStackedWidget* pages_ = nullptr;
    QWidget* review_ = nullptr;
    BulkSelectionButton* selectAll_ = nullptr;
    CandidateListView* list_;
    InlineNotice* error_;
    ConfirmationPresenter confirmation_;
};

}  // namespace novra
