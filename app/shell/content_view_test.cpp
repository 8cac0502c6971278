/*
 * Drives ContentView and its sidebar through selections, mouse clicks, accessibility actions and
 * deep links, then reads back the section, title, screen and keyboard focus. A fixture supplies
 * the localization, the shared maintenance model and a factory that counts built screens, and the
 * tests construct a view or a bare sidebar on top of it. Focus changes and link requests can
 * arrive through the event loop, so those tests wait or flush posted events before they check.
 */
#include "app/shell/content_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <map>
#include <string>
#include <vector>

#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/shell/navigation_sidebar.h"
#include "app/ui/design/spring.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/motion_probe.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

class ContentViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // NOVRA_SOURCE_DIR must be set in the environment: getenv returns null without it, and a
        // std::string cannot be made from null.
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        // The tests compare titles with English words, so the language is pinned instead of
        // following the machine's.
        localization.setLanguageOverride(AppLanguage::en);
    }
    // The directory is set through a free function, not held by the fixture, so it would carry
    // over into later tests of the same process if it were not reset.
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }

    // Counts the screens built per section, to see that a section's screen is built once and kept.
    SectionScreenFactory countingFactory() {
        // Captures the fixture, which outlives the views because they are locals of the test body.
        // A section's count starts at zero when the map first sees it, so 1 means built exactly
        // once.
        return [this](SidebarSection section, ContentView& view) {
            ++built[section];
            return makeNotBuiltScreen(section, view);
        };
    }

    QModelIndex rowIndex(ContentView& view, SidebarSection section) {
        auto* list = view.sidebar()->list();
        return list->model()->index(SidebarModel::rowOf(section), 0);
    }

    // Needs a view that has been shown, since the position comes from the row's laid-out
    // rectangle. The events go to the viewport, which is where an item view receives its mouse
    // input, and sendEvent delivers them before it returns, so callers can check the result at
    // once.
    void click(ContentView& view, SidebarSection section) {
        auto* list = view.sidebar()->list();
        const QPoint at = list->visualRect(rowIndex(view, section)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // On a release the left button is the cause of the event but is no longer held, hence
        // NoButton for the state.
        QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &press);
        QCoreApplication::sendEvent(list->viewport(), &release);
    }

    // Members are constructed in this order, and the later ones are given the earlier ones:
    // `localization` takes `defaults`, `widgets` takes `group` and `reloader`, and `maintenance`
    // takes four of them. Moving one above what it is given would pass on an object not yet
    // constructed.
    MemoryPreferenceStore defaults;
    LocalizationManager localization{defaults};
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    SystemTasksViewModel maintenance{ScreenServices{defaults, widgets, sounds, runs}};
    std::map<SidebarSection, int> built;
};

TEST_F(ContentViewTest, StartsOnCleanWithItsTitleAndScreen) {
    ContentView view(localization, maintenance);
    EXPECT_EQ(view.selected(), SidebarSection::clean);
    EXPECT_EQ(view.title(), "Clean");
    // The view is not shown in this test: the constructor itself builds the first section's
    // screen.
    ASSERT_NE(view.screen(), nullptr);
    EXPECT_EQ(view.screen()->objectName(), "page.clean");
    EXPECT_FALSE(view.autoStartClean());
    // Written as literals, so a change to the view's minimum size constants has to be made here
    // too.
    EXPECT_EQ(view.minimumSize(), QSize(860, 560));
    EXPECT_EQ(view.sidebar()->width(), 228);
}

// A screen of two buttons: the view gives the keyboard to the first when it shows and finds it
// nowhere, and a button that hides under the focus leaves it on the screen, not on the sidebar.
TEST_F(ContentViewTest, TheKeyboardStartsOnTheScreenAndStaysThereWhenAControlGoes) {
    // The window first shows another view whose focused button goes (the first start's last step).
    QWidget window;
    auto* host = new QVBoxLayout(&window);
    auto* start = new QPushButton(QStringLiteral("Start"));
    host->addWidget(start);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    start->setFocus();
    // Deleting the focused button leaves the window without a focus widget, which is the condition
    // under which the view's show handler gives the keyboard to its screen.
    delete start;
    ASSERT_EQ(window.focusWidget(), nullptr);

    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    // The constructor calls this factory for the starting section, so `first` and `second` are set
    // once `new` returns.
    auto* view = new ContentView(localization, maintenance, [&](SidebarSection, ContentView&) {
        auto* screen = new QWidget;
        auto* column = new QVBoxLayout(screen);
        column->addWidget(first = new QPushButton(QStringLiteral("First")));
        column->addWidget(second = new QPushButton(QStringLiteral("Second")));
        first->setObjectName(QStringLiteral("first"));
        second->setObjectName(QStringLiteral("second"));
        return screen;
    });
    host->addWidget(view);
    view->show();
    ASSERT_NE(first, nullptr);
    // The view hands over the keyboard from a zero-delay timer started in its show event, so the
    // event loop has to run before the focus can be seen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() == first; }, 1000));

    second->setFocus();
    // When a focused widget hides, Qt passes the focus along the tab chain, which may lead out of
    // the screen. The view calls keepFocusWithin on each screen it builds, and this checks the
    // outcome.
    second->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == first; }, 1000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
}

