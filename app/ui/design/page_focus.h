#pragma once
// Where the keyboard focus goes when a screen changes what it shows: a page that replaces the one
// holding the focus (a scan starts, a scan ends, a run finishes) hands it to its main control, so the
// person goes on where the work is and not in the sidebar; focus held elsewhere (the sidebar, another
// window) stays where it is.
//
//   const bool handOver = holdsFocus(oldPage);
//   … show newPage, hide oldPage …
//   if (handOver) focusMainControl(newPage);

#include <QPointer>
#include <QWidget>
#include <vector>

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

// Makes `area` (a section's screen) keep the keyboard: when the control that holds the focus inside it
// hides, turns disabled or goes (its page changes, a run starts, its row is rebuilt), the focus goes to
// the nearest control still shown around it and not to the next widget of the window (the sidebar).
// While nothing there can take it yet (a run disables the page), it goes to the first control that can,
// as long as the person has not moved it meanwhile.
void keepFocusWithin(QWidget* area);

// The ancestors of `control`, nearest first, up to its focus area (or up to its window, not included).
using FocusTrail = std::vector<QPointer<QWidget>>;
FocusTrail focusTrail(const QWidget* control);
// Gives the focus to the control nearest `trail`'s start: the named main control of the nearest shown
// ancestor that has one (of a stack of pages, its current page's), else the first control of the nearest
// shown ancestor that has any. When none can take it now, it does so once one can, while the focus of
// the trail's window stays on `current` (what held it when this was asked).
void returnFocusAlong(FocusTrail trail, QWidget* current);

}  // namespace novra
