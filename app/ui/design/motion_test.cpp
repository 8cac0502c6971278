// The common moves: with reduce motion on or off screen each lands on its final state at once; with
// motion each puts its final state in place at once (where clicks land) and its drawing reaches rest.
// A widget with a graphics effect of its own keeps it; the motion effect draws the poses it is given,
// paints the widget again only when it changes, and repaints no more than the widget while it fades.

#include "app/ui/design/motion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/ui/design/hover_scale.h"
#include "app/ui/design/motion_effect.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

using test::ScopedEnvironment;

// A window with two pages in a stack, a row and a banner below them.
struct Scene {
    QWidget window;
    QStackedWidget* pages = new QStackedWidget;
    QLabel* first = new QLabel(QStringLiteral("First page"));
    QPushButton* second = new QPushButton(QStringLiteral("Second page"));
    QPushButton* row = new QPushButton(QStringLiteral("Row"));
    QLabel* banner = new QLabel(QStringLiteral("Moved to the Trash"));

    Scene() {
        pages->addWidget(first);
        pages->addWidget(second);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(pages);
        column->addWidget(row);
        column->addWidget(banner);
        window.resize(360, 240);
    }

    bool drawsAtRest() const {
        const QList<QWidget*> widgets = window.findChildren<QWidget*>();
        return std::none_of(widgets.begin(), widgets.end(), [](const QWidget* widget) {
            return MotionEffect::of(widget) || widget->objectName() == QLatin1String(kMotionSnapshotName);
        });
    }
};

struct MoveCase {
    const char* name;
    std::function<void(Scene&)> before;  // the state the move starts from
    std::function<void(Scene&)> move;
    std::function<bool(Scene&)> done;  // the final state
};

const MoveCase kMoves[] = {
    {"page cross-fade", [](Scene&) {}, [](Scene& s) { crossFadeTo(s.pages, s.second); },
     [](Scene& s) { return s.pages->currentWidget() == s.second; }},
    {"slide in", [](Scene& s) { s.row->hide(); }, [](Scene& s) { slideIn(s.row); },
     [](Scene& s) { return s.row->isVisibleTo(&s.window); }},
    {"shrink out", [](Scene&) {}, [](Scene& s) { shrinkOut(s.row); },
     [](Scene& s) { return !s.row->isVisibleTo(&s.window); }},
    {"banner in", [](Scene& s) { s.banner->hide(); }, [](Scene& s) { bannerIn(s.banner); },
     [](Scene& s) { return s.banner->isVisibleTo(&s.window); }},
    {"banner out", [](Scene&) {}, [](Scene& s) { bannerOut(s.banner, Qt::TopEdge); },
     [](Scene& s) { return !s.banner->isVisibleTo(&s.window); }},
};

TEST(MotionTest, EveryMoveLandsAtOnceWithReduceMotionOrOffScreen) {
    for (const bool reduce : {true, false}) {
        ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        for (const MoveCase& c : kMoves) {
            SCOPED_TRACE(std::string(c.name) + (reduce ? ", reduce motion" : ", window not shown"));
            Scene scene;
            if (reduce) {
                scene.window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
            }
            c.before(scene);
            c.move(scene);
            EXPECT_TRUE(c.done(scene));
            EXPECT_TRUE(scene.drawsAtRest());
        }
    }
}

TEST(MotionTest, EveryMoveSetsItsFinalStateAtOnceAndItsDrawingComesToRest) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
        c.before(scene);
        QApplication::processEvents();
        c.move(scene);
        EXPECT_TRUE(c.done(scene));
        EXPECT_FALSE(scene.drawsAtRest()) << "no move drawn";
        EXPECT_TRUE(QTest::qWaitFor([&] { return scene.drawsAtRest(); }, 5000));
        EXPECT_TRUE(c.done(scene));
    }
}

// A window closing hides its widgets one after another; a banner sent out from one of their hide events
// (a screen dismissing its toast as it goes) leaves at once, drawing no picture over a parent that is
// already hidden.
TEST(MotionTest, ABannerSentOutWhileItsWindowClosesLeavesAtOnce) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    struct OnHide : QObject {
        QWidget* banner = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Hide) bannerOut(banner, Qt::BottomEdge);
            return QObject::eventFilter(watched, event);
        }
    } onHide;
    onHide.banner = scene.banner;
    scene.row->installEventFilter(&onHide);

    scene.window.close();

    EXPECT_TRUE(scene.banner->isHidden());
    EXPECT_TRUE(scene.drawsAtRest());
}