// A section chosen while the keyboard is on the screen (a screen reader's selection, a deep link) brings the
// keyboard to the new screen, not to the sidebar or nowhere; chosen from the sidebar, it stays there.
TEST_F(ContentViewTest, ASectionChosenFromTheScreenTakesTheKeyboardAlong) {
    // Filled by the factory as screens are built, one button per section, so a check can name the
    // screen that should have the keyboard.
    std::map<SidebarSection, QPushButton*> buttons;
    ContentView view(localization, maintenance, [&](SidebarSection section, ContentView&) {
        auto* screen = new QWidget;
        auto* column = new QVBoxLayout(screen);
        column->addWidget(buttons[section] = new QPushButton(QStringLiteral("Go")));
        return screen;
    });
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The keyboard must be on the Clean screen before the next step, because the view only takes
    // it along if the old screen holds it at the moment of the switch.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == buttons[SidebarSection::clean]; }));

    // The new screen is built before select returns, so the map already has its button when the
    // wait reads it. An unknown key would read as null and match a window with no focus at all.
    view.select(SidebarSection::monitor);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget() == buttons[SidebarSection::monitor];
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

    // With the focus on the list, the old screen does not hold it and the view swaps screens
    // without moving the keyboard.
    view.sidebar()->list()->setFocus();
    view.select(SidebarSection::clean);
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a late
    // focus change time to show itself.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::focusWidget(), view.sidebar()->list());

    // A link asks for its screen: the keyboard goes there, also from the sidebar.
    view.openUrl("novra://duplicates");
    // Unlike select alone, openUrl focuses the screen's main control after selecting, so the focus
    // left on the list above does not hold it back.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget() == buttons[SidebarSection::duplicates];
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

TEST_F(ContentViewTest, RowsCarryTheSidebarOrderTitlesAndIdentifiers) {
    ContentView view(localization, maintenance);
    auto* model = view.sidebar()->list()->model();
    std::vector<std::string> identifiers, titles;
    for (int row = 0; row < model->rowCount(); ++row) {
        identifiers.push_back(
            model->index(row, 0).data(SidebarModel::IdentifierRole).toString().toStdString());
        titles.push_back(model->index(row, 0).data(Qt::DisplayRole).toString().toStdString());
    }
    // Identifiers and titles are separate: the second row is "nav.applications" but reads "Apps".
    // Both lists also fix the row order.
    EXPECT_EQ(identifiers,
              (std::vector<std::string>{"nav.clean", "nav.applications", "nav.analyze", "nav.monitor",
                                        "nav.projects", "nav.duplicates", "nav.photos", "nav.aiData"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Clean", "Apps", "Analyze", "Monitor", "Projects",
                                                "Duplicates", "Photos", "AI Data"}));
    auto* settings = view.findChild<QPushButton*>("nav.settings");
    ASSERT_NE(settings, nullptr);
    // Return on the focused entry opens the settings, as a click does.
    view.show();
    int settingsRequests = 0;
    QObject::connect(&view, &ContentView::settingsRequested, [&] { ++settingsRequests; });
    // Only the press is sent, with no release, so the entry has to act on the press itself.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(settings, &press);
    EXPECT_EQ(settingsRequests, 1);

    // The same index is read under two environments and must answer differently, so the role has
    // to look at the variable on each read and not remember the first answer.
    const QModelIndex monitor = rowIndex(view, SidebarSection::monitor);
    {
        test::ScopedEnvironment env("NOVRA_EXPOSE_IDENTIFIERS", "1");
        EXPECT_EQ(monitor.data(Qt::AccessibleDescriptionRole).toString(), "nav.monitor");
    }
    test::ScopedEnvironment env("NOVRA_EXPOSE_IDENTIFIERS", std::nullopt);
    EXPECT_FALSE(monitor.data(Qt::AccessibleDescriptionRole).isValid());
}

TEST_F(ContentViewTest, ASelectionChangeSwitchesThePageAndTitleAndKeepsEachScreen) {
    ContentView view(localization, maintenance, countingFactory());
    std::vector<QString> titles;
    // Connected after construction, and the constructor emits no title, so the list holds only the
    // switches made below.
    QObject::connect(&view, &ContentView::titleChanged, [&](const QString& t) { titles.push_back(t); });

    // As the accessibility bus does it: the list's table interface clears the selection, then adds
    // the row; the current row does not move.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.sidebar()->list());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    ASSERT_TRUE(list->tableInterface()->selectRow(SidebarModel::rowOf(SidebarSection::duplicates)));
    EXPECT_EQ(view.selected(), SidebarSection::duplicates);
    EXPECT_EQ(view.screen()->objectName(), "page.duplicates");
    // A QPointer turns null if its widget is deleted, so a screen thrown away on leaving the
    // section would be noticed instead of leaving a dangling pointer.
    const QPointer<QWidget> duplicates = view.screen();

    // A row's own "Toggle" action selects it the same way.
    QAccessibleInterface* photos =
        list->tableInterface()->cellAt(SidebarModel::rowOf(SidebarSection::photos), 0);
    ASSERT_NE(photos, nullptr);
    ASSERT_NE(photos->actionInterface(), nullptr);
    photos->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(view.selected(), SidebarSection::photos);
    view.select(SidebarSection::duplicates);

    view.select(SidebarSection::clean);
    // Four switches give four titles: the table row, the toggle action and the two select calls.
    // "Duplicates" appears twice because a kept screen still announces its title when it returns.
    EXPECT_EQ(titles, (std::vector<QString>{"Duplicates", "Photos", "Duplicates", "Clean"}));
    // Coming back shows the same screen, with whatever review it holds; only the shown one is visible.
    EXPECT_EQ(built[SidebarSection::clean], 1);
    EXPECT_EQ(built[SidebarSection::duplicates], 1);
    ASSERT_FALSE(duplicates.isNull());
    EXPECT_TRUE(duplicates->isHidden());
    view.select(SidebarSection::duplicates);
    EXPECT_EQ(view.screen(), duplicates.data());
    EXPECT_FALSE(duplicates->isHidden());
    EXPECT_EQ(built[SidebarSection::duplicates], 1);
}

// The selected row's glass moves from the row selected before to the new one along the list spring, while
// the new row is selected at once; with reduce motion the glass is behind the new row at once.
TEST_F(ContentViewTest, TheSelectionGlassMovesToTheNewRowOnlyWithoutReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        // Set before the sidebar is constructed and restored at the end of each pass, so neither
        // pass sees the other's setting.
        test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        NavigationSidebar sidebar(localization);
        sidebar.resize(228, 560);
        sidebar.setSelected(SidebarSection::clean);
        sidebar.show();
        // Lets pending layout and show events run, so that the row rectangles read below are real.
        QApplication::processEvents();
        QListView* list = sidebar.list();
        const auto rowCentre = [&](SidebarSection section) {
            // Converted to QRectF before taking the centre, as QRect's own centre is rounded to
            // whole pixels: for a row at 0 with height 32 it gives 15, where QRectF gives 16.
            return QRectF(list->visualRect(list->model()->index(SidebarModel::rowOf(section), 0))).center();
        };
        ASSERT_TRUE(sidebar.selectionGlass());
        EXPECT_FALSE(sidebar.selectionGlassMoves()) << "the first selection is placed at once";
        // A copy, so it keeps the starting rectangle while the glass moves on.
        const QRectF atClean = *sidebar.selectionGlass();
        EXPECT_EQ(atClean.center(), rowCentre(SidebarSection::clean));

        sidebar.setSelected(SidebarSection::photos);
        EXPECT_EQ(list->currentIndex().row(), SidebarModel::rowOf(SidebarSection::photos));
        // The row is current in both passes; only the glass differs, still travelling with motion
        // and already in place without.
        EXPECT_EQ(sidebar.selectionGlassMoves(), !reduce);
        if (reduce) {
            EXPECT_EQ(sidebar.selectionGlass()->center(), rowCentre(SidebarSection::photos));
            continue;
        }
        auto* move = list->findChild<QVariantAnimation*>();
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->duration(), Spring::listChange().durationMs());
        // Paused so the position depends on the times set here and not on how fast the machine
        // runs.
        move->pause();
        move->setCurrentTime(0);
        EXPECT_EQ(*sidebar.selectionGlass(), atClean);
        // A quarter of the way the glass must be strictly between the two rows, which a jump to
        // either end would fail.
        move->setCurrentTime(move->duration() / 4);
        const qreal between = sidebar.selectionGlass()->center().y();
        EXPECT_GT(between, rowCentre(SidebarSection::clean).y());
        EXPECT_LT(between, rowCentre(SidebarSection::photos).y());
        EXPECT_EQ(sidebar.selectionGlass()->size(), atClean.size());
        // Rewound and resumed so that the recorded frames show the move from its beginning.
        move->setCurrentTime(0);
        move->resume();
        test::recordFrames(sidebar, QString::fromStdString(test::screenshotFolder() + "/motion/sidebar"),
                           QStringLiteral("selection-moves"));
        // Setting the time to the full duration makes Qt stop the animation, so the end state can
        // be checked however far the recording got.
        move->setCurrentTime(move->duration());
        EXPECT_FALSE(sidebar.selectionGlassMoves());
        EXPECT_EQ(sidebar.selectionGlass()->center(), rowCentre(SidebarSection::photos));
    }
}

