#include "app/ui/design/scroll_page_fit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace novra {

ScrollPageFit::ScrollPageFit(QScrollArea* area) : QObject(area), area_(area), page_(area->widget()) {
    if (page_) page_->installEventFilter(this);
    area_->viewport()->installEventFilter(this);
    fit();
}

void ScrollPageFit::fit() {
    if (!page_ || area_->widget() != page_) return;
    // A row just added to a layout shows only a turn later; it is shown now so that its height counts.
    for (QWidget* child : page_->findChildren<QWidget*>()) {
        if (child->isHidden() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
            child->parentWidget()->isVisible() && !child->isWindow())
            child->show();
    }
    if (QLayout* layout = page_->layout()) layout->activate();
    const int needed = std::max(0, page_->heightForWidth(area_->viewport()->width()));
    if (needed == page_->minimumHeight()) return;
    page_->setMinimumHeight(needed);
    // The scroll area sizes its page on a layout request; asked now, the page has its height at once.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area_, &request);
}

bool ScrollPageFit::eventFilter(QObject* watched, QEvent* event) {
    // The page's layout has taken its request in before a filter sees it.
    const bool pageChanged = watched == page_ && event->type() == QEvent::LayoutRequest;
    const bool widthChanged = watched == area_->viewport() && event->type() == QEvent::Resize;
    if (pageChanged || widthChanged) fit();
    return false;
}

}  // namespace novra
