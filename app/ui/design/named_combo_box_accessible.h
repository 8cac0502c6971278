#pragma once
// A choice box as a screen reader should hear it: its accessible name ("Sort By") as its name and the
// chosen entry ("Size") as its value. Qt's own element for a choice box reads the chosen entry as the
// name on this desktop, so two boxes showing the same entry cannot be told apart and the box's label is
// never heard. A box without an accessible name of its own is read as Qt reads it (the entry as its
// name); an editable box is left to Qt's element, which also exposes its text field.

class QAccessibleInterface;
class QObject;

namespace novra {

// The element for `object` when it is a box this file speaks for, else null (Qt's element is used).
QAccessibleInterface* namedComboBoxAccessible(QObject* object);

}  // namespace novra