TEST_F(ContentViewTest, ClickingAnyRowLowersTheAutomaticScanEvenTheSelectedOne) {
    ContentView view(localization, maintenance, countingFactory());
    // Shown at a fixed size so the rows have rectangles to click on.
    view.resize(1200, 800);
    view.show();

    view.setAutoStartClean(true);
    click(view, SidebarSection::clean);  // already selected: no selection change, still a choice
    // The sidebar's handler lowers the flag before it calls select, and select returns early for
    // the section already shown, so the flag falls while the screen is left alone.
    EXPECT_FALSE(view.autoStartClean());
    EXPECT_EQ(built[SidebarSection::clean], 1);

    view.setAutoStartClean(true);
    click(view, SidebarSection::analyze);
    EXPECT_FALSE(view.autoStartClean());
    EXPECT_EQ(view.selected(), SidebarSection::analyze);
    EXPECT_EQ(view.title(), "Analyze");
}

TEST_F(ContentViewTest, DeepLinksSelectTheirSectionAndQuickCleanBringsCleanForward) {
    ContentView view(localization, maintenance);
    view.openUrl("novra://photos");
    EXPECT_EQ(view.selected(), SidebarSection::photos);

    view.openUrl("novra://quickclean");
    EXPECT_EQ(view.selected(), SidebarSection::clean);
    EXPECT_FALSE(maintenance.quickCleanRequested());  // posted, not yet run
    // Runs the posted request without entering an event loop. The selection above needed no flush,
    // since the link switches section before openUrl returns.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(maintenance.quickCleanRequested());

    // The Clean screen takes the request; a later one while Analyze shows brings Clean forward.
    maintenance.setQuickCleanRequested(false);
    view.select(SidebarSection::analyze);
    // The view's handler selects Clean while the flag is being set, so nothing has to be flushed
    // before the check.
    maintenance.setQuickCleanRequested(true);
    EXPECT_EQ(view.selected(), SidebarSection::clean);

    view.openUrl("novra://preview");
    // The flag is read only after posted work has run; the plain clean link further down has
    // lowered it by the time openUrl returns.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(view.autoStartClean());
    // Projects has a row in the sidebar, but that does not make it a link: the raised flag stays
    // as the preview link left it.
    view.openUrl("novra://projects");  // no route: nothing changes
    EXPECT_TRUE(view.autoStartClean());
    view.openUrl("novra://clean");
    EXPECT_FALSE(view.autoStartClean());
}

TEST_F(ContentViewTest, ARequestPendingBeforeTheViewExistedSelectsCleanWhenItShows) {
    // Raised before the view exists, so the handler connected in its constructor never hears this
    // change; the show event has to look at the flag itself.
    maintenance.setQuickCleanRequested(true);
    ContentView view(localization, maintenance);
    // Moves away from the starting section, as Clean would otherwise be selected at the end
    // without the pending request having done anything.
    view.select(SidebarSection::monitor);
    view.show();
    EXPECT_EQ(view.selected(), SidebarSection::clean);
}

}  // namespace
}  // namespace novra
