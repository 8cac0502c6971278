/*
 * Answers accessibility questions about plain scroll areas from a list of child widgets that is
 * rebuilt for every question. Count, lookup by index, reverse lookup and hit test all go through
 * that one list, so they agree as long as no part shows or hides in between. The factory function
 * at the end decides which objects get such an element.
 */
#include "app/ui/design/scroll_area_accessible.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QString>

namespace novra {
namespace {

class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface* child(int index) const override {
        // Taken once, so that the bounds check and the access see the same list.
        const QWidgetList shown = children();
        if (index < 0 || index >= shown.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // The widget check is what makes the static_cast below valid; a widget that is not in the
        // list gives -1 from indexOf.
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return int(children().indexOf(static_cast<QWidget*>(child->object())));
    }

    // The point is in screen coordinates, so each part's rectangle is mapped to the screen before
    // the test.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QWidget* part : children())
            if (part->isVisible() && QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(part);
        return nullptr;
    }

private:
    // Read anew at each question: what shows now.
    QWidgetList children() const {
        QWidgetList parts;
        auto* area = qobject_cast<QAbstractScrollArea*>(object());
        if (!area) return parts;
        // The order of the appends fixes the indices: the viewport is 0, and with only the
        // vertical bar showing its container is 1; with both bars it moves to 2.
        if (QWidget* viewport = area->viewport()) parts.append(viewport);
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget()) parts.append(bar->parentWidget());
        if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible()) parts.append(corner);
        return parts;
    }
};

}  // namespace

QAccessibleInterface* scrollAreaAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

}  // namespace novra
