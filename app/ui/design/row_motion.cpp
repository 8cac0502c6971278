#include "app/ui/design/row_motion.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QVariantAnimation>
#include <algorithm>

#include "app/ui/design/design_style.h"
#include "app/ui/design/motion.h"

namespace novra {
namespace {

constexpr const char* kRowMotionProperty = "novra.rowMotion";
// At most this many rows of one change are drawn moving (more than any screen shows).
constexpr int kMostMovingRows = 160;
// A reset of a longer list is not compared key by key.
constexpr int kMostComparedRows = 50000;

const MotionPose kLeaving{.opacity = 0, .scale = 0.96};

}  // namespace

RowMotion::RowMotion(QAbstractItemView* view, QAbstractItemModel* model, const Spring& spring)
    : QObject(view), view_(view), spring_(spring) {
    view->setProperty(kRowMotionProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // The view forgets where its rows are drawn as soon as it hears of a removal.
    Q_ASSERT(view->model() != model);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &RowMotion::beforeInsert);
    connect(model, &QAbstractItemModel::rowsInserted, this, &RowMotion::inserted);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &RowMotion::beforeRemove);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RowMotion::beforeReset);
    connect(model, &QAbstractItemModel::modelReset, this, &RowMotion::afterReset);
}

RowMotion::~RowMotion() {
    if (view_) view_->setProperty(kRowMotionProperty, QVariant());
}

RowMotion* RowMotion::of(const QWidget* view) {
    if (!view) return nullptr;
    return qobject_cast<RowMotion*>(view->property(kRowMotionProperty).value<QObject*>());
}

MotionPose RowMotion::pose(const QModelIndex& index) const {
    // A row can be in several moves at once (arriving, then making room for a row above): they add up.
    MotionPose drawn;
    for (const Arrival& arrival : arrivals_) {
        for (const QPersistentModelIndex& row : arrival.rows) {
            if (row != index) continue;
            const MotionPose step =
                interpolatedPose(arrival.from, {}, arrival.animation->currentValue().toReal());
            drawn = {drawn.opacity * step.opacity, drawn.offset + step.offset, drawn.scale * step.scale};
            break;
        }
    }
    return drawn;
}

bool RowMotion::moves() const { return view_ && view_->isVisible() && !reduceMotion(); }

// The first row shown at the top of the list; -1 when none is.
int RowMotion::topRow() const {
    const QWidget* viewport = view_->viewport();
    for (const int y : {1, 4, 8, 16}) {
        const QModelIndex top = view_->indexAt(QPoint(viewport->width() / 2, y));
        if (top.isValid()) return top.row();
    }
    return -1;
}

// The last row of a screenful that starts at `row`.
int RowMotion::screenfulFrom(int row) const {
    const int rowHeight = std::max(8, view_->sizeHintForRow(std::max(row, 0)));
    return row + view_->viewport()->height() / rowHeight + 1;
}

// A picture of `area` of the list as it is drawn now.
QPixmap RowMotion::pictureOf(const QRect& area) const {
    return area.isEmpty() ? QPixmap() : view_->viewport()->grab(area);
}

// Draws the row that was at `place` (inside `area`, the part of the list `shot` shows) leaving.
void RowMotion::leave(const QPixmap& shot, const QRect& area, const QRect& place) {
    const qreal scale = shot.devicePixelRatio();
    const QRect part = place.translated(-area.topLeft());
    const QRect pixels(QPoint(qRound(part.x() * scale), qRound(part.y() * scale)),
                       QSize(qRound(part.width() * scale), qRound(part.height() * scale)));
    QPixmap picture = shot.copy(pixels);
    picture.setDevicePixelRatio(scale);
    leaveAsPicture(view_->viewport(), picture, place, kLeaving, spring_);
}

// Draws rows `first` to `last` arriving (those of them that fit on a screen).
void RowMotion::arrive(int first, int last) { move(first, last, {.opacity = 0, .offset = arrivalOffset_}); }

