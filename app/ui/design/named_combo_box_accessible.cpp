#include "app/ui/design/named_combo_box_accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

namespace novra {
namespace {

class NamedComboBoxAccessible : public QAccessibleWidget {
public:
    explicit NamedComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // Null once the box is gone: a reader may still hold the element for a moment.
    QComboBox* box() const { return qobject_cast<QComboBox*>(object()); }

    // The popup's list is the one child, as in Qt's element, so a reader can walk into the entries.
    int childCount() const override { return box() && box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index != 0 || childCount() == 0) return nullptr;
        return QAccessible::queryAccessibleInterface(box()->view());
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && childCount() == 1 && child->object() == box()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        QComboBox* shown = box();
        if (!shown) return {};
        const QString own = QAccessibleWidget::text(t);
        switch (t) {
            case QAccessible::Name:
                // Without a name of its own, the chosen entry, as Qt reads every box.
                return own.isEmpty() ? shown->currentText() : own;
            case QAccessible::Value:
                return shown->currentText();
            default:
                return own;
        }
    }

    QStringList actionNames() const override {
        QStringList names{showMenuAction(), pressAction()};
        for (const QString& name : QAccessibleWidget::actionNames())
            if (!names.contains(name)) names.append(name);
        return names;
    }

    QString localizedActionDescription(const QString& action) const override {
        if (action == showMenuAction() || action == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return QAccessibleWidget::localizedActionDescription(action);
    }

    // Opens the list, or closes it when it shows.
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            QComboBox* shown = box();
            if (!shown || !shown->isEnabled()) return;
            if (shown->view() && shown->view()->isVisible())
                shown->hidePopup();
            else
                shown->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

}  // namespace

QAccessibleInterface* namedComboBoxAccessible(QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    // Every box that is not editable, also one whose name is set only after its element was made (an
    // entry added first, while a reader listens, makes it): without a name it reads as Qt reads it.
    if (!box || box->isEditable()) return nullptr;
    return new NamedComboBoxAccessible(box);
}

}  // namespace novra
