#include "app/ui/design/page_focus.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace novra {
namespace {

constexpr const char* kMainControl = "novraMainControl";

bool canTakeFocus(const QWidget* widget) {
    return widget && widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus);
}

}  // namespace

void setMainControl(QWidget* page, QWidget* control) {
    page->setProperty(kMainControl, QVariant::fromValue(QPointer<QWidget>(control)));
}

QWidget* mainControl(QWidget* page) {
    if (!page) return nullptr;
    if (QWidget* named = page->property(kMainControl).value<QPointer<QWidget>>(); canTakeFocus(named))
        return named;
    // The page's own controls in Tab order: the focus chain runs through every widget of the window.
    for (QWidget* next = page->nextInFocusChain(); next && next != page; next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && canTakeFocus(next)) return next;
    }
    return nullptr;
}

bool holdsFocus(const QWidget* area) {
    if (!area) return false;
    const QWidget* focus = area->window()->focusWidget();
    return focus && (focus == area || area->isAncestorOf(focus));
}

bool focusMainControl(QWidget* page) {
    QWidget* control = mainControl(page);
    if (!control) return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

}  // namespace novra
