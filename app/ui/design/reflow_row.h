#pragma once
// A row of two parts that stand side by side while the width the row gets holds both, and whose trailing
// part goes under the leading part when it does not, so neither is squeezed or cut. It follows the width
// of the widget that holds the row and every change of a label or of a shown part by itself. A holder
// that still has the size it was built with is taken to be no wider than its window.
//
//   auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
//   row->addWidget(figure, 1);
//   row->addWidget(controls);
//   new ReflowRow(*page, *row, *figure, *controls, {.leadingLeastWidth = 330, .margins = 56, .gap = 20});

#include <QObject>
#include <functional>

class QBoxLayout;
class QLayout;
class QLayoutItem;
class QWidget;

namespace novra {

struct ReflowRowOptions {
    // The width the leading part needs beside the trailing part; 0: its own width and 120 more.
    int leadingLeastWidth = 0;
    // The part of the holder's width the row does not get: the margins around the row.
    int margins = 0;
    // The room the row needs between its two parts when they stand side by side.
    int gap = 0;
    // Where the trailing part sits in the row: beside the leading part, and under it.
    Qt::Alignment besideAlignment = {};
    Qt::Alignment stackedAlignment = Qt::AlignTrailing;
    // When set, asked at each reflow for the width the leading part needs (instead of
    // `leadingLeastWidth`): a part whose need changes with its texts.
    std::function<int()> leadingLeastWidthFor = {};
};

class ReflowRow : public QObject {
public:
    // Reflows `row` whenever `holder` is resized or lays its content out again, for as long as `holder`
    // exists (it owns the reflow). `trailing` is a widget or a layout placed in `row`; a layout is as wide
    // as its shown widgets.
    ReflowRow(QWidget& holder, QBoxLayout& row, const QWidget& leading, QWidget& trailing,
              ReflowRowOptions options);
    ReflowRow(QWidget& holder, QBoxLayout& row, const QWidget& leading, QLayout& trailing,
              ReflowRowOptions options);

    // Whether the trailing part is under the leading part now.
    bool isStacked() const;

    // Reflows at once, as after a change of a label: for a holder whose parent may lay itself out before
    // the holder does, which would take the row's width from the arrangement it had before the change.
    void reflow();

protected:
    // Reflows on each resize and layout request, before the holder's layout handles them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReflowRow(QWidget& holder, QBoxLayout& row, const QWidget& leading, QWidget* trailingWidget,
              QLayout* trailingLayout, ReflowRowOptions options);
    int trailingWidth() const;
    QLayoutItem* trailingItem() const;

    QWidget& holder_;
    QBoxLayout& row_;
    const QWidget& leading_;
    QWidget* trailingWidget_;
    QLayout* trailingLayout_;
    ReflowRowOptions options_;
};

}  // namespace novra
