#pragma once
// The painted rows of the review's path list. A candidate row: its checkbox, the file name over the
// full path (elided in the middle) and, for a protected item, the lock line with the protection reason
// in amber; then the risk badge (not for low risk) and the size ("—" when unknown). A protected row is
// dimmed and its checkbox does not change. A group header row: the category title in capitals, the
// group's size and its select-category button.
//
// The delegate draws only what the model answers for the roles below; a click on a checkbox (or Space
// on the current row) writes the new check state back to the model, a click on a group's button (or
// Space on its header) emits `groupToggleRequested`.

#include <QStyledItemDelegate>

namespace novra {

// The item-data roles of the path list's rows, besides Qt::DisplayRole (the file name, or the group
// title), Qt::CheckStateRole (a candidate is selected) and the accessible text and description roles.
namespace CleanListRole {
enum : int {
    kind = Qt::UserRole + 1,  // int: a `CleanListRowKind`
    path,                     // QString: the candidate's full path
    sizeInBytes,              // qlonglong, or no value when the size is unknown
    risk,                     // int: the `RiskLevel`
    protectionReason,         // QString, or no value when the candidate is not protected
    groupBytes,               // header: qlonglong, the known sizes of the group's items
    bulkState,                // header: int, the `BulkSelectionState` of the group's items
};
}  // namespace CleanListRole

enum class CleanListRowKind { candidate = 0, groupHeader = 1 };

class CandidateRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CandidateRow(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Two lines of text and their padding; three for a protected candidate.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a row's checkbox, risk badge and group button are drawn in `option.rect`; empty when the
    // row has none.
    QRect checkboxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QRect riskPillRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QRect groupButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The size column's text: the byte count, or "—" when it is unknown.
    static QString sizeText(const QModelIndex& index);

signals:
    void groupToggleRequested(const QModelIndex& header);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintCandidate(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool toggle(QAbstractItemModel* model, const QModelIndex& index);
};

}  // namespace novra