// Draws rows `first` to `last` coming from `from` to rest.
void RowMotion::move(int first, int last, const MotionPose& from) {
    last = std::min(last, first + kMostMovingRows - 1);
    if (first > last) return;
    QAbstractItemModel* model = view_->model();
    Arrival arrival{{}, new QVariantAnimation(this), from};
    arrival.rows.reserve(static_cast<size_t>(last - first + 1));
    for (int row = first; row <= last; ++row)
        arrival.rows.emplace_back(model->index(row, 0, view_->rootIndex()));
    QVariantAnimation* animation = arrival.animation;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(spring_.durationMs());
    animation->setEasingCurve(spring_.easingCurve());
    connect(animation, &QVariantAnimation::valueChanged, view_->viewport(), qOverload<>(&QWidget::update));
    connect(animation, &QVariantAnimation::finished, this, [this, animation] { end(animation); });
    arrivals_.push_back(std::move(arrival));
    animation->start();
    view_->viewport()->update();
}

void RowMotion::end(QVariantAnimation* animation) {
    std::erase_if(arrivals_, [animation](const Arrival& arrival) { return arrival.animation == animation; });
    animation->deleteLater();
    if (view_) view_->viewport()->update();
}

QString RowMotion::keyOf(int row) const {
    return view_->model()->index(row, 0, view_->rootIndex()).data(keyRole_).toString();
}

void RowMotion::beforeInsert() { topBeforeInsert_ = moves() ? topRow() : -1; }

void RowMotion::inserted(const QModelIndex& parent, int first, int last) {
    if (parent != view_->rootIndex() || !moves()) return;
    // Rows inserted above the top push the shown ones down: what is shown from the top is new.
    const int top = topBeforeInsert_ >= 0 ? std::max(first, topBeforeInsert_) : first;
    const int screenEnd = screenfulFrom(topBeforeInsert_ >= 0 ? topBeforeInsert_ : first);
    const int bottom = std::min(last, screenEnd);
    arrive(top, bottom);
    // The shown rows below make room from where they were.
    if (first < top || bottom < last) return;
    int room = 0;
    for (int row = first; row <= last; ++row) room += view_->sizeHintForRow(row);
    const int count = view_->model()->rowCount(parent);
    move(last + 1, std::min(count - 1, screenEnd), {.offset = {0, -1.0 * room}});
}

void RowMotion::beforeRemove(const QModelIndex& parent, int first, int last) {
    if (parent != view_->rootIndex() || !moves()) return;
    const int top = topRow();
    if (top < 0) return;
    const QRect shown = view_->viewport()->rect();
    std::vector<QRect> places;
    QRect area;
    for (int row = std::max(first, top); row <= std::min(last, screenfulFrom(top)); ++row) {
        const QRect place = view_->visualRect(view_->model()->index(row, 0, parent)) & shown;
        if (place.isEmpty()) continue;
        places.push_back(place);
        area |= place;
    }
    const QPixmap shot = pictureOf(area);
    for (const QRect& place : places) leave(shot, area, place);
    // The shown rows below close the gap from where they were.
    const int screenEnd = screenfulFrom(top);
    if (first < top || last > screenEnd || places.empty()) return;
    int gap = 0;
    for (int row = first; row <= last; ++row)
        gap += view_->visualRect(view_->model()->index(row, 0, parent)).height();
    const int count = view_->model()->rowCount(parent);
    move(last + 1, std::min(count - 1, last + 1 + screenEnd - first), {.offset = {0, 1.0 * gap}});
}

