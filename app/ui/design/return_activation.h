#pragma once
// Return and Enter click a focused design-system button, as Space does. Qt gives those keys to a
// button only inside a dialog (its default-button rules); elsewhere they would do nothing. Inside a
// dialog a push button keeps the dialog's rules (a confirmation sheet presses its focused button itself).

class QAbstractButton;

namespace novra {

// Makes Return and Enter click `button` while it has the focus, is enabled and shows.
void activateOnReturn(QAbstractButton* button);

}  // namespace novra
