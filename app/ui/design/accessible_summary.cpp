#include "app/ui/design/accessible_summary.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

#include "app/ui/design/backgrounds.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/candidate_list_accessibility.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/named_combo_box_accessible.h"
#include "app/ui/design/scroll_area_accessible.h"

namespace novra {
namespace {

// One static element: the summary's name and value, no children.
class SummaryAccessible : public QAccessibleWidget {
public:
    explicit SummaryAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Without a description of its own the value is also the description: a screen reader that reads
    // no value of a static text still hears the figures.
    QString text(QAccessible::Text t) const override {
        const QString value = static_cast<AccessibleSummary*>(widget())->accessibleValue();
        if (t == QAccessible::Value) return value;
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Description && own.isEmpty()) return value;
        return own;
    }
};

// A bulk selection button: pressable, named by its title, valued by how much it has selected.
class BulkButtonAccessible : public QAccessibleWidget {
public:
    explicit BulkButtonAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const auto* button = static_cast<BulkSelectionButton*>(widget());
        if (t == QAccessible::Name) return button->title();
        if (t == QAccessible::Value) return BulkSelectionButton::accessibleValue(button->state());
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled()) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override {
        if (action == pressAction() && widget()->isEnabled()) {
            static_cast<QAbstractButton*>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* designAccessibleFactory(const QString& className, QObject* object) {
    if (auto* summary = qobject_cast<AccessibleSummary*>(object)) return new SummaryAccessible(summary);
    if (auto* button = qobject_cast<BulkSelectionButton*>(object)) return new BulkButtonAccessible(button);
    if (auto* list = qobject_cast<CandidateListView*>(object)) return candidateListAccessible(list);
    if (QAccessibleInterface* box = namedComboBoxAccessible(object)) return box;
    if (QAccessibleInterface* area = scrollAreaAccessible(className, object)) return area;
    // A window background that is the window itself is read as the window.
    if (auto* background = qobject_cast<WindowBackground*>(object); background && background->isWindow())
        return new QAccessibleWidget(background, QAccessible::Window);
    return nullptr;
}

}  // namespace

void installDesignAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(designAccessibleFactory); });
}

AccessibleSummary::AccessibleSummary(QWidget* parent) : QWidget(parent) { installDesignAccessibility(); }

void AccessibleSummary::setAccessibleValue(const QString& value) {
    if (value == value_) return;
    value_ = value;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

}  // namespace novra
