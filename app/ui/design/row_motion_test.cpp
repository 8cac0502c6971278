// Rows of a painted list: inserted rows on screen are drawn arriving and come to rest, removed rows leave
// as pictures, a keyed reset moves only what changed, and nothing moves with reduce motion, off screen or
// beyond what the list shows.

#include "app/ui/design/row_motion.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <functional>
#include <map>

#include "app/ui/design/motion.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

using test::ScopedEnvironment;

// The delegate's size hint gives every row this height, so the expected offsets are multiples of
// 20.
constexpr int kRowHeight = 20;

// Paints each row as a black bar and notes how the painter was set for it.
class ProbeDelegate : public QStyledItemDelegate {
public:
    struct Drawn {
        qreal opacity;
        qreal shift;
    };
    // Mutable because paint is const. The key is the row's text, so a row painted again overwrites
    // its earlier entry.
    mutable std::map<QString, Drawn> drawn;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The pose has to be on the painter before its state is noted. The row's own place is in
        // option.rect, not in the transform, so dy is just the shift away from that place: 0 at
        // rest.
        const RowMotion::Drawing drawing(painter, option, index);
        drawn[index.data().toString()] = {painter->opacity(), painter->transform().dy()};
        painter->fillRect(option.rect, Qt::black);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {100, kRowHeight};
    }
};

// Numbered names from 0: rows(3) gives row0, row1 and row2. A prefix of its own keeps a later
// batch distinct, which lookups by name need.
QStringList rows(int count, const QString& prefix = QStringLiteral("row")) {
    QStringList names;
    for (int i = 0; i < count; ++i) names << prefix + QString::number(i);
    return names;
}

// A list of ten rows' height over a string model.
struct Scene {
    // The model is declared before the list and so outlives it; the motion is a child of the list
    // and is deleted with it.
    QStringListModel model;
    QListView list;
    ProbeDelegate delegate;
    RowMotion* motion;

    explicit Scene(const QStringList& names, bool keyed = false) : model(names) {
        // The motion connects to the model before setModel does, so it hears of each change while
        // the view still knows the old places. RowMotion's constructor asserts this order.
        motion = new RowMotion(&list, &model);
        list.setModel(&model);
        list.setItemDelegate(&delegate);
        list.setUniformItemSizes(true);
        list.resize(200, 10 * kRowHeight + 2 * list.frameWidth());
        if (keyed) motion->setKeyRole(Qt::DisplayRole);
    }
    // The motion acts only on a visible list and reads row places from it, so a test that expects
    // movement has to call this first. The forced layout gives the rows their places before the
    // first change.
    bool show() {
        list.show();
        if (!QTest::qWaitForWindowExposed(&list)) return false;
        list.doItemsLayout();  // as drawn once
        return true;
    }
    // Each leaving row is a picture widget in the viewport, found by its object name, so the count
    // is that of rows still fading out.
    int leaving() const {
        return int(list.viewport()->findChildren<QWidget*>(QLatin1String(kMotionSnapshotName)).size());
    }
    // Takes the first row with this name, so the names in a scene have to be unique.
    MotionPose poseOf(const QString& name) const {
        return motion->pose(model.index(int(model.stringList().indexOf(name))));
    }
    // The rows go in as one batch of empty strings and get their names afterwards. The motion
    // therefore sees a single insertion, and since it holds persistent indexes rather than texts,
    // naming the rows does not disturb it.
    void insert(int at, const QStringList& names) {
        model.insertRows(at, int(names.size()));
        for (int i = 0; i < names.size(); ++i) model.setData(model.index(at + i), names[i]);
    }
    // Lays out first so that rows are painted at their current places; grab paints at once, so
    // drawn is filled on return.
    void paint() {
        delegate.drawn.clear();
        list.doItemsLayout();
        list.viewport()->grab();
    }
};

// The pose at the very start of an arrival, with the default offset. Checks right after a change
// can compare exactly, because the animation does not advance until the event loop runs.
const MotionPose kArriving{.opacity = 0, .offset = {0, 8}};

