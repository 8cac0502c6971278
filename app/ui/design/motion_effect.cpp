#include "app/ui/design/motion_effect.h"

#include <QPainter>
#include <QPointer>
#include <QTransform>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>

namespace novra {
namespace {

bool hasOtherEffect(const QWidget* widget) {
    return widget->graphicsEffect() && !qobject_cast<MotionEffect*>(widget->graphicsEffect());
}

bool effectAround(const QWidget* widget) {
    for (const QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (ancestor->graphicsEffect()) return true;
    }
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    return std::any_of(children.begin(), children.end(),
                       [](const QWidget* child) { return child->graphicsEffect() != nullptr; });
}

}  // namespace

MotionPose interpolatedPose(const MotionPose& from, const MotionPose& to, qreal progress) {
    return {from.opacity + (to.opacity - from.opacity) * progress,
            from.offset + (to.offset - from.offset) * progress,
            from.scale + (to.scale - from.scale) * progress};
}

QTransform poseTransform(const MotionPose& pose, const QRectF& rect) {
    const QPointF centre = rect.center();
    QTransform transform;
    transform.translate(centre.x() + pose.offset.x(), centre.y() + pose.offset.y());
    transform.scale(pose.scale, pose.scale);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

MotionEffect::MotionEffect(QWidget* widget)
    : QGraphicsEffect(widget), widget_(widget), animation_(new QVariantAnimation(this)) {
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { present(interpolatedPose(from_, target_, value.toReal())); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        present(target_);
        leaveWhenAtRest();
    });
}

MotionEffect* MotionEffect::of(const QWidget* widget) {
    return widget ? qobject_cast<MotionEffect*>(widget->graphicsEffect()) : nullptr;
}

MotionEffect* MotionEffect::on(QWidget* widget) {
    if (!widget) return nullptr;
    if (MotionEffect* effect = of(widget)) return effect;
    if (hasOtherEffect(widget) || effectAround(widget)) return nullptr;
    auto* effect = new MotionEffect(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

void MotionEffect::settle(QWidget* widget) {
    if (of(widget)) widget->setGraphicsEffect(nullptr);
}

void MotionEffect::setPose(const MotionPose& pose) {
    animation_->stop();
    target_ = pose;
    present(pose);
}

void MotionEffect::animateTo(const MotionPose& target, const Spring& spring) {
    animation_->stop();
    from_ = pose_;
    target_ = target;
    animation_->setDuration(spring.durationMs());
    animation_->setEasingCurve(spring.easingCurve());
    animation_->start();
}

bool MotionEffect::isMoving() const { return animation_->state() == QAbstractAnimation::Running; }

void MotionEffect::present(const MotionPose& pose) {
    // Only a shift or a scale changes the area drawn, which the parent then redraws around the widget;
    // a fade stays within the widget's own area.
    const bool areaChanges = pose.offset != pose_.offset || pose.scale != pose_.scale;
    pose_ = pose;
    if (areaChanges) updateBoundingRect();
    update();
}

void MotionEffect::leaveWhenAtRest() {
    if (target_ != MotionPose{}) return;
    // Not from inside the animation's own signal: taking the effect off the widget deletes it.
    QMetaObject::invokeMethod(
        widget_,
        [widget = QPointer<QWidget>(widget_), effect = QPointer<MotionEffect>(this)] {
            if (widget && effect && widget->graphicsEffect() == effect && !effect->isMoving() &&
                effect->pose() == MotionPose{}) {
                widget->setGraphicsEffect(nullptr);
            }
        },
        Qt::QueuedConnection);
}

QRectF MotionEffect::boundingRectFor(const QRectF& rect) const {
    return rect.united(poseTransform(pose_, rect).mapRect(rect));
}

void MotionEffect::draw(QPainter* painter) {
    if (pose_ == MotionPose{}) {
        drawSource(painter);
        return;
    }
    const qreal opacity = std::clamp(pose_.opacity, 0.0, 1.0);
    if (opacity <= 0) return;
    const QPixmap& picture = sourcePicture(painter->device() ? painter->device()->devicePixelRatio() : 1.0);
    if (picture.isNull()) return;
    painter->save();
    painter->setOpacity(painter->opacity() * opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, pose_.scale != 1);
    painter->setWorldTransform(poseTransform(pose_, sourceBoundingRect(Qt::LogicalCoordinates)), true);
    painter->drawPixmap(pictureOrigin_, picture);
    painter->restore();
}

const QPixmap& MotionEffect::sourcePicture(qreal ratio) {
    // Each picture of the widget taken here is also put in Qt's pixmap cache, which drops it as soon as the
    // widget or anything in it asks to be drawn again, though not when only the pose changes. While the
    // cache still shares the picture held here, the widget looks as it did when it was taken: the next
    // frame draws it again instead of painting the whole widget into fresh memory. A picture the cache
    // has dropped or could not hold, or one for another device, is taken anew.
    const bool current = !picture_.isNull() && !picture_.isDetached() &&
                         picture_.devicePixelRatio() == ratio && picture_.size() == widget_->size() * ratio;
    if (!current) {
        picture_ = QPixmap();  // its memory free for the new one
        picture_ = sourcePixmap(Qt::LogicalCoordinates, &pictureOrigin_, QGraphicsEffect::NoPad);
    }
    return picture_;
}

}  // namespace novra
