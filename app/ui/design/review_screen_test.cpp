// The frame of a review screen: however many changes come in one event-loop turn, the screen refreshes
// once; pages show one at a time, and the warning over them shows only while it holds a text.

#include "app/ui/design/review_screen.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "app/ui/design/notice.h"

namespace novra {
namespace {

class CountingScreen : public ReviewScreen {
public:
    CountingScreen() : ReviewScreen(QStringLiteral("shelf")) {
        first = addPage(new QWidget);
        second = addPage(new QWidget);
    }
    using ReviewScreen::shownPage;
    using ReviewScreen::showPage;
    int refreshes = 0;
    QWidget* first;
    QWidget* second;

protected:
    void refresh() override { ++refreshes; }
};

TEST(ReviewScreenTest, ManyChangesInOneTurnRefreshOnceAndPagesShowOneAtATime) {
    CountingScreen screen;
    screen.resize(600, 400);
    screen.show();
    for (int i = 0; i < 5; ++i) screen.scheduleRefresh();
    EXPECT_EQ(screen.refreshes, 0) << "not before the turn ends";
    QApplication::processEvents();
    EXPECT_EQ(screen.refreshes, 1);
    screen.scheduleRefresh();
    QApplication::processEvents();
    EXPECT_EQ(screen.refreshes, 2) << "a later change refreshes again";

    EXPECT_EQ(screen.shownPage(), screen.first);
    screen.showPage(screen.second);
    EXPECT_TRUE(screen.second->isVisible());
    EXPECT_FALSE(screen.first->isVisible());

    EXPECT_EQ(screen.unreadableNotice()->objectName(), "shelf.unreadable");
    EXPECT_TRUE(screen.unreadableNotice()->isHidden());
    screen.unreadableNotice()->setNotice(QStringLiteral("Some folders could not be read: ~/locked"));
    EXPECT_TRUE(screen.unreadableNotice()->isVisible());
    EXPECT_LT(screen.unreadableNotice()->y(), screen.second->mapTo(&screen, QPoint()).y())
        << "above the pages";
}

}  // namespace
}  // namespace novra
