#pragma once
// How a screen reader reads a scroll area: its viewport, the containers of the scroll bars that show and
// the corner widget, as Qt reads one. A reader asks for the children one at a time; a scroll bar that
// hides between two of its questions makes one child fewer, and a child asked for past the last one is
// no child at all (Qt 6.4's own element read past the end of its list there and brought the
// application down).

class QAccessibleInterface;
class QObject;
class QString;

namespace novra {

// The element of `object` when it is a plain scroll area (`className` "QScrollArea" or
// "QAbstractScrollArea", as a factory is asked along the class chain); null otherwise. Lists, tables
// and text fields keep Qt's own elements.
QAccessibleInterface* scrollAreaAccessible(const QString& className, QObject* object);

}  // namespace novra
