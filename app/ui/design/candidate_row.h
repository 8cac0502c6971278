#pragma once
// The painted rows of a CandidateListModel, in one of three styles.
//
// Review (the Clean screen's path list): a candidate row shows its checkbox, the file name over the
// full path (elided in the middle) and, for a protected item, the lock line with the protection reason
// in amber; then the risk badge (not for low risk) and the size ("—" when unknown). A protected row is
// dimmed. A group header row: the category title in capitals, the group's size and its select-category
// button. A click anywhere on a candidate row (or Space on the current row) toggles it, a click on a group's
// button (or Space on its header) emits `groupToggleRequested`.
//
// Checklist (the maintenance sheets): a candidate row shows the review's checkbox, the file name
// (elided in the middle) over its folder (when the model answers one, elided in the middle) and the
// reason on up to two lines, and the size at the trailing edge; a
// heading row the section's title in capitals and its size. A click anywhere on a row (or Space) toggles it;
// a row that cannot be toggled is drawn dimmed.
//
// Listing (the uninstall preview, a read-only list): a candidate row shows the file name (elided in the
// middle) over the reason and the full path on one line each, and the size at the trailing top; no
// checkbox, no heading, nothing to toggle. All rows have one height.
//
// Toggling writes the new check state to the model, which reports it; the delegate draws only what the
// model answers for the roles of CandidateListRole.

#include <QAccessibleInterface>
#include <QFontMetrics>
#include <QListView>
#include <QStyledItemDelegate>
#include <unordered_map>

#include "app/ui/design/candidate_list_model.h"

namespace novra {

class GlassCard;

class CandidateRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Style { review, checklist, listing };

    explicit CandidateRow(QObject* parent = nullptr, Style style = Style::review);

    Style style() const { return style_; }
    // The review style's size column is at least `width` wide (a screen's fixed size column); 0: as wide
    // as its text or a typical size.
    void setMinimumSizeColumnWidth(int width) { minimumSizeWidth_ = width; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Review: two lines of text and their padding, three for a protected candidate. Checklist: the name
    // and the lines of the reason; a heading its line and the gap above it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a review row's checkbox, risk badge and group button are drawn in `option.rect`; empty when
    // the row has none.
    QRect checkboxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QRect riskPillRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QRect groupButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The size column's text: the byte count, or "—" when it is unknown.
    static QString sizeText(const QModelIndex& index);
    // A row's name and path lines as drawn, elided to `width` in `metrics`: a name between the isolation
    // marks, a path left to right, each with its own direction controls shown rather than obeyed, so a
    // name from outside is drawn in the order its characters are stored.
    static QString nameLine(const QModelIndex& index, const QFontMetrics& metrics, int width,
                            Qt::TextElideMode mode);
    static QString pathLine(const QModelIndex& index, const QFontMetrics& metrics, int width);
    // Any path drawn as the path line is.
    static QString pathText(const QString& path, const QFontMetrics& metrics, int width);

signals:
    void groupToggleRequested(const QModelIndex& header);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintCandidate(QPainter& painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const;
    void paintHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintChecklistRow(QPainter& painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const;
    void paintListingRow(QPainter& painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const;
    bool toggle(QAbstractItemModel* model, const QModelIndex& index);

    Style style_;
    int minimumSizeWidth_ = 0;
};

// A list view of a CandidateListModel drawn by a CandidateRow of `style`, on the glass list background
// (`card()`, which takes the view's place in a layout). Review rows all have one height (the list holds
// no protected items), so a hundred thousand of them lay out at once; checklist rows can be made
// current with the keyboard. Select All (Ctrl+A) marks every item that can be marked
// (`CandidateListModel::markAll`). A screen reader reads it as a list of one element per row
// (candidate_list_accessibility.h). Its rows come and go at once unless it is made with
// `RowMoves::arriveAndLeave`: then they are drawn arriving and leaving along the list spring, and across a
// rebuild (a reset) only the rows whose `CandidateListRole::key` is new or gone move.
class CandidateListView : public QListView {
    Q_OBJECT
public:
    // Whether the rows the model inserts and removes are drawn arriving and leaving (row_motion.h).
    enum class RowMoves { none, arriveAndLeave };

    CandidateListView(CandidateListModel* model, CandidateRow::Style style, QWidget* parent = nullptr,
                      RowMoves moves = RowMoves::none);
    ~CandidateListView() override;

    CandidateListModel* listModel() const { return model_; }
    CandidateRow* rowDelegate() const { return delegate_; }
    GlassCard* card() const { return card_; }

    // The accessible element of `row`, made when first asked for and kept until the rows change; null
    // for no such row and once the view is being destroyed. `cachedItemElement` answers only one already
    // made.
    QAccessibleInterface* itemElement(int row) const;
    QAccessibleInterface* cachedItemElement(int row) const;
    // The row whose element `element` is; -1 for none (looked up among the elements made, not the rows).
    int rowOfItemElement(const QAccessibleInterface* element) const;
    // Whether its rows may be read: false once the view is being destroyed or its model is gone.
    bool answersForRows() const;

    // With rows of one height, the row under `point` is found from the scroll offset, without laying
    // every row out again first (asked for at each of the many insertions of a turn, that would lay a
    // long list out again and again).
    QModelIndex indexAt(const QPoint& point) const override;
    // A row's height as its delegate gives it, without laying the rows out first (as above).
    int sizeHintForRow(int row) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void forgetItemElements();

    CandidateListModel* model_;
    CandidateRow* delegate_;
    GlassCard* card_;
    // row -> the element made for it and its QAccessible::Id (the id alone could name another element
    // once the cache has given it out again).
    mutable std::unordered_map<int, std::pair<unsigned, QAccessibleInterface*>> itemElements_;
    bool closing_ = false;  // no element is made any more once the view is being destroyed
};

}  // namespace novra
