// The frame of a review screen: however many changes come in one event-loop turn, the screen refreshes
// once; pages show one at a time, and the warning over them shows only while it holds a text.

#include "app/ui/design/review_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "app/ui/design/confirmation_dialog.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"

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

// A window of a sidebar button beside a screen whose two pages hold buttons.
struct FocusStage {
    FocusStage() {
        auto* row = new QHBoxLayout(&window);
        sidebar = new QPushButton(QStringLiteral("Clean"));
        row->addWidget(sidebar);
        row->addWidget(screen = new CountingScreen);
        auto* landing = new QVBoxLayout(screen->first);
        landing->addWidget(scan = new QPushButton(QStringLiteral("Scan")));
        auto* review = new QVBoxLayout(screen->second);
        review->addWidget(back = new QPushButton(QStringLiteral("Back")));
        review->addWidget(move = new QPushButton(QStringLiteral("Move to Trash")));
        for (QPushButton* button : {sidebar, scan, back, move}) button->setObjectName(button->text());
        window.resize(700, 400);
        window.show();
        window.activateWindow();
    }
    QWidget window;
    CountingScreen* screen;
    QPushButton* sidebar;
    QPushButton* scan;
    QPushButton* back;
    QPushButton* move;
};

TEST(ReviewScreenTest, APageThatReplacesTheFocusedOneHandsTheFocusToItsMainControl) {
    FocusStage stage;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage.window));
    stage.scan->setFocus();
    stage.screen->showPage(stage.screen->second);
    EXPECT_EQ(QApplication::focusWidget(), stage.back) << "the first control of the page, not the sidebar";

    stage.screen->showPage(stage.screen->first);
    setMainControl(stage.screen->second, stage.move);
    stage.scan->setFocus();
    stage.screen->showPage(stage.screen->second);
    EXPECT_EQ(QApplication::focusWidget(), stage.move) << "the page's named main control";

    stage.sidebar->setFocus();
    stage.screen->showPage(stage.screen->first);
    EXPECT_EQ(QApplication::focusWidget(), stage.sidebar) << "focus held elsewhere stays there";
}

// Escape closes a sheet; the button that opened it has the focus again, also when the screen disabled
// it while the sheet asked.
TEST(ReviewScreenTest, ClosingASheetGivesTheFocusBackToTheControlThatOpenedIt) {
    FocusStage stage;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage.window));
    stage.screen->showPage(stage.screen->second);
    stage.move->setFocus();
    ConfirmationDialog sheet(&stage.window);
    auto* layout = new QVBoxLayout(&sheet);
    layout->addWidget(new QPushButton(QStringLiteral("Cancel")));
    QObject::connect(&sheet, &QDialog::rejected, stage.move, [&] { stage.move->setEnabled(true); });
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    stage.move->setEnabled(false);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    // The window's focus: what has the keyboard once the window under the sheet is active again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage.window.focusWidget() == stage.move; }, 1000))
        << "focus is on "
        << (stage.window.focusWidget() ? stage.window.focusWidget()->metaObject()->className() : "nothing");
}

// A control that hides or turns disabled under the focus hands it to the nearest control around it on
// the same screen, not to the next widget of the window (the sidebar).
TEST(ReviewScreenTest, AVanishingControlLeavesTheFocusOnItsScreen) {
    struct Case {
        const char* name;
        std::function<void(FocusStage&)> vanish;
        std::function<void(FocusStage&)> afterwards;  // the run ends
        std::function<QWidget*(FocusStage&)> expected;
    };
    const auto none = [](FocusStage&) {};
    for (const Case& c : {
             Case{"the focused button turns disabled", [](FocusStage& s) { s.move->setEnabled(false); }, none,
                  [](FocusStage& s) -> QWidget* { return s.back; }},
             Case{"the focused button hides", [](FocusStage& s) { s.move->hide(); }, none,
                  [](FocusStage& s) -> QWidget* { return s.back; }},
             Case{"its row is rebuilt", [](FocusStage& s) { delete s.move; }, none,
                  [](FocusStage& s) -> QWidget* { return s.back; }},
             Case{"a run disables the whole page", [](FocusStage& s) { s.screen->second->setEnabled(false); },
                  [](FocusStage& s) {
                      setMainControl(s.screen->second, s.move);
                      s.screen->second->setEnabled(true);
                  },
                  [](FocusStage& s) -> QWidget* { return s.move; }},
             Case{"the screen itself hides (another section)", [](FocusStage& s) { s.screen->hide(); }, none,
                  [](FocusStage& s) -> QWidget* { return s.sidebar; }},
         }) {
        SCOPED_TRACE(c.name);
        FocusStage stage;
        keepFocusWithin(stage.screen);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage.window));
        stage.screen->showPage(stage.screen->second);
        stage.move->setFocus();
        c.vanish(stage);
        QApplication::processEvents();
        c.afterwards(stage);
        QWidget* expected = c.expected(stage);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }, 1000))
            << "focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "nothing");
    }
}

// A sheet whose opener hid while it asked (the step it confirmed emptied the page) leaves the focus on
// the nearest control of the page, not on the sidebar.
TEST(ReviewScreenTest, ClosingASheetWhoseOpenerHidFocusesTheNearestControl) {
    FocusStage stage;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage.window));
    stage.screen->showPage(stage.screen->second);
    stage.move->setFocus();
    ConfirmationDialog sheet(&stage.window);
    auto* layout = new QVBoxLayout(&sheet);
    layout->addWidget(new QPushButton(QStringLiteral("Cancel")));
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    stage.move->hide();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage.window.focusWidget() == stage.back; }, 1000))
        << "focus is on "
        << (stage.window.focusWidget() ? stage.window.focusWidget()->objectName().toStdString() : "nothing");
}

}  // namespace
}  // namespace novra
