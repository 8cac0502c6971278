#pragma once
// For tests of lists whose rows are accessible elements made on demand: an assistive client inside the
// test process. While one lives, accessibility is on and every accessibility event is answered as a
// screen reader would: the element it names is read, with each of its children (name, state, parent)
// and the parts of each row, also while a widget is being torn down; and, first, every element it read
// before is looked up again by its id and read once more (a screen reader keeps the elements it met and
// asks about them after the page changed), as the bus bridge does: only while the element says it is
// valid. The ids of the child elements without an object of their own (the rows) that it read are
// kept, so a test can check none of them outlives its list.

#include <QAccessible>
#include <set>

namespace novra::test {

class AccessibilityReader {
public:
    AccessibilityReader() {
        previous_ = QAccessible::installUpdateHandler(&AccessibilityReader::read);
        wasActive_ = QAccessible::isActive();
        QAccessible::setActive(true);
        rows().clear();
        met().clear();
    }
    ~AccessibilityReader() {
        QAccessible::installUpdateHandler(previous_);
        QAccessible::setActive(wasActive_);
    }
    AccessibilityReader(const AccessibilityReader&) = delete;
    AccessibilityReader& operator=(const AccessibilityReader&) = delete;

    // Reads `element` and its children now, as an event about it would.
    static void readAll(QAccessibleInterface* element) {
        if (!element || !element->isValid()) return;
        const int count = element->childCount();
        for (int index = 0; index < count; ++index) {
            QAccessibleInterface* child = element->child(index);
            if (!child) continue;
            met().insert(QAccessible::uniqueId(child));
            (void)child->text(QAccessible::Name);
            (void)child->state();
            (void)child->parent();
            (void)element->indexOfChild(child);
            if (!child->object()) {
                rows().insert(QAccessible::uniqueId(child));
                readAll(child);  // a row's own parts (a button drawn on it)
            }
        }
    }

    // The ids of every row element read since the reader was made.
    static std::set<QAccessible::Id>& rows() {
        static std::set<QAccessible::Id> seen;
        return seen;
    }

    // The ids of rows read that the cache still holds as elements without an object (an id the cache
    // gave out again to a widget's element does not count).
    static std::set<QAccessible::Id> rowsStillKnown() {
        std::set<QAccessible::Id> known;
        for (QAccessible::Id id : rows()) {
            QAccessibleInterface* element = QAccessible::accessibleInterface(id);
            if (element && !element->object()) known.insert(id);
        }
        return known;
    }

private:
    // The ids of every element read since the reader was made.
    static std::set<QAccessible::Id>& met() {
        static std::set<QAccessible::Id> seen;
        return seen;
    }

    // Reads again, by id, what was met before: its name, state, parent and first child.
    static void readMet() {
        const std::set<QAccessible::Id> ids = met();
        for (QAccessible::Id id : ids) {
            QAccessibleInterface* element = QAccessible::accessibleInterface(id);
            if (!element || !element->isValid()) continue;
            (void)element->text(QAccessible::Name);
            (void)element->state();
            (void)element->parent();
            if (element->childCount() > 0) (void)element->child(0);
        }
    }

    static void read(QAccessibleEvent* event) {
        readMet();
        QAccessibleInterface* element = event->accessibleInterface();
        if (!element) return;
        met().insert(QAccessible::uniqueId(element));
        (void)element->text(QAccessible::Name);
        (void)element->state();
        readAll(element);
        if (QAccessibleInterface* parent = element->parent()) readAll(parent);
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    bool wasActive_ = false;
};

}  // namespace novra::test
