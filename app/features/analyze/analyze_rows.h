#pragma once
// The analyzer's two lists as one painted list: the folder rows (a child of the current folder with its
// size bar, size, chevron and trash button) or the large-file rows (name over full path). A model of
// plain rows, a delegate that paints them, and a list view that turns clicks on a row's trash button,
// double clicks and its context menu into the screen's actions. One widget for the whole list, so a
// folder of a hundred thousand children opens without a stall: the model reads the screen model's own
// list instead of a copy, and the delegate works a row's texts out only when it paints the row.

#include <QAbstractListModel>
#include <QAccessible>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/core/model/uuid.h"
#include "app/features/analyze/model/analyze_view_model.h"

namespace novra {

// A row shows one child as the screen's model holds it (a large file as such a child).
using AnalyzeRow = AnalyzeEntry;

class AnalyzeRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // RowRole: the row itself (a pointer to it); KeyRole: its path, which names the same item across a
    // reset of the rows.
    enum Role { RowRole = Qt::UserRole + 1, KeyRole };

    // `largeFiles`: rows of the large-file list (name over path, no identifier, no chevron).
    explicit AnalyzeRowsModel(bool largeFiles, QObject* parent = nullptr);

    // Shows `rows`; rows added at the end of the same list are inserted, anything else resets.
    void setRows(std::vector<AnalyzeRow> rows);
    // Shows the caller's `rows` without copying them (one reset), sharing them so that the rows shown stay
    // readable until the next reset says they changed. The caller may add rows at their end (and tells
    // this model with rowsGrew before the event loop runs again); any other change is a new list.
    void showRows(std::shared_ptr<const std::vector<AnalyzeRow>> rows);
    // The rows given to showRows grew at their end: the new ones are inserted.
    void rowsGrew();
    // The size a full size bar stands for (at least 1); a row's bar shows its share of it.
    void setFullBarBytes(double bytes);
    double fraction(const AnalyzeRow& row) const;
    void setExecuting(bool executing);
    const std::vector<AnalyzeRow>& rows() const { return *source_; }
    bool isLargeFiles() const { return largeFiles_; }
    bool isExecuting() const { return executing_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // A protected row cannot be selected.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // "name, folder, 2 MB" / "name, file, no access"; for a large file "name, 2 MB"; a protected row
    // ends with "Protected item: <reason>".
    QString accessibleLabel(const AnalyzeRow& row) const;
    // Why a protected row is protected, in the interface language; empty for a row that may be moved.
    static QString protectionText(const AnalyzeRow& row);
    // What the row's trash button says: "Move <name> to Trash".
    static QString trashButtonLabel(const AnalyzeRow& row);
    // A readable folder of the folder list: the row opens.
    bool opens(const AnalyzeRow& row) const;

private:
    bool largeFiles_;
    bool executing_ = false;
    double fullBarBytes_ = 1;
    std::vector<AnalyzeRow> own_;
    std::shared_ptr<const std::vector<AnalyzeRow>> shared_;
    // The rows shown: the caller's (`shared_`), or `own_`; `count_` of them as the view knows them.
    const std::vector<AnalyzeRow>* source_ = &own_;
    int count_ = 0;
};

class AnalyzeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the trash button of a row drawn in `rowRect` sits.
    static QRect trashButtonRect(const QRect& rowRect, const QWidget* widget);
};

class AnalyzeRowAccessible;

class AnalyzeRowsView : public QListView {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const AnalyzeRow&)> open;
        std::function<void(const AnalyzeRow&)> reveal;
        std::function<void(const AnalyzeRow&)> trash;
        std::function<void(std::unordered_set<Uuid>)> selectionChanged;
    };

    AnalyzeRowsView(AnalyzeRowsModel* model, Actions actions, QWidget* parent = nullptr);
    ~AnalyzeRowsView() override;

    // Selects exactly these rows without reporting the change back.
    void showSelection(const std::unordered_set<Uuid>& ids);
    // The row under a point of the viewport, when there is one.
    std::optional<AnalyzeRow> rowAt(const QPoint& point) const;
    // The context menu's actions for a row, in order ("Open" only for a readable folder).
    QList<QAction*> contextActions(const AnalyzeRow& row, QObject* parent);
    AnalyzeRowsModel* rowsModel() const { return rowsModel_; }

    // The keyboard is on the current row's trash button rather than on the row (Right, or Left in a
    // right-to-left layout, moves it there; the other arrow back).
    bool trashFocused() const { return trashFocused_; }
    void setTrashFocused(bool focused);
    // Opens the row (a readable folder of the folder list); asks to move it to the Trash (never a
    // protected row, which has no trash button).
    void openRow(int row);
    void trashRow(int row);
    // Adds the row to the selection or takes it out.
    void toggleRow(int row);
    // The accessible element of a row and of its trash button: made when first asked for, kept until the
    // rows are replaced.
    QAccessibleInterface* rowElement(int row) const;
    QAccessibleInterface* trashElement(int row) const;
    int rowOfElement(const QAccessibleInterface* element) const;
    // Whether its rows may be read: false once the view is being destroyed (also while
    // a base class's destructor runs: it is no longer this class then).
    bool answersForRows() const {
        return qobject_cast<const AnalyzeRowsView*>(static_cast<const QObject*>(this)) && !closing_;
    }

protected:
    // The keyboard moves the focus only: what is marked changes by Space, a click or Select All.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void forgetElements();
    // Makes the first row current, without marking it, while no row is: new rows (a folder opened, the
    // rows a move left) have one for the keyboard to start on.
    void keepACurrentRow();

    AnalyzeRowsModel* rowsModel_;
    Actions actions_;
    bool applyingSelection_ = false;
    bool trashFocused_ = false;
    // Accessible elements by row: the row's, and its trash button's.
    mutable std::unordered_map<int, QAccessible::Id> rowElements_;
    mutable std::unordered_map<int, QAccessible::Id> trashElements_;
    bool closing_ = false;  // no element is made any more once the view is being destroyed
};

}  // namespace novra