void RowMotion::beforeReset() {
    resetWatched_ = false;
    arrivingBeforeReset_.clear();
    keysBeforeReset_.clear();
    shownBeforeReset_.clear();
    shotBeforeReset_ = QPixmap();
    shotArea_ = QRect();
    const QAbstractItemModel* model = view_->model();
    const int count = model->rowCount(view_->rootIndex());
    if (keyRole_ < 0 || !moves() || count > kMostComparedRows) return;
    resetWatched_ = true;
    keysBeforeReset_.reserve(count);
    for (int row = 0; row < count; ++row) keysBeforeReset_.insert(keyOf(row));
    for (const Arrival& arrival : arrivals_) {
        for (const QPersistentModelIndex& row : arrival.rows)
            if (row.isValid()) arrivingBeforeReset_.insert(keyOf(row.row()), arrival.animation);
    }
    const int top = topRow();
    topBeforeReset_ = std::max(top, 0);
    if (top < 0) return;
    const QRect shown = view_->viewport()->rect();
    for (int row = top; row <= std::min(count - 1, screenfulFrom(top)); ++row) {
        const QRect place = view_->visualRect(model->index(row, 0, view_->rootIndex())) & shown;
        if (place.isEmpty()) continue;
        shownBeforeReset_.push_back({keyOf(row), place});
        shotArea_ |= place;
    }
    shotBeforeReset_ = pictureOf(shotArea_);
}

void RowMotion::afterReset() {
    // The rows of the arrivals are gone with the reset; rows still shown under a key that was arriving
    // go on arriving below.
    for (Arrival& arrival : arrivals_) arrival.rows.clear();
    const bool watched = resetWatched_ && moves();
    resetWatched_ = false;
    if (watched) {
        const int count = view_->model()->rowCount(view_->rootIndex());
        const int top = std::min(topBeforeReset_, std::max(count - 1, 0));
        for (int row = top; row <= std::min(count - 1, screenfulFrom(top)); ++row) {
            const QList<QVariantAnimation*> moves = arrivingBeforeReset_.values(keyOf(row));
            for (Arrival& arrival : arrivals_) {
                if (moves.contains(arrival.animation))
                    arrival.rows.emplace_back(view_->model()->index(row, 0, view_->rootIndex()));
            }
        }
    }
    arrivingBeforeReset_.clear();
    std::erase_if(arrivals_, [](const Arrival& arrival) {
        if (!arrival.rows.empty()) return false;
        arrival.animation->disconnect();
        arrival.animation->deleteLater();
        return true;
    });
    if (!watched) return;
    const int count = view_->model()->rowCount(view_->rootIndex());
    QSet<QString> keys;
    keys.reserve(count);
    for (int row = 0; row < count; ++row) keys.insert(keyOf(row));
    for (const ShownRow& shown : shownBeforeReset_)
        if (!keys.contains(shown.key)) leave(shotBeforeReset_, shotArea_, shown.place);

    // The rows that will show where the list showed before, and the new ones among them.
    const int top = std::min(topBeforeReset_, std::max(count - 1, 0));
    const int bottom = std::min(count - 1, screenfulFrom(top));
    int first = -1;
    for (int row = top; row <= bottom + 1; ++row) {
        const bool isNew = row <= bottom && !keysBeforeReset_.contains(keyOf(row));
        if (isNew && first < 0) first = row;
        if (!isNew && first >= 0) {
            arrive(first, row - 1);
            first = -1;
        }
    }
    shownBeforeReset_.clear();
    keysBeforeReset_.clear();
    shotBeforeReset_ = QPixmap();
}

RowMotion::Drawing::Drawing(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
    const RowMotion* motion = RowMotion::of(option.widget);
    if (!motion || !motion->isMoving()) return;
    const MotionPose pose = motion->pose(index);
    if (pose == MotionPose{}) return;
    painter_ = painter;
    painter->save();
    painter->setOpacity(painter->opacity() * std::clamp(pose.opacity, 0.0, 1.0));
    painter->setTransform(poseTransform(pose, QRectF(option.rect)), true);
}

RowMotion::Drawing::~Drawing() {
    if (painter_) painter_->restore();
}

}  // namespace novra
