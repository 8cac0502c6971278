/*
 * Gives chosen tab bars their own accessibility element in place of Qt's.
 * `readTabsFocusedOnlyWithTheBar` installs a factory once and marks the bar with a property; when
 * the bar's element is first requested, the factory sees the mark and makes a `TabBarAccessible`.
 * That creates one `TabAccessible` per index on demand, keeps its id and deletes it at its own
 * end. A tab element stores only the bar and an index and reads everything else live, so it
 * describes whichever tab now stands at that index.
 */
#include "app/ui/design/tab_bar_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTabBar>
#include <mutex>

namespace novra {
namespace {

// The dynamic property that marks a bar for the factory; bars without it keep Qt's element.
constexpr const char* kOwnTabs = "novraTabsFocusedOnlyWithTheBar";

// One tab of the bar; no object of its own.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(QTabBar* bar, int index) : bar_(bar), index_(index) {}

    // Qt reaches the press action only through this cast. The explicit `static_cast` matters
    // because with two base classes the action part has a different address from the object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QObject* object() const override { return nullptr; }
    // The guarded pointer turns null when the bar is destroyed. After one of three tabs closes,
    // the element for index 2 is invalid until a third tab exists again.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        switch (t) {
            case QAccessible::Name: {
                const QString name = bar_->accessibleTabName(index_);
                // Removes the shortcut marker, so "&General" is read as "General". An accessible
                // name set on the tab takes precedence and is left unchanged.
                return name.isEmpty() ? QString(bar_->tabText(index_)).remove(QLatin1Char('&')) : name;
            }
            case QAccessible::Description:
                return bar_->tabToolTip(index_);
            default:
                return {};
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // Selection does not depend on the keyboard focus: the current tab stays selected when the
        // focus leaves the bar.
        const bool current = index_ == bar_->currentIndex();
        state.selectable = true;
        state.selected = current;
        state.focusable = true;
        // Only the focused widget reports the focus: the current tab while the bar has it.
        state.focused = current && bar_->hasFocus();
        state.disabled = !bar_->isTabEnabled(index_) || !bar_->isEnabled();
        state.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        // True for tabs scrolled out of the bar's visible area.
        state.offscreen = !bar_->rect().intersects(bar_->tabRect(index_));
        return state;
    }

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect tab = bar_->tabRect(index_);
        // `tabRect` counts from the bar's corner, while accessibility clients expect screen
        // coordinates.
        return QRect(bar_->mapToGlobal(tab.topLeft()), tab.size());
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // Other action names, closed tabs and disabled tabs are ignored. Changing the index emits
        // the bar's usual signal, so connected pages follow.
        if (action == pressAction() && isValid() && bar_->isTabEnabled(index_)) bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int index() const { return index_; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

// The bar: its tabs, made when first asked for and ended with the bar's element.
class TabBarAccessible : public QAccessibleWidget {
public:
    explicit TabBarAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TabBarAccessible() override {
        // The tabs have no QObject whose end would remove them from Qt's registry, so they must be
        // deleted here by id.
        for (QAccessible::Id id : std::as_const(tabs_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }

    // Returns the same element for an index each time. The range check comes before the lookup,
    // because ids of closed tabs stay in the table and serve again if the index returns.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= bar()->count()) return nullptr;
        if (const auto found = tabs_.constFind(index); found != tabs_.cend())
            return QAccessible::accessibleInterface(*found);
        auto* tab = new TabAccessible(bar(), index);
        tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // Works by pointer comparison, since a tab's `parent` asks Qt for the bar's registered
        // element, which is this object.
        if (!child || child->parent() != this) return -1;
        const auto* tab = dynamic_cast<const TabAccessible*>(child);
        return tab && tab->index() < bar()->count() ? tab->index() : -1;
    }

    QAccessibleInterface* focusChild() const override {
        // Without a current tab the index is -1, and `child` answers that with null.
        return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = bar()->mapFromGlobal(QPoint(x, y));
        const int index = bar()->tabAt(at);
        return index >= 0 ? child(index) : nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a QTabBar.
    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }

    // Tab index to registered id; mutable because the const `child` fills it.
    mutable QHash<int, QAccessible::Id> tabs_;
};

// Returning null passes the object on to Qt's other factories and its built-in elements.
QAccessibleInterface* tabBarAccessibleFactory(const QString&, QObject* object) {
    auto* bar = qobject_cast<QTabBar*>(object);
    if (bar && bar->property(kOwnTabs).toBool()) return new TabBarAccessible(bar);
    return nullptr;
}

}  // namespace

void readTabsFocusedOnlyWithTheBar(QTabBar* bar) {
    static std::once_flag once;
    // Factories are global to the process, so one installation serves all bars.
    std::call_once(once, [] { QAccessible::installFactory(tabBarAccessibleFactory); });
    // Qt keeps an element once it is made, so marking a bar that has already been read would not
    // replace it.
    bar->setProperty(kOwnTabs, true);
}

}  // namespace novra
