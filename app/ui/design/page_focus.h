#pragma once
// Where the keyboard focus goes when a screen changes what it shows: a page that replaces the one
// holding the focus (a scan starts, a scan ends, a run finishes) hands it to its main control, so the
// person goes on where the work is and not in the sidebar; focus held elsewhere (the sidebar, another
// window) stays where it is.
//
//   const bool handOver = holdsFocus(oldPage);
//   … show newPage, hide oldPage …
//   if (handOver) focusMainControl(newPage);

class QWidget;

namespace novra {

// Names `control` the main control of `page` (the button that starts a scan, the list of a review…).
void setMainControl(QWidget* page, QWidget* control);
// The main control of `page` when it was named and can take the focus now; otherwise the first control
// of the page, in Tab order, that can; null when none can.
QWidget* mainControl(QWidget* page);
// True when the focus of `area`'s window (also while a sheet over it is open) is inside `area`.
bool holdsFocus(const QWidget* area);
// Gives the focus to `page`'s main control; false when the page has none.
bool focusMainControl(QWidget* page);

}  // namespace novra
