#include "app/ui/design/page_focus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace novra {
namespace {

constexpr const char* kMainControl = "novraMainControl";
constexpr const char* kFocusArea = "novraFocusArea";
// How long a returned focus waits for a control that can take it (a run that disables the page).
constexpr int kWaitStepMs = 100;
constexpr int kWaitSteps = 1200;

bool canTakeFocus(const QWidget* widget) {
    return widget && widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus);
}

QWidget* namedMainControl(QWidget* page) {
    if (!page) return nullptr;
    QWidget* named = page->property(kMainControl).value<QPointer<QWidget>>();
    return canTakeFocus(named) ? named : nullptr;
}

QWidget* nearestControl(const FocusTrail& trail) {
    for (const QPointer<QWidget>& ancestor : trail) {
        if (!ancestor || !ancestor->isVisible()) continue;
        if (QWidget* named = namedMainControl(ancestor)) return named;
        if (auto* stack = qobject_cast<QStackedWidget*>(ancestor.data())) {
            if (QWidget* named = namedMainControl(stack->currentWidget())) return named;
        }
    }
    for (const QPointer<QWidget>& ancestor : trail) {
        if (!ancestor || !ancestor->isVisible()) continue;
        if (QWidget* control = mainControl(ancestor)) return control;
    }
    return nullptr;
}

QWidget* areaOf(const QWidget* widget) {
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up && !up->isWindow();
         up = up->parentWidget()) {
        if (up->property(kFocusArea).toBool()) return up;
    }
    return nullptr;
}

// Gives the focus along `trail` now or, while nothing there can take it, at the next step of the wait.
void returnFocusStep(const FocusTrail& trail, const QPointer<QWidget>& current, bool hadCurrent,
                     int stepsLeft) {
    QWidget* window = nullptr;
    for (const QPointer<QWidget>& ancestor : trail) {
        if (ancestor) {
            window = ancestor->window();
            break;
        }
    }
    if (!window) return;
    // The person moved the focus meanwhile (or what held it is gone): it stays where it is.
    if (hadCurrent != static_cast<bool>(current) || window->focusWidget() != current.data()) return;
    if (QWidget* control = nearestControl(trail)) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (stepsLeft <= 0) return;
    QTimer::singleShot(kWaitStepMs, window, [trail, current, hadCurrent, stepsLeft] {
        returnFocusStep(trail, current, hadCurrent, stepsLeft - 1);
    });
}

// Watches where the focus goes when the control holding it inside a focus area hides or turns disabled,
// also while a dialog over its window (a sheet, the folder panel) has the keyboard.
class FocusKeeper : public QObject {
public:
    explicit FocusKeeper(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::changed);
    }

protected:
    // The watched control hid or turned disabled: it goes to the nearest control around it (see `lost`).
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched_ && (event->type() == QEvent::EnabledChange || event->type() == QEvent::Hide)) {
            if (!watched_->isEnabled() || !watched_->isVisible()) lost(watchedTrail_);
        }
        return false;
    }

private:
    void changed(QWidget* old, QWidget* now) {
        if (now) watch(now);
        if (!old) return;
        QWidget* area = areaOf(old);
        if (!area || !area->isVisible()) return;  // a screen that hides takes its focus with it
        // The person moved the focus: `old` still shows and takes input, and the focus went to another
        // control or (the window no longer active) nowhere. A control that goes clears the focus in an
        // active window.
        const bool cleared = !now && QApplication::activeWindow() == area->window();
        if (old->isVisible() && old->isEnabled() && !cleared) return;
        if (now && (area->isAncestorOf(now) || now->window() != area->window())) return;
        FocusTrail trail = focusTrail(old);
        // Once the change that hid it is done (the new page shows).
        QTimer::singleShot(0, area, [trail, current = QPointer<QWidget>(now), hadCurrent = now != nullptr] {
            returnFocusStep(trail, current, hadCurrent, kWaitSteps);
        });
    }

    // Follows the control of a focus area that holds its window's focus, until the focus goes to another
    // control of that window (a dialog's controls leave it watched: its window still gives it the focus
    // when it is active again).
    void watch(QWidget* now) {
        if (now == watched_) return;
        const bool inArea = areaOf(now) != nullptr;
        if (!inArea && watched_ && now->window() != watched_->window()) return;
        if (watched_) {
            watched_->removeEventFilter(this);
            disconnect(watchedGone_);
        }
        watched_ = inArea ? now : nullptr;
        watchedTrail_.clear();
        if (!watched_) return;
        watchedTrail_ = focusTrail(now);
        now->installEventFilter(this);
        watchedGone_ =
            connect(now, &QObject::destroyed, this, [this, trail = watchedTrail_] { lost(trail); });
    }

    // The watched control went (hid, turned disabled, was deleted with its row). In an active window the
    // focus change says so, unless the control went with a container it was in: then the focus already
    // left it for the window's next widget (the sidebar) while it still showed. In an inactive window
    // the toolkit moves the window's focus without a word.
    void lost(const FocusTrail& trail) {
        QWidget* area = trail.empty() ? nullptr : trail.back().data();
        if (!area || !area->isVisible()) return;
        // Once the change is done (a new page shows), from where the toolkit put the focus.
        QTimer::singleShot(0, area, [trail, area = QPointer<QWidget>(area)] {
            if (!area || !area->isVisible()) return;
            QWidget* current = area->window()->focusWidget();
            const bool active = QApplication::activeWindow() == area->window();
            if (active && current && (area->isAncestorOf(current) || current->window() != area->window()))
                return;
            returnFocusStep(trail, QPointer<QWidget>(current), current != nullptr, kWaitSteps);
        });
    }

    QPointer<QWidget> watched_;
    FocusTrail watchedTrail_;
    QMetaObject::Connection watchedGone_;
};

}  // namespace

void keepFocusWithin(QWidget* area) {
    static QPointer<FocusKeeper> keeper;
    if (!keeper) keeper = new FocusKeeper(qApp);
    area->setProperty(kFocusArea, true);
}

FocusTrail focusTrail(const QWidget* control) {
    FocusTrail trail;
    for (QWidget* up = control ? control->parentWidget() : nullptr; up && !up->isWindow();
         up = up->parentWidget()) {
        trail.emplace_back(up);
        if (up->property(kFocusArea).toBool()) break;
    }
    return trail;
}

void returnFocusAlong(FocusTrail trail, QWidget* current) {
    returnFocusStep(trail, QPointer<QWidget>(current), current != nullptr, kWaitSteps);
}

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