TEST(RowMotionTest, InsertedRowsOnScreenAreDrawnArrivingAndTheRowsBelowMakeRoom) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    Scene scene(rows(5));
    ASSERT_TRUE(scene.show());

    scene.insert(2, {QStringLiteral("new0"), QStringLiteral("new1")});
    EXPECT_EQ(scene.model.rowCount(), 7) << "the rows are in the list at once";
    ASSERT_TRUE(scene.motion->isMoving());
    EXPECT_EQ(scene.poseOf(QStringLiteral("new0")), kArriving);
    EXPECT_EQ(scene.poseOf(QStringLiteral("new1")), kArriving);
    EXPECT_EQ(scene.poseOf(QStringLiteral("row1")), MotionPose{}) << "above the new rows";
    // Two rows of 20 went in above, so row2 moved from 40 to 80 and an offset of -40 draws it at
    // 40 again.
    const MotionPose makingRoom{.offset = {0, -2.0 * kRowHeight}};
    EXPECT_EQ(scene.poseOf(QStringLiteral("row2")), makingRoom) << "drawn where it was";

    scene.paint();
    EXPECT_DOUBLE_EQ(scene.delegate.drawn.at(QStringLiteral("new0")).opacity, 0.0);
    EXPECT_DOUBLE_EQ(scene.delegate.drawn.at(QStringLiteral("new0")).shift, 8.0);
    EXPECT_DOUBLE_EQ(scene.delegate.drawn.at(QStringLiteral("row2")).opacity, 1.0);
    EXPECT_DOUBLE_EQ(scene.delegate.drawn.at(QStringLiteral("row2")).shift, -2.0 * kRowHeight);
    EXPECT_DOUBLE_EQ(scene.delegate.drawn.at(QStringLiteral("row1")).shift, 0.0);

    // qWaitFor runs the event loop, which lets the animations advance; the 5000 ms are only an
    // upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scene.motion->isMoving(); }, 5000));
    EXPECT_EQ(scene.poseOf(QStringLiteral("new0")), MotionPose{});
    scene.paint();
    EXPECT_DOUBLE_EQ(scene.delegate.drawn.at(QStringLiteral("new1")).opacity, 1.0);
}

TEST(RowMotionTest, RemovedRowsOnScreenLeaveAsPicturesAndTheRowsBelowCloseTheGap) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    Scene scene(rows(5));
    ASSERT_TRUE(scene.show());

    scene.model.removeRows(1, 2);
    EXPECT_EQ(scene.model.stringList(), QStringList({"row0", "row3", "row4"}));
    EXPECT_EQ(scene.leaving(), 2);
    // row3 moved up from 60 to 20, so +40 draws it where it was. The move starts before the
    // removal, and the persistent index follows the row to its new number.
    const MotionPose closingTheGap{.offset = {0, 2.0 * kRowHeight}};
    EXPECT_EQ(scene.poseOf(QStringLiteral("row3")), closingTheGap) << "drawn where it was";
    EXPECT_EQ(scene.poseOf(QStringLiteral("row0")), MotionPose{});
    EXPECT_TRUE(QTest::qWaitFor([&] { return scene.leaving() == 0; }, 5000));
}

TEST(RowMotionTest, AKeyedResetMovesOnlyTheRowsThatCameAndWent) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    Scene scene({"a", "b", "c", "d"}, true);
    ASSERT_TRUE(scene.show());

    // setStringList resets the model, so only the keys tell what changed: b is gone and x is new,
    // while a, c and d are in both lists.
    scene.model.setStringList({"a", "x", "c", "d"});
    EXPECT_EQ(scene.leaving(), 1) << "b went";
    EXPECT_EQ(scene.poseOf(QStringLiteral("x")), kArriving);
    for (const char* kept : {"a", "c", "d"}) {
        EXPECT_EQ(scene.poseOf(QLatin1String(kept)), MotionPose{}) << kept;
    }

    // Without a key role beforeReset records nothing, so the same kind of change happens without
    // movement.
    Scene unkeyed({"a", "b"});
    ASSERT_TRUE(unkeyed.show());
    unkeyed.model.setStringList({"a", "x"});
    EXPECT_FALSE(unkeyed.motion->isMoving());
    EXPECT_EQ(unkeyed.leaving(), 0);
}

