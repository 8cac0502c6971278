/*
 * Picks a box layout's direction from the width at hand. An event filter on the holder runs
 * reflow(), which adds up the widths both parts want, compares the sum with the room, then sets
 * the row's direction and the trailing item's alignment. Both public constructors end in the
 * private one with exactly one trailing pointer set, and the helpers branch on it.
 */
#include "app/ui/design/reflow_row.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace novra {

ReflowRow::ReflowRow(QWidget& holder, QBoxLayout& row, const QWidget& leading, QWidget& trailing,
                     ReflowRowOptions options)
    : ReflowRow(holder, row, leading, &trailing, nullptr, options) {}

ReflowRow::ReflowRow(QWidget& holder, QBoxLayout& row, const QWidget& leading, QLayout& trailing,
                     ReflowRowOptions options)
    : ReflowRow(holder, row, leading, nullptr, &trailing, options) {}

ReflowRow::ReflowRow(QWidget& holder, QBoxLayout& row, const QWidget& leading, QWidget* trailingWidget,
                     QLayout* trailingLayout, ReflowRowOptions options)
    : QObject(&holder),
      holder_(holder),
      row_(row),
      leading_(leading),
      trailingWidget_(trailingWidget),
      trailingLayout_(trailingLayout),
      options_(options) {
    holder.installEventFilter(this);
}

bool ReflowRow::isStacked() const { return row_.direction() == QBoxLayout::TopToBottom; }

bool ReflowRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &holder_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        reflow();
    // False lets the holder's layout still handle the event, now with the new direction.
    return false;
}

int ReflowRow::trailingWidth() const {
    if (trailingWidget_) return trailingWidget_->isHidden() ? 0 : trailingWidget_->sizeHint().width();
    // Measured from the widgets: the layout may still hold the sizes of the labels before a change.
    int width = 0;
    int shown = 0;
    for (int i = 0; i < trailingLayout_->count(); ++i) {
        const QWidget* part = trailingLayout_->itemAt(i)->widget();
        if (!part || part->isHidden()) continue;
        width += part->sizeHint().width();
        ++shown;
    }
    // Spacing counts between shown parts only: widths 100 and 80 with spacing 12 give 192.
    return shown > 1 ? width + (shown - 1) * trailingLayout_->spacing() : width;
}

// Null when the trailing part is not directly in the row; reflow() then sets just the direction.
QLayoutItem* ReflowRow::trailingItem() const {
    for (int i = 0; i < row_.count(); ++i) {
        QLayoutItem* item = row_.itemAt(i);
        if ((trailingWidget_ && item->widget() == trailingWidget_) ||
            (trailingLayout_ && item->layout() == trailingLayout_))
            return item;
    }
    return nullptr;
}

void ReflowRow::reflow() {
    // A holder its parent's layout has not placed yet may still have the size it was built with: the row
    // is never taken to be wider than the window it is in.
    const int available =
        std::min(holder_.contentsRect().width(), holder_.window()->width()) - options_.margins;
    const int trailing = trailingWidth();
    int wanted = options_.leadingLeastWidthFor    ? options_.leadingLeastWidthFor()
                 : options_.leadingLeastWidth > 0 ? options_.leadingLeastWidth
                                                  : leading_.sizeHint().width() + 120;
    // With 150 leading, a gap of 20 and 90 trailing the sum is 260: a room of 260 stays side by
    // side, 259 stacks.
    if (trailing > 0) wanted += options_.gap + trailing;
    const bool stacked = wanted > available;
    const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (row_.direction() != direction) row_.setDirection(direction);
    const Qt::Alignment alignment = stacked ? options_.stackedAlignment : options_.besideAlignment;
    QLayoutItem* item = trailingItem();
    // Invalidating requests another layout pass, which comes back here through the filter; this
    // comparison ends the loop.
    if (item && item->alignment() != alignment) {
        item->setAlignment(alignment);
        row_.invalidate();
    }
}

}  // namespace novra
