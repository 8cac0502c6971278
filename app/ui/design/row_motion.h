#pragma once
// The arrival and departure of the rows of a painted list (an item view and its delegate). Rows the model
// inserts are drawn coming in from a small offset (8 points below) while fading in; rows it removes
// leave as a picture that shrinks to 0.96 of its size about its centre while fading out; the shown rows
// below make room or close the gap from where they were. With a key
// role, a reset of the model (a list read anew) is compared with what it held before: shown rows whose
// key is gone leave, rows whose key is new arrive, the others stay still.
//
// The rows are in their final place at once: clicks, keys and assistive technologies see the new list;
// only the drawing follows the spring. Nothing moves with reduce motion or while the list is not on
// screen, and only rows on screen are drawn moving, so a list of tens of thousands of rows pays for a
// screenful at most.
//
//   auto* motion = new RowMotion(list, model);   // owned by the list; made BEFORE list->setModel(model)
//   list->setModel(model);
//   motion->setKeyRole(MyRole::path);            // when the model resets rather than inserts
//   // first line of the delegate's paint():
//   const RowMotion::Drawing drawing(painter, option, index);

#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <vector>

#include "app/ui/design/motion_effect.h"
#include "app/ui/design/spring.h"

class QAbstractItemModel;
class QAbstractItemView;
class QPainter;
class QStyleOptionViewItem;
class QVariantAnimation;

namespace novra {

class RowMotion : public QObject {
    Q_OBJECT
public:
    // Follows the changes of `model`, which `view` is to show. Make it before the model is set on the
    // view: it must see each change before the view does, while the view still knows where the rows it
    // is about to lose are drawn.
    RowMotion(QAbstractItemView* view, QAbstractItemModel* model,
              const Spring& spring = Spring::listChange());
    ~RowMotion() override;

    // The row motion of `view`; null when it has none.
    static RowMotion* of(const QWidget* view);

    // The role whose value names a row across a reset of the model; without one a reset moves nothing.
    void setKeyRole(int role) { keyRole_ = role; }
    // Where an arriving row is drawn from, relative to its place (8 points below by default).
    void setArrivalOffset(QPointF offset) { arrivalOffset_ = offset; }

    // How `index`'s row is drawn now: at rest unless it is arriving or making room.
    MotionPose pose(const QModelIndex& index) const;
    // Whether a row is being drawn arriving or making room.
    bool isMoving() const { return !arrivals_.empty(); }

    // Draws a row in its pose from its construction to its end, for a delegate's paint().
    class Drawing {
    public:
        Drawing(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
        ~Drawing();
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;

    private:
        QPainter* painter_ = nullptr;  // set while a pose is applied
    };

private:
    struct Arrival {
        std::vector<QPersistentModelIndex> rows;
        QVariantAnimation* animation;
        MotionPose from;
    };
    struct ShownRow {
        QString key;
        QRect place;
    };

    bool moves() const;
    int topRow() const;
    int screenfulFrom(int row) const;
    QPixmap pictureOf(const QRect& area) const;
    void leave(const QPixmap& shot, const QRect& area, const QRect& place);
    void arrive(int first, int last);
    void move(int first, int last, const MotionPose& from);
    void end(QVariantAnimation* animation);
    QString keyOf(int row) const;

    void beforeInsert();
    void inserted(const QModelIndex& parent, int first, int last);
    void beforeRemove(const QModelIndex& parent, int first, int last);
    void beforeReset();
    void afterReset();

    QPointer<QAbstractItemView> view_;
    Spring spring_;
    int keyRole_ = -1;
    QPointF arrivalOffset_ = {0, 8};
    std::vector<Arrival> arrivals_;
    int topBeforeInsert_ = -1;
    // What a reset replaces: every key, and the rows shown with the picture of them.
    bool resetWatched_ = false;
    QSet<QString> keysBeforeReset_;
    QMultiHash<QString, QVariantAnimation*> arrivingBeforeReset_;
    std::vector<ShownRow> shownBeforeReset_;
    QPixmap shotBeforeReset_;
    QRect shotArea_;
    int topBeforeReset_ = 0;
};

}  // namespace novra
