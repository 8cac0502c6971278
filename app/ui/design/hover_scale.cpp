#include "app/ui/design/hover_scale.h"

#include <QEvent>
#include <QWidget>

#include "app/ui/design/design_style.h"
#include "app/ui/design/motion_effect.h"

namespace novra {

HoverScale::HoverScale(QWidget* widget, qreal factor, const Spring& spring)
    : QObject(widget), widget_(widget), factor_(factor), spring_(spring) {
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
}

HoverScale* HoverScale::attach(QWidget* widget, qreal factor, const Spring& spring) {
    if (!widget) return nullptr;
    if (auto* existing = widget->findChild<HoverScale*>(QString(), Qt::FindDirectChildrenOnly)) {
        existing->factor_ = factor;
        existing->spring_ = spring;
        return existing;
    }
    return new HoverScale(widget, factor, spring);
}

qreal HoverScale::drawnScale() const {
    const MotionEffect* effect = MotionEffect::of(widget_);
    return effect ? effect->pose().scale : 1.0;
}

bool HoverScale::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        switch (event->type()) {
            case QEvent::Enter:
                setHovered(true);
                break;
            case QEvent::Leave:
            case QEvent::Hide:
                setHovered(false);
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HoverScale::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    if (reduceMotion() || !widget_->isVisible()) {
        // Drawn at rest at once; the effect itself (a child of the widget) is taken off a turn later: the
        // pointer leaves a widget that is being hidden while the toolkit still walks its children, the
        // effect among them.
        if (MotionEffect* effect = MotionEffect::of(widget_)) effect->setPose({});
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!hovered_ || reduceMotion() || !widget_->isVisible()) MotionEffect::settle(widget_);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!hovered && !MotionEffect::of(widget_)) return;
    if (MotionEffect* effect = MotionEffect::on(widget_)) {
        effect->animateTo({.scale = hovered ? factor_ : 1.0}, spring_);
    }
}

}  // namespace novra
