/*
 * Connects Qt's accessibility interfaces to a CandidateListView, with one element for the list and
 * one for a row. A row element stores just a guarded view pointer and a row number, and reads
 * text, state and position from the view and its model at the moment it is asked, so its answers
 * follow whatever the model holds at that row now. Both elements first check that the view still
 * answers for its rows, because a client may keep an element after the rows are gone. Actions
 * leave through the list model's `toggle` for items and the delegate's signal for headers; no mark
 * is changed here.
 */
#include "app/ui/design/candidate_list_accessibility.h"

#include <QAccessibleActionInterface>
#include <QPointer>
#include <QScrollBar>

#include "app/core/language/byte_count_format.h"
#include "app/ui/design/candidate_row.h"

namespace novra {
namespace {

// A model that gives no kind is read as kind 0, since `toInt()` of an invalid variant is 0.
bool isHeaderRow(const QModelIndex& index) {
    return static_cast<CandidateListRowKind>(index.data(CandidateListRole::kind).toInt()) ==
           CandidateListRowKind::groupHeader;
}

// The folder a path lies in ("/home/ada/code/app" for "/home/ada/code/app/target").
QString folderOf(const QString& path) {
    // For "/home/ada/code/app/target" the last slash is at 18, so the first 18 characters remain.
    // A slash at 0 or none at all gives an empty text, which the caller leaves out of the name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}

// One row of the list.
class CandidateItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CandidateItemAccessible(CandidateListView* view, int row) : view_(view), row_(row) {}

    // A row answers only while its view lives, reads its own model and still has that row.
    bool isValid() const override {
        // The order matters: the model is asked for its row count only after the view is known to
        // exist and to answer. The upper bound ends an element whose row number outlived a list
        // that became shorter.
        return view_ && view_->answersForRows() && row_ >= 0 && row_ < view_->model()->rowCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return isValid() ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const QModelIndex index = this->index();
        switch (t) {
            case QAccessible::Name: {
                // A screen whose model reads its rows in words of its own is read as it says.
                const QString spoken = index.data(Qt::AccessibleTextRole).toString();
                // Two different texts mean the model words its rows itself, so that wording is
                // returned alone, without size or folder. CandidateListModel gives the same text
                // for both roles and goes on to the parts below.
                if (spoken != index.data(Qt::DisplayRole).toString()) return spoken;
                QStringList parts{spoken};
                if (isHeaderRow(index)) {
                    const QVariant bytes = index.data(CandidateListRole::groupBytes);
                    if (bytes.isValid()) parts << QString::fromStdString(formatByteCount(bytes.toLongLong()));
                    return parts.join(QStringLiteral(", "));
                }
                parts << CandidateRow::sizeText(index);
                // The model's own folder wins, as it may be shortened ("~/code" for
                // "/home/ada/code"). Without one the folder is cut from the path, except in the
                // checklist style.
                if (const QVariant shown = index.data(CandidateListRole::folder); shown.isValid()) {
                    parts << shown.toString();
                } else if (view_->rowDelegate()->style() != CandidateRow::Style::checklist) {
                    const QString folder = folderOf(index.data(CandidateListRole::path).toString());
                    if (!folder.isEmpty()) parts << folder;
                }
                return parts.join(QStringLiteral(", "));
            }
            case QAccessible::Description:
                return index.data(Qt::AccessibleDescriptionRole).toString();
            default:
                return {};
        }
    }

    QRect rect() const override {
        if (!isValid()) return {};
        // `visualRect` is relative to the viewport while accessibility clients expect screen
        // coordinates, so the corner is mapped and the size kept.
        const QRect area = view_->visualRect(index());
        return QRect(view_->viewport()->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex index = this->index();
        const Qt::ItemFlags flags = index.flags();
        state.focusable = true;
        state.disabled = !(flags & Qt::ItemIsEnabled);
        // `focused` needs the keyboard focus on the view as well; `active` marks the current row
        // even while the focus is elsewhere.
        state.focused = view_->hasFocus() && view_->currentIndex() == index;
        state.active = view_->currentIndex() == index;
        if (flags & Qt::ItemIsUserCheckable) {
            state.checkable = true;
            state.checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        state.selectable = (flags & Qt::ItemIsSelectable) != 0;
        // A marked item counts as selected even when the view's selection model does not hold it.
        state.selected = state.checked || view_->selectionModel()->isSelected(index);
        const QRect area = view_->visualRect(index);
        state.invisible = !view_->isVisible();
        state.offscreen = !view_->viewport()->rect().intersects(area);
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast moves the pointer to the second base class. Returning `this` unconverted would
        // hand Qt the wrong address for the action interface.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid()) return {};
        QStringList names;
        if (canMark()) names << toggleAction() << pressAction();
        names << setFocusAction();
        return names;
    }

    void doAction(const QString& action) override {
        if (!isValid()) return;
        if (action == setFocusAction()) {
            view_->setCurrentIndex(index());
            view_->setFocus(Qt::OtherFocusReason);
            return;
        }
        // `canMark` is asked again because the row may have become unmarkable since the action
        // names were handed out.
        if ((action != toggleAction() && action != pressAction()) || !canMark()) return;
        if (isHeaderRow(index())) {
            emit view_->rowDelegate()->groupToggleRequested(index());
        } else {
            view_->listModel()->toggle(row_);
        }
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == toggleAction() && isValid()) return {QStringLiteral("Space")};
        return {};
    }

private:
    // Requires `isValid()`: the view and its model are used without a further check.
    QModelIndex index() const { return view_->model()->index(row_, 0); }

    // An item that may be toggled now, or the header of a group whose button the review draws.
    bool canMark() const {
        if (isHeaderRow(index())) return view_->rowDelegate()->style() == CandidateRow::Style::review;
        return view_->listModel()->isCheckable(row_);
    }

    // Becomes null by itself when the view is destroyed, which lets `isValid()` answer for an
    // element that outlives it.
    QPointer<CandidateListView> view_;
    int row_;
};

// The list: its rows are its children (the scroll bars are driven by the rows' focus).
class CandidateListAccessible : public QAccessibleWidget {
public:
    explicit CandidateListAccessible(CandidateListView* view) : QAccessibleWidget(view, QAccessible::List) {}

    // The view while it can answer for its rows; null once it is gone or going.
    CandidateListView* view() const {
        // The cast also gives null once the view's own destructor has run and just its base part
        // is left.
        auto* list = qobject_cast<CandidateListView*>(widget());
        return list && list->answersForRows() ? list : nullptr;
    }

    int childCount() const override { return view() ? view()->model()->rowCount() : 0; }
    // Child numbers are row numbers, headers included, so this, `childCount` and `indexOfChild`
    // have to agree.
    QAccessibleInterface* child(int index) const override {
        return view() ? view()->itemElement(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return view() ? view()->rowOfItemElement(child) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!view()) return nullptr;
        // `indexAt` expects viewport coordinates; a point below the last row gives an invalid
        // index and so no child.
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (!view()) return nullptr;
        const QModelIndex current = view()->currentIndex();
        if (view()->hasFocus() && current.isValid()) return child(current.row());
        return nullptr;
    }
};

}  // namespace

QAccessibleInterface* candidateListAccessible(CandidateListView* view) {
    return new CandidateListAccessible(view);
}

QAccessibleInterface* makeCandidateItemAccessible(CandidateListView* view, int row) {
    return new CandidateItemAccessible(view, row);
}

}  // namespace novra