// While a move is drawn, clicks land on the final state: the new page, the row at its place; a
// leaving picture takes none.
TEST(MotionTest, ClicksReachTheFinalStateWhileAMoveIsDrawn) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    Scene scene;
    scene.row->hide();
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));

    crossFadeTo(scene.pages, scene.second);
    slideIn(scene.row);
    scene.window.layout()->activate();
    ASSERT_NE(scene.window.findChild<QWidget*>(QLatin1String(kMotionSnapshotName)), nullptr);
    const QPoint onSecond = scene.second->mapTo(&scene.window, scene.second->rect().center());
    EXPECT_EQ(scene.window.childAt(onSecond), scene.second);
    EXPECT_EQ(scene.window.childAt(scene.row->geometry().center()), scene.row);
    int clicks = 0;
    QObject::connect(scene.second, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(scene.second, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    const QPoint rowPlace = scene.row->geometry().center();
    shrinkOut(scene.row);
    auto* picture = scene.window.findChild<QWidget*>(QLatin1String(kMotionSnapshotName));
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(scene.window.childAt(rowPlace), picture);
    EXPECT_NE(scene.window.childAt(rowPlace), scene.row);
}

// A widget that has a graphics effect, or sits in one, is not given another: it only shows its end.
TEST(MotionTest, AWidgetWithAnEffectOfItsOwnKeepsIt) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    auto* own = new QGraphicsOpacityEffect(scene.row);
    scene.row->setGraphicsEffect(own);
    scene.row->hide();
    slideIn(scene.row);
    EXPECT_TRUE(scene.row->isVisible());
    EXPECT_EQ(scene.row->graphicsEffect(), own);

    auto* around = new QGraphicsOpacityEffect(scene.pages);
    scene.pages->setGraphicsEffect(around);
    EXPECT_EQ(MotionEffect::on(scene.first), nullptr) << "inside another effect";
    scene.pages->setGraphicsEffect(nullptr);
    auto* inside = new QGraphicsOpacityEffect(scene.second);
    scene.second->setGraphicsEffect(inside);
    EXPECT_EQ(MotionEffect::on(scene.pages), nullptr) << "around another effect";
    crossFadeTo(scene.pages, scene.second);
    EXPECT_EQ(scene.pages->currentWidget(), scene.second);
    EXPECT_EQ(scene.second->graphicsEffect(), inside);
}

// The effect draws a widget faded, shifted and scaled about its centre.
TEST(MotionTest, TheMotionEffectDrawsItsPose) {
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    window.resize(120, 120);
    auto* block = new QWidget(&window);
    block->setAutoFillBackground(true);
    block->setPalette(QPalette(Qt::black));
    block->setGeometry(40, 40, 40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MotionEffect* effect = MotionEffect::on(block);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(MotionEffect::on(block), effect);

    struct PoseCase {
        const char* name;
        MotionPose pose;
        QPoint inked;
        QPoint blank;
    };
    const PoseCase cases[] = {
        {"rest", {}, {42, 42}, {38, 42}},
        {"shifted down", {.offset = {0, 30}}, {60, 105}, {60, 45}},
        {"shifted left", {.offset = {-30, 0}}, {15, 60}, {75, 60}},
        {"half size", {.scale = 0.5}, {60, 60}, {43, 43}},
        {"grown", {.scale = 1.5}, {32, 32}, {25, 25}},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.name);
        effect->setPose(c.pose);
        const QImage image = window.grab().toImage();
        EXPECT_LT(qGray(image.pixel(c.inked)), 60);
        EXPECT_GT(qGray(image.pixel(c.blank)), 200);
    }
    effect->setPose({.opacity = 0});
    EXPECT_GT(qGray(window.grab().toImage().pixel(60, 60)), 200) << "faded out";
    effect->setPose({.opacity = 0.5});
    const int half = qGray(window.grab().toImage().pixel(60, 60));
    EXPECT_GT(half, 90);
    EXPECT_LT(half, 170);
}

