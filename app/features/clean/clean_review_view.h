#pragma once
// What the Clean screen shows while a scan runs and while its findings are reviewed, top to bottom: the
// recoverable header, the notice about areas that could not be read, the scanning card, then either the
// category cards or the list of paths (one category's or every category's, with a Back button in the
// review), the count of protected items left out, and the selection bar with "Move to Trash".
//
// Every figure is the screen's view model's, read anew whenever the model changes (changes arriving
// together are taken once; during a scan, at most every 50 ms). The view's own state is which
// page of the review is shown.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/clean/model/clean_path_review.h"
#include "app/features/clean/model/clean_review_model.h"
#include "app/features/clean/model/clean_view_model.h"
#include "app/ui/design/spring.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace novra {

class AccessibleSummary;
class BulkSelectionButton;
class ByteHeroMetric;
class CandidateListModel;
class CandidateListView;
class CandidateRow;
class CategoryGrid;
class CleanScanningView;
class CleanViewModel;
class GlassCard;
class GradientButtonStyle;
class HiddenProtectedSummary;
class InlineNotice;
class LocalizationManager;
class ReviewBar;
class TickingLabel;

class CleanReviewView : public QWidget {
    Q_OBJECT
public:
    // `model` and `loc` must outlive the view.
    CleanReviewView(CleanViewModel& model, const LocalizationManager& loc, QWidget* parent = nullptr);
    ~CleanReviewView() override;

    const CleanPathReview& pathReview() const { return pathReview_; }
    void setPathReview(const CleanPathReview& page);
    // What a move request from this page covers: the page's category, or every selected item.
    CleanTrashScope reviewScope() const;
    const CleanReviewFigures& figures() const { return figures_; }

    // The header's detail line and what assistive technologies read for it.
    QString detailText() const;
    QString accessibilityValue() const;

    // Takes the model's current state in at once (normally it is taken when the event loop next runs).
    void refreshNow();

    ByteHeroMetric* header() const { return header_; }
    AccessibleSummary* headerElement() const { return headerElement_; }
    InlineNotice* unreadableNotice() const { return notice_; }
    CleanScanningView* scanningCard() const { return scanning_; }
    QWidget* categorySummary() const { return summary_; }
    QPushButton* backButton() const { return back_; }
    QWidget* pathList() const { return listPanel_; }
    CandidateListView* listView() const { return list_; }
    CandidateListModel* listModel() const { return listModel_; }
    CandidateRow* rowDelegate() const { return delegate_; }
    BulkSelectionButton* selectAllButton() const { return selectAll_; }
    QLabel* listCount() const { return listCount_; }
    // The notice that the scan was stopped early; shown only in the review of such a scan.
    InlineNotice* partialScanNotice() const { return partialScanNotice_; }
    HiddenProtectedSummary* hiddenProtected() const { return hidden_; }
    TickingLabel* selectionSummary() const;
    GradientButtonStyle* moveButton() const;

private:
    void scheduleRefresh();
    void refresh();
    // Shows `page` and gives `control` the keyboard (the list on its first row): during the change, while
    // it and what held the keyboard both show, so the keyboard goes straight from one to the other.
    void openPage(const CleanPathReview& page, QWidget* control);
    void giveFocus(QWidget* control);
    // The button on the summary that opens `page`.
    QPushButton* opener(const CleanPathReview& page) const;
    void refreshList();
    void refreshCategoryCards();
    void orderFocus();
    // Shows or hides a part of the page; `movePart` draws the change of a part whose visibility was
    // `wasShown` along `partsSpring_` (at once when there is none).
    void showPart(QWidget* part, bool shown);
    void movePart(QWidget* part, bool wasShown);
    QWidget* buildHeader();
    QWidget* buildNotice();
    QWidget* buildPartialScanNotice();
    QWidget* buildCategorySummary();
    QWidget* buildPathList();
    QWidget* buildSelectionBar();

    CleanViewModel& model_;
    const LocalizationManager& loc_;
    CleanPathReview pathReview_ = CleanPathReview::summary();
    CleanReviewFigures figures_;
    bool refreshQueued_ = false;
    QElapsedTimer lastRefresh_;  // since the last refresh began
    // What the last refresh showed, and the spring the parts move along in this one.
    std::optional<CleanViewModel::Phase> shownPhase_;
    std::optional<std::size_t> shownUnprotected_;
    std::optional<Spring> partsSpring_;
    // The control the change of page being shown is for (see openPage).
    QPointer<QWidget> takesFocus_;

    // What the list was built from: more findings of the same scan are added, a new scan, other findings or
    // another page rebuild it.
    struct ListKey {
        std::size_t count = 0;
        std::optional<Uuid> first, last;
        std::size_t rules = 0;
        CleanPathReview page = CleanPathReview::summary();
        bool operator==(const ListKey&) const = default;
    };
    std::optional<ListKey> listKey_;
    // The model's selection revision the list's states were last read at.
    std::optional<std::uint64_t> listSelection_;
    std::vector<std::string> cardCategories_;

    QVBoxLayout* stack_;
    AccessibleSummary* headerElement_;
    ByteHeroMetric* header_;
    InlineNotice* notice_;
    InlineNotice* partialScanNotice_ = nullptr;
    CleanScanningView* scanning_;
    QWidget* summary_;
    CategoryGrid* grid_;
    QPushButton* reviewAll_;
    QPushButton* back_;
    QWidget* listPanel_;
    CandidateListView* list_;
    CandidateListModel* listModel_;
    CandidateRow* delegate_;
    BulkSelectionButton* selectAll_;
    QLabel* listCount_;
    HiddenProtectedSummary* hidden_;
    ReviewBar* bar_;
};

}  // namespace novra
