#pragma once
// How a widget is drawn while it moves: faded, shifted and scaled about its centre, with its geometry,
// focus and input left where they are, so a move never holds up a click or a key. The effect takes
// itself off the widget once it is back at rest, so the widget draws as sharply and quickly as before.
// The frames of a move draw one picture of the widget, taken again only when the widget or something in
// it changes; a pure fade repaints no more than the widget's own area.
//
//   if (MotionEffect* effect = MotionEffect::on(row)) {
//       effect->setPose({.opacity = 0, .offset = {0, 8}});
//       effect->animateTo({}, Spring::listChange());
//   }

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPoint>
#include <QPointF>

#include "app/ui/design/spring.h"

class QVariantAnimation;

namespace novra {

// Where a drawing is in a move; the default pose draws a widget as it is.
struct MotionPose {
    qreal opacity = 1;
    QPointF offset = {};
    qreal scale = 1;

    bool operator==(const MotionPose&) const = default;
};

class MotionEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // The motion effect of `widget`: the one it carries, or a new one set on it (owned by the widget).
    // Null when the widget, one of its ancestors or one of its children already has another graphics
    // effect: a second one would replace it or would not be drawn inside it.
    static MotionEffect* on(QWidget* widget);
    // Stops a move of `widget` and takes its motion effect off, so it is drawn at rest at once.
    static void settle(QWidget* widget);
    // The motion effect `widget` carries; null when none.
    static MotionEffect* of(const QWidget* widget);

    MotionPose pose() const { return pose_; }
    // Draws the widget in `pose` at once (stopping a move).
    void setPose(const MotionPose& pose);
    // Moves from the pose drawn now to `target` along `spring`. Arriving at rest, the effect leaves
    // the widget (on the next turn of the event loop).
    void animateTo(const MotionPose& target, const Spring& spring);
    bool isMoving() const;
    MotionPose target() const { return target_; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    explicit MotionEffect(QWidget* widget);
    void present(const MotionPose& pose);
    void leaveWhenAtRest();
    // The picture of the widget as it is now, for a painter on a device of `ratio` pixels per point.
    const QPixmap& sourcePicture(qreal ratio);

    QWidget* widget_;
    MotionPose pose_;
    MotionPose from_;
    MotionPose target_;
    QVariantAnimation* animation_;
    QPixmap picture_;
    QPoint pictureOrigin_;
};

// `pose` drawn at `progress` of the way from `from` to `to` (progress may overshoot 1 along a spring).
MotionPose interpolatedPose(const MotionPose& from, const MotionPose& to, qreal progress);
// The transform that draws `rect` in `pose`: scaled about its centre, then shifted.
QTransform poseTransform(const MotionPose& pose, const QRectF& rect);

}  // namespace novra