// A plain colour that counts how often it is painted.
class Swatch : public QWidget {
public:
    explicit Swatch(QWidget* parent, QColor colour) : QWidget(parent), colour(colour) {}
    QColor colour;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

// Draws the window's pending updates as the event loop would, without letting any timer fire.
void drawPendingFrame() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

// While only its pose changes, the effect draws the picture it took of the widget; a change inside the
// widget in the middle of a move shows in the next frame.
TEST(MotionTest, TheMotionEffectPaintsTheWidgetAgainOnlyWhenItChanges) {
    QWidget window;
    Swatch background(nullptr, Qt::white);
    background.setParent(&window);
    background.setGeometry(0, 0, 120, 120);
    auto* page = new QWidget(&window);
    page->setGeometry(20, 20, 80, 80);
    auto* inside = new Swatch(page, Qt::black);
    inside->setGeometry(0, 0, 80, 80);
    window.resize(120, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MotionEffect* effect = MotionEffect::on(page);
    ASSERT_NE(effect, nullptr);
    const auto drawnGray = [&] { return qGray(window.grab().toImage().pixel(60, 60)); };

    effect->setPose({.opacity = 0.5});
    drawPendingFrame();
    const int taken = inside->paints;
    const int half = drawnGray();
    for (const qreal opacity : {0.6, 0.7, 0.8}) {
        effect->setPose({.opacity = opacity});
        drawPendingFrame();
    }
    EXPECT_EQ(inside->paints, taken) << "painted again though only the pose changed";
    EXPECT_LT(drawnGray(), half - 40) << "the later pose is drawn";

    inside->colour = Qt::white;
    inside->update();
    drawPendingFrame();
    EXPECT_GT(inside->paints, taken);
    EXPECT_GT(drawnGray(), 240) << "the change inside is drawn";
}

// A fade redraws the fading widget's area and no more; a shift redraws around it, where it was.
TEST(MotionTest, AFadeRepaintsOnlyTheFadingWidget) {
    QWidget window;
    auto* page = new Swatch(&window, Qt::black);
    page->setGeometry(10, 10, 50, 50);
    auto* beside = new Swatch(&window, Qt::white);
    beside->setGeometry(70, 10, 40, 50);
    window.resize(120, 70);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MotionEffect* effect = MotionEffect::on(page);
    ASSERT_NE(effect, nullptr);
    drawPendingFrame();

    const int besidePaints = beside->paints;
    const int pagePaints = page->paints;
    effect->setPose({.opacity = 0.5});
    drawPendingFrame();
    effect->setPose({.opacity = 0.7});
    drawPendingFrame();
    EXPECT_GT(page->paints, pagePaints) << "the fading widget is drawn";
    EXPECT_EQ(beside->paints, besidePaints);

    effect->setPose({.opacity = 0.7, .offset = {4, 0}});
    drawPendingFrame();
    EXPECT_GT(beside->paints, besidePaints) << "a shift redraws its parent";
}

TEST(MotionTest, HoverScalesOnlyWithMotion) {
    QWidget window;
    auto* region = new QWidget(&window);
    region->setGeometry(20, 20, 100, 60);
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    HoverScale* hover = HoverScale::attach(region, 0.992);
    EXPECT_EQ(HoverScale::attach(region, 1.012), hover) << "one per widget";
    const auto enter = [&] {
        QEnterEvent event(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
        QApplication::sendEvent(region, &event);
    };
    const auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(region, &event);
    };

    {
        ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "1");
        enter();
        EXPECT_TRUE(hover->isHovered());
        EXPECT_EQ(hover->drawnScale(), 1.0);
        EXPECT_EQ(MotionEffect::of(region), nullptr);
        leave();
        EXPECT_FALSE(hover->isHovered());
    }

    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    enter();
    ASSERT_NE(MotionEffect::of(region), nullptr);
    EXPECT_TRUE(MotionEffect::of(region)->isMoving());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hover->drawnScale() == 1.012; }, 5000));
    leave();
    EXPECT_TRUE(QTest::qWaitFor([&] { return MotionEffect::of(region) == nullptr; }, 5000));
    EXPECT_EQ(hover->drawnScale(), 1.0);
}

}  // namespace
// When a hovered region is hidden with the pointer over one of its parts, the pointer leaves the region
// while the toolkit still walks the region's children to hide them, its scale effect among them: the
// effect stays until the walk is done, and goes a turn later.
TEST(MotionTest, AHoveredRegionHiddenUnderThePointerKeepsItsEffectUntilItsPartsAreHidden) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    // A part that, hidden, hands the pointer's leaving on to its region, as the toolkit does for the
    // widget under the pointer; it notes whether the region's effect was still there then.
    class Part : public QWidget {
    public:
        using QWidget::QWidget;
        QPointer<MotionEffect> effect;
        bool effectLivedThroughHiding = false;

    protected:
        void hideEvent(QHideEvent* event) override {
            QWidget::hideEvent(event);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(parentWidget(), &leave);
            effectLivedThroughHiding = !effect.isNull();
        }
    };
    QWidget window;
    auto* region = new QWidget(&window);
    region->setGeometry(20, 20, 100, 60);
    auto* part = new Part(region);
    part->setGeometry(10, 10, 40, 20);
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    HoverScale* hover = HoverScale::attach(region, 0.992);
    QEnterEvent enter(QPointF(15, 15), QPointF(35, 35), QPointF(35, 35));
    QApplication::sendEvent(region, &enter);
    part->effect = MotionEffect::of(region);
    ASSERT_NE(part->effect, nullptr);

    window.hide();
    EXPECT_TRUE(part->effectLivedThroughHiding);
    EXPECT_FALSE(hover->isHovered());
    EXPECT_EQ(hover->drawnScale(), 1.0) << "drawn at rest at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return MotionEffect::of(region) == nullptr; }, 5000));
}

}  // namespace novra
