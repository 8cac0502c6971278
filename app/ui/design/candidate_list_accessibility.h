#pragma once
// What a screen reader gets from a CandidateListView: the list, and one element per row, made when it
// is first asked for and kept until the rows change (a list of tens of thousands of rows never makes
// them all).
//
// A row's name is what a person reads on it: the file name and its size, and, where the row shows it,
// the folder (two rows named "target" differ there); a group header its title and size. Its description
// is the model's (the identifier when identifiers are exposed); its states say whether it is marked
// (checked), current (focused) and whether it can be marked at all. Its actions mark the row as a click
// or Space would: "Toggle" and "Press" check or uncheck an item, or ask its group's button on a header;
// "SetFocus" makes it the current row.

#include <QAccessibleWidget>

namespace novra {

class CandidateListView;

// The list's element; installed by the design system's accessibility factory.
QAccessibleInterface* candidateListAccessible(CandidateListView* view);
// A new element for `row` of `view`; the view keeps it (CandidateListView::itemElement).
QAccessibleInterface* makeCandidateItemAccessible(CandidateListView* view, int row);

}  // namespace novra
