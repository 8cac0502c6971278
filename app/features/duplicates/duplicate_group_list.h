#pragma once
// The duplicates review's middle row: the content filter, "Select all" for the visible groups, and the
// groups as one painted list. A group row says whether the group takes part and which strategy picks its
// keeper (a click on the strategy opens the four choices); its file rows mark the keeper, the copies bound
// for the Trash and those that stay. A click on a file keeps that copy.

#include <QAccessible>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <unordered_map>

#include "app/features/duplicates/duplicate_group_list_model.h"

class QButtonGroup;
class QLabel;
class QMenu;

namespace novra {

class BulkSelectionButton;
class ItemRevealer;
class GlassCard;

class DuplicateGroupDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kGroupRowHeight = 46;
    static constexpr int kSizeWidth = 90;

    explicit DuplicateGroupDelegate(DuplicateGroupListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The magnifier's tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the parts of a row are drawn, mirrored in a right-to-left layout.
    static QRect checkRect(const QStyleOptionViewItem& option);
    // The height of every row, and the part of a heading's row its content takes.
    static int rowHeight();
    static QRect headingArea(const QRect& row);
    QRect strategyRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    static QRect revealRect(const QStyleOptionViewItem& option);

signals:
    void strategyMenuRequested(const QModelIndex& group, const QPoint& globalPosition);
    void revealRequested(const QString& path);

private:
    void paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintFile(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    DuplicateGroupListModel& model_;
};

// The list of groups. From the keyboard: on a group row Space takes the group in or out and Return,
// Alt+Down or F4 open its "Keep" choices; on a file row Return and Space keep that copy. Ctrl+A is the
// "Select all" of the filter row. For assistive technology every row is one element, made when it is
// first asked for and kept until the rows change.
class DuplicateListView : public QListView {
    Q_OBJECT

public:
    DuplicateListView(DuplicateGroupListModel& model, std::function<void(const QString&)> reveal);
    ~DuplicateListView() override;

    DuplicateGroupListModel& rows() const { return model_; }
    // What a row's keys and accessibility actions do.
    void toggleGroup(const QModelIndex& heading);
    void keepCopy(const QModelIndex& file);
    void revealCopy(const QModelIndex& file);
    void openStrategyMenu(const QModelIndex& heading);

    // The element of row `row`, made on the first request and kept.
    QAccessibleInterface* rowElement(int row);
    std::size_t rowElementCount() const { return rowElements_.size(); }
    // Whether its rows may be read: false once the view is being destroyed (also while
    // a base class's destructor runs: it is no longer this class then).
    bool answersForRows() const {
        return qobject_cast<const DuplicateListView*>(static_cast<const QObject*>(this)) && !closing_;
    }

signals:
    void strategyMenuRequested(const QModelIndex& group, const QPoint& globalPosition);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void forgetRowElements();

    DuplicateGroupListModel& model_;
    std::function<void(const QString&)> reveal_;
    std::unordered_map<int, QAccessible::Id> rowElements_;
    bool closing_ = false;  // no element is made any more once the view is being destroyed
};

class DuplicateGroupList : public QWidget {
    Q_OBJECT

public:
    DuplicateGroupList(DuplicatesViewModel& model, ItemRevealer& revealer, QWidget* parent = nullptr);

    DuplicateListView* listView() const { return tree_; }
    DuplicateGroupListModel* listModel() const { return listModel_; }
    DuplicateGroupDelegate* delegate() const { return delegate_; }
    BulkSelectionButton* selectAllButton() const { return selectAll_; }
    // The strategy choices of a group (its objectName "duplicates.groupStrategy.<hexHash>"); not shown.
    QMenu* strategyMenu(const QModelIndex& group);
    void refresh();

private:
    DuplicatesViewModel& model_;
    ItemRevealer& revealer_;
    DuplicateGroupListModel* listModel_;
    DuplicateGroupDelegate* delegate_;
    DuplicateListView* tree_;
    GlassCard* listCard_;
    QWidget* emptyPanel_;
    QButtonGroup* filters_;
    BulkSelectionButton* selectAll_;
};

}  // namespace novra
