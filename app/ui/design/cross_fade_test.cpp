// A cross-fade fades out the picture the window shows of the area, taken from what the window already
// holds, so the old page is not drawn again for it; only when the window cannot show the area whole (a
// widget over it, a size not yet drawn) is the page drawn anew for its picture. Either way the picture is
// the page as drawn, nothing over it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "app/ui/design/motion.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

// A page that counts its drawings: its leading half red, its trailing half blue.
class CountedPage : public QWidget {
public:
    int drawings = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++drawings;
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
    }
};

struct FadeWindow {
    QWidget window;
    QStackedWidget* pages = new QStackedWidget;
    CountedPage* first = new CountedPage;
    QLabel* second = new QLabel(QStringLiteral("Second page"));
    // Over part of the pages, out of the layout; hidden until a case shows it.
    QLabel* cover = new QLabel(QStringLiteral("Over the pages"), &window);

    FadeWindow() {
        pages->addWidget(first);
        pages->addWidget(second);
        (new QVBoxLayout(&window))->addWidget(pages);
        window.resize(360, 240);
        cover->setAutoFillBackground(true);
        cover->setGeometry(20, 20, 120, 40);
        cover->hide();
    }
};

struct FadeCase {
    const char* name;
    std::function<void(FadeWindow&)> before;  // after the window was drawn
    int drawingsForThePicture;
};

const FadeCase kFadeCases[] = {
    {"shown whole", [](FadeWindow&) {}, 0},
    {"partly covered",
     [](FadeWindow& w) {
         w.cover->show();
         w.cover->raise();
         QApplication::processEvents();
     },
     1},
    {"resized, not yet drawn at its size", [](FadeWindow& w) { w.window.resize(320, 200); }, 1},
};

TEST(CrossFadeTest, TakesWhatTheWindowShowsAndDrawsThePageOnlyWhenItCannot) {
    test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    for (const FadeCase& c : kFadeCases) {
        SCOPED_TRACE(c.name);
        FadeWindow w;
        w.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
        QApplication::processEvents();
        c.before(w);
        const QImage page = w.first->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int drawings = w.first->drawings;

        crossFadeTo(w.pages, w.second);

        EXPECT_EQ(w.pages->currentWidget(), w.second);
        EXPECT_EQ(w.first->drawings, drawings + c.drawingsForThePicture);
        auto* picture = w.window.findChild<QWidget*>(QLatin1String(kMotionSnapshotName));
        ASSERT_NE(picture, nullptr);
        // The picture covers the page's place, and only that.
        EXPECT_EQ(picture->geometry(), w.pages->geometry());
        const QImage faded = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(faded, page);
    }
}

}  // namespace
}  // namespace novra