// A list read anew while rows are still arriving (sorted at the end of a listing): the rows that are
// still there go on arriving where they now are; rows that were at rest stay at rest.
TEST(RowMotionTest, RowsStillArrivingGoOnArrivingAcrossAKeyedReset) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    Scene scene({"b", "d"}, true);
    ASSERT_TRUE(scene.show());
    scene.insert(1, {QStringLiteral("c")});
    scene.insert(0, {QStringLiteral("a")});
    // c is in two moves that add up: its own arrival at +8, and -20 for the row a inserted above
    // it, which gives -12. Its opacity stays 0, as 0 times 1.
    const MotionPose arrivingAndMakingRoom{.opacity = 0, .offset = {0, 8.0 - kRowHeight}};
    ASSERT_EQ(scene.poseOf(QStringLiteral("c")), arrivingAndMakingRoom);

    // The reset invalidates the indexes, so the running moves are tied to rows again by key. c
    // takes up both of its moves at row 1 and a its one at row 3; no key vanished, so no picture
    // is made.
    scene.model.setStringList({"d", "c", "b", "a"});
    EXPECT_TRUE(scene.motion->isMoving());
    EXPECT_EQ(scene.poseOf(QStringLiteral("c")), arrivingAndMakingRoom);
    EXPECT_EQ(scene.poseOf(QStringLiteral("a")), kArriving);
    EXPECT_EQ(scene.leaving(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scene.motion->isMoving(); }, 5000));

    scene.insert(0, {QStringLiteral("e")});
    scene.model.setStringList({"d", "c", "b"});  // "e", still arriving, and "a" went; the others stay
    EXPECT_EQ(scene.leaving(), 2);
    // Only the opacity is checked, because these rows may still be shifted to make room for e.
    for (const char* kept : {"d", "c", "b"}) {
        EXPECT_DOUBLE_EQ(scene.poseOf(QLatin1String(kept)).opacity, 1.0) << kept;
    }
}

TEST(RowMotionTest, NothingMovesWithReduceMotionOrWhenTheListIsNotShown) {
    const std::pair<const char*, std::function<void(Scene&)>> changes[] = {
        {"insert", [](Scene& s) { s.insert(1, {QStringLiteral("new")}); }},
        {"remove", [](Scene& s) { s.model.removeRows(1, 1); }},
        {"reset",
         [](Scene& s) {
             s.model.setStringList({"a", "new"});
         }},
    };
    for (const bool reduce : {true, false}) {
        ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(name) + (reduce ? ", reduce motion" : ", not shown"));
            Scene scene({"a", "b", "c"}, true);
            // In the other round the variable is "0" and the list stays hidden, so being off
            // screen is the only reason for nothing to move.
            if (reduce) {
                ASSERT_TRUE(scene.show());
            }
            change(scene);
            EXPECT_FALSE(scene.motion->isMoving());
            EXPECT_EQ(scene.leaving(), 0);
        }
    }
}

// A change below what the list shows moves nothing; one above it moves at most a screenful.
TEST(RowMotionTest, OnlyRowsOnScreenAreDrawnMoving) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    Scene scene(rows(1000));
    ASSERT_TRUE(scene.show());

    // The viewport shows ten rows and the motion looks as far as row 0 + 200 / 20 + 1 = 11, so
    // changes at 400 and 900 lie beyond it.
    scene.insert(400, rows(500, QStringLiteral("below")));
    scene.model.removeRows(900, 50);
    EXPECT_FALSE(scene.motion->isMoving());
    EXPECT_EQ(scene.leaving(), 0);

    // Of the 300 new rows only 0 to 11 arrive, which leaves above40 at rest. The old rows are
    // pushed out of view and get no move.
    scene.insert(0, rows(300, QStringLiteral("above")));
    EXPECT_EQ(scene.poseOf(QStringLiteral("above0")), kArriving);
    EXPECT_EQ(scene.poseOf(QStringLiteral("above9")), kArriving);
    EXPECT_EQ(scene.poseOf(QStringLiteral("above40")), MotionPose{});
}

}  // namespace
}  // namespace novra
