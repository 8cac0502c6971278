#include "app/ui/design/motion.h"

#include <QBackingStore>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>
#include <QtMath>
#include <algorithm>
#include <cstring>

#include "app/ui/design/design_style.h"
#include "app/ui/design/motion_effect.h"

namespace novra {
namespace {

// A picture of what a widget showed, drawn over its parent while it leaves; it takes no input and
// deletes itself when its move ends (the widget it shows may be gone by then).
class MotionSnapshot : public QWidget {
public:
    MotionSnapshot(QWidget* parent, QWidget* source, const QPixmap& picture, const QRect& place)
        : QWidget(parent), source_(source), picture_(picture), place_(place) {
        setObjectName(QLatin1String(kMotionSnapshotName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    const QWidget* source() const { return source_; }

    void play(const MotionPose& to, const Spring& spring) {
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(spring.durationMs());
        animation->setEasingCurve(spring.easingCurve());
        connect(animation, &QVariantAnimation::valueChanged, this, [this, to](const QVariant& value) {
            pose_ = interpolatedPose({}, to, value.toReal());
            update();
        });
        connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
        // Only the part of the parent the picture passes over is drawn again at each step.
        const qreal growth = std::max(to.scale - 1, 0.0) / 2;
        const int wider = qCeil(place_.width() * growth), taller = qCeil(place_.height() * growth);
        const QRect passed = place_.adjusted(-wider, -taller, wider, taller);
        setGeometry((passed | passed.translated(to.offset.toPoint())) & parentWidget()->rect());
        raise();
        show();
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal opacity = std::clamp(pose_.opacity, 0.0, 1.0);
        if (opacity <= 0) return;
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, pose_.scale != 1);
        painter.setTransform(poseTransform(pose_, QRectF(place_)) * QTransform::fromTranslate(-x(), -y()));
        painter.drawPixmap(place_, picture_);
    }

private:
    QPointer<QWidget> source_;
    QPixmap picture_;
    QRect place_;
    MotionPose pose_;
};

// Whether a move of `widget` is drawn: motion allowed and the widget on screen.
bool moves(const QWidget* widget) { return widget && widget->isVisible() && !reduceMotion(); }

// Ends the pictures still leaving from an earlier move of `source`.
void dropSnapshotsOf(const QWidget* source) {
    if (!source || !source->parentWidget()) return;
    for (QObject* child : source->parentWidget()->children()) {
        auto* snapshot = dynamic_cast<MotionSnapshot*>(child);
        if (snapshot && snapshot->source() == source) delete snapshot;
    }
}

// A picture of `widget` as it is drawn at rest, leaving over its parent towards `to`.
void leave(QWidget* widget, const MotionPose& to, const Spring& spring) {
    QWidget* parent = widget->parentWidget();
    // A parent already hidden (its window closing hides it and then each child in turn) takes no picture:
    // made there, it would be a new child of a widget in the middle of hiding its children.
    if (!moves(widget) || !parent || !parent->isVisible()) {
        MotionEffect::settle(widget);
        widget->hide();
        return;
    }
    MotionEffect::settle(widget);
    dropSnapshotsOf(widget);
    const QPixmap picture = widget->grab();
    const QRect place = widget->geometry();
    widget->hide();
    (new MotionSnapshot(parent, widget, picture, place))->play(to, spring);
}

// Whether a widget stacked over `area` at some level up to its window covers part of it, so that the
// window shows there more than `area` draws.
bool coveredInWindow(const QWidget* area, const QRect& place) {
    const QWidget* window = area->window();
    for (const QWidget* level = area; level != window && level->parentWidget();
         level = level->parentWidget()) {
        const QObjectList& siblings = level->parentWidget()->children();
        for (auto above = siblings.begin() + siblings.indexOf(level) + 1; above != siblings.end(); ++above) {
            const auto* sibling = qobject_cast<const QWidget*>(*above);
            if (!sibling || sibling->isWindow() || !sibling->isVisible()) continue;
            if (QRect(sibling->mapTo(window, QPoint()), sibling->size()).intersects(place)) return true;
        }
    }
    return false;
}

// The picture of the last cross-fade, kept for the next one: copying into memory the process holds already
// costs a fraction of taking fresh pages for a picture the size of a window at every change of page.
QImage& keptPicture() {
    static QImage picture;
    return picture;
}

// A picture of what the window shows of `area` now, copied from the window's backing store, which already
// holds it; none when the store cannot tell (the window not exposed or not yet painted at its size, a
// store that is no picture in memory, `area` partly covered by another widget).
QPixmap pictureOnScreen(const QWidget* area) {
    const QWidget* window = area->window();
    QBackingStore* store = window->backingStore();
    if (!store || !window->windowHandle() || !window->windowHandle()->isExposed() ||
        store->size() != window->size())
        return {};
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (!image || image->isNull() || image->depth() % 8 != 0) return {};
    const QRect place(area->mapTo(window, QPoint()), area->size());
    const qreal ratio = image->devicePixelRatio();
    const QRect pixels((QPointF(place.topLeft()) * ratio).toPoint(), (QSizeF(place.size()) * ratio).toSize());
    if (pixels.isEmpty() || !image->rect().contains(pixels) || coveredInWindow(area, place)) return {};
    QImage& kept = keptPicture();
    // Still faded out by an earlier cross-fade, or of another size or kind: a new one.
    if (kept.size() != pixels.size() || kept.format() != image->format() || !kept.isDetached())
        kept = QImage(pixels.size(), image->format());
    const int bytes = image->depth() / 8;
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(kept.scanLine(y), image->constScanLine(pixels.top() + y) + pixels.left() * bytes,
                    static_cast<std::size_t>(pixels.width()) * static_cast<std::size_t>(bytes));
    kept.setDevicePixelRatio(ratio);
    // Sharing the kept picture's memory, which the next cross-fade takes again once this one has ended.
    return QPixmap::fromImage(QImage(kept), Qt::NoFormatConversion);
}

// Shows `widget` and draws it arriving from `from`.
void arrive(QWidget* widget, const MotionPose& from, const Spring& spring) {
    widget->show();
    dropSnapshotsOf(widget);
    if (!moves(widget)) {
        MotionEffect::settle(widget);
        return;
    }
    if (MotionEffect* effect = MotionEffect::on(widget)) {
        effect->setPose(from);
        effect->animateTo({}, spring);
    }
}

// How far `banner` moves to be just past `edge` of its parent.
QPointF pastEdge(const QWidget* banner, Qt::Edge edge) {
    const QWidget* parent = banner->parentWidget();
    const QRect place = banner->geometry();
    const QSize room = parent ? parent->size() : place.size();
    switch (edge) {
        case Qt::TopEdge:
            return {0, -1.0 * (place.top() + place.height())};
        case Qt::LeftEdge:
            return {-1.0 * (place.left() + place.width()), 0};
        case Qt::RightEdge:
            return {1.0 * (room.width() - place.left()), 0};
        case Qt::BottomEdge:
            break;
    }
    return {0, 1.0 * (room.height() - place.top())};
}

}  // namespace

void crossFade(QWidget* area, const std::function<void()>& change, const Spring& spring) {
    if (!area) {
        change();
        return;
    }
    QWidget* parent = area->parentWidget();
    if (!moves(area) || !parent) {
        change();
        MotionEffect::settle(area);
        return;
    }
    MotionEffect::settle(area);
    dropSnapshotsOf(area);
    // What the person sees now, mid-move included; drawn anew only when the window cannot give it.
    QPixmap before = pictureOnScreen(area);
    // A picture of the window covers the area whole, background and all: fading it out over the new
    // content at full strength is the whole cross-fade, and the new content is drawn as it is, without a
    // picture of its own at every frame. A picture the area drew itself may be partly clear, so the new
    // content fades in under it.
    const bool covers = !before.isNull();
    if (!covers) before = area->grab();
    change();
    if (!moves(area)) return;
    (new MotionSnapshot(parent, area, before, area->geometry()))->play({.opacity = 0}, spring);
    if (covers) return;
    if (MotionEffect* effect = MotionEffect::on(area)) {
        effect->setPose({.opacity = 0});
        effect->animateTo({}, spring);
    }
}

bool isCrossFading(const QWidget* area) {
    if (!area || !area->parentWidget()) return false;
    const MotionEffect* effect = MotionEffect::of(area);
    if (effect && effect->isMoving()) return true;
    const QObjectList& siblings = area->parentWidget()->children();
    return std::any_of(siblings.begin(), siblings.end(), [area](const QObject* child) {
        const auto* snapshot = dynamic_cast<const MotionSnapshot*>(child);
        return snapshot && snapshot->source() == area;
    });
}

void crossFadeTo(QStackedWidget* stack, QWidget* page, const Spring& spring) {
    if (!stack || !page) return;
    crossFade(
        stack, [stack, page] { stack->setCurrentWidget(page); }, spring);
}

void slideIn(QWidget* widget, QPointF from, const Spring& spring) {
    if (widget) arrive(widget, {.opacity = 0, .offset = from}, spring);
}

void shrinkOut(QWidget* widget, const Spring& spring) {
    if (widget) leave(widget, {.opacity = 0, .scale = 0.96}, spring);
}

void bannerIn(QWidget* banner, Qt::Edge edge, const Spring& spring) {
    if (!banner) return;
    banner->show();
    // Its place as laid out now, not as it was while hidden.
    if (banner->parentWidget() && banner->parentWidget()->layout())
        banner->parentWidget()->layout()->activate();
    arrive(banner, {.opacity = 0, .offset = pastEdge(banner, edge)}, spring);
}

void bannerOut(QWidget* banner, Qt::Edge edge, const Spring& spring) {
    if (banner) leave(banner, {.opacity = 0, .offset = pastEdge(banner, edge)}, spring);
}

void leaveAsPicture(QWidget* parent, const QPixmap& picture, const QRect& place, const MotionPose& to,
                    const Spring& spring) {
    if (!moves(parent) || picture.isNull()) return;
    (new MotionSnapshot(parent, nullptr, picture, place))->play(to, spring);
}

}  // namespace novra
