#pragma once
// A tab bar read by a screen reader as one list of tabs whose current tab says it is focused only while
// the bar itself has the keyboard focus. (The toolkit's own element calls the current tab focused at all
// times, so once the keyboard moves on into the page a screen reader meets two focused controls.) Each
// tab is named by its text, selected while current, and pressed by its "Press" action.

class QTabBar;

namespace novra {

// Gives `bar` that element; call before anything reads it.
void readTabsFocusedOnlyWithTheBar(QTabBar* bar);

}  // namespace novra
