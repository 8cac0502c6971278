/*
 * Drives the analyzer's screen and its row list over folders and files made on disk for each test,
 * and checks what is shown, what lands in the Trash and what the keyboard and a screen reader get.
 * Most tests build a screen with show(), act on its model or widgets, wait with processEventsUntil
 * for the model's loading or executing flag to fall, and call refresh() before reading widgets,
 * because the screen redraws from the event loop. Listing, searching and moving can be replaced
 * through AnalyzeSources, which lets a test hold a run halfway. Other tests use AnalyzeRowsModel
 * and AnalyzeRowsView alone with invented rows. The last suite follows accessibility elements
 * through the life of their rows and list.
 */
#include "app/features/analyze/analyze_view.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/localization_manager.h"
#include "app/engines/scan_errors.h"
#include "app/features/analyze/analyze_rows.h"
#include "app/features/analyze/model/analyze_test_fixture.h"
#include "app/features/analyze/overview_storage_landscape.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/row_motion.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/desktop/item_revealer.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "tests/support/accessibility_reader.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/held_run_progress.h"
#include "tests/support/motion_probe.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using test::processEventsUntil;

// Puts a staged AnalyzeView on top of the analyze fixture. One screen exists at a time, held by
// `stage`; settings, revealer and announcer belong to the test, so what they recorded can be read
// after the screen has acted.
class AnalyzeViewTest : public test::AnalyzeFixture {
protected:
    // Whether rows of `list` are drawn arriving, and leaving.
    static bool rowsArrive(const AnalyzeRowsView* list) {
        // A list for which of() finds no RowMotion counts as still, so a check that nothing
        // arrives also holds for a list that never moved a row.
        const RowMotion* motion = RowMotion::of(list);
        return motion && motion->isMoving();
    }
    // Leaving is judged by what the list draws: the row is out of the model as soon as it leaves,
    // so the model cannot tell whether its picture is still shrinking.
    static bool rowsLeave(const AnalyzeRowsView* list) { return test::drawsAMove(*list); }

    // Brings every move under `screen` to its end at once, so that the next change is recorded on its own.
    static void finishMoves(QWidget& screen) {
        // Jumping to the end makes an animation write its last value and finish by itself; stop()
        // would freeze it at the value it had reached, and a later check could take that for a
        // change still going on.
        for (QAbstractAnimation* move : screen.findChildren<QAbstractAnimation*>())
            if (move->state() != QAbstractAnimation::Stopped) move->setCurrentTime(move->totalDuration());
        // Objects that asked for deleteLater() when their animation ended are still in the widget
        // tree. Their deletion is sent by hand because a plain processEvents() at this loop level
        // does not deliver it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The screen goes first, since it holds references to the fixture's preferences, runs and
    // history that the base class tears down. The language bundle is set back to English because a
    // test may end with another one applied, as the threshold test does with Arabic, and the next
    // test compares English texts.
    void TearDown() override {
        stage.reset();
        applyLanguageBundle(AppLanguage::en);
        AnalyzeFixture::TearDown();
    }

    // Builds a screen over `roots` and stages it in the light appearance. The reference returned
    // lives until the next show() or the end of the test; a test that calls show() in a loop must
    // take the new reference, and new control() pointers, on each turn.
    AnalyzeView& show(std::optional<std::vector<AnalyzeViewModel::OverviewRoot>> roots,
                      QSize size = {1200, 800}, AnalyzeSources sources = {},
                      Qt::LayoutDirection direction = Qt::LeftToRight) {
        // The earlier screen is destroyed before the next is built, so two screens never use the
        // same runs and announcer at once.
        stage.reset();
        // An unset home becomes the test's own folder, so the screen works on the files the test
        // made; a home the caller has set is kept.
        if (sources.homePath.empty()) sources.homePath = home;
        auto* view = new AnalyzeView(AnalyzeViewContext{
            .services = ScreenServices{*preferences, widgets, sounds, runs},
            .loc = loc,
            .history = history,
            .revealer = revealer,
            .roots = std::move(roots),
            .sources = std::move(sources),
            .announcer = &announcer,
        });
        stage = std::make_unique<test::Stage>(view, size, Appearance::light, direction, 0);
        return *view;
    }
    // Finds a widget by object name and type anywhere under the stage, hidden ones included, so
    // visibility has to be checked on its own. The result is null when the name or the type does
    // not match, and it dangles after the next show().
    template <class T = QWidget>
    T* control(const char* name) {
        return stage->root().findChild<T*>(QString::fromLatin1(name));
    }
    // Lets the screen catch up with its model. A change of the model only queues a redraw, so
    // widgets read straight after it would show the former state; the second pass gives a turn to
    // what the first one scheduled. It does not wait for background work, which is why callers
    // first wait for a loading flag.
    void refresh(AnalyzeView& view) {
        QApplication::processEvents();
        QApplication::processEvents();
        (void)view;
    }

    // The order matters: `loc` is built from `settings`, so it comes after it, and `stage` is last
    // so that the screen is destroyed before the members it refers to.
    MemoryPreferenceStore settings;
    LocalizationManager loc{settings};
    // Keeps the paths it is asked to reveal in a list, which the reveal test compares with the
    // row's path.
    RecordingItemRevealer revealer;
    RecordingAnnouncer announcer;
    std::unique_ptr<test::Stage> stage;
};

// The second root does not exist on disk, so one screen shows a measured region and an unreadable
// one.
TEST_F(AnalyzeViewTest, TheOverviewMeasuresOnceOnShowingAndHasNoListControls) {
    tree.file("Documents/a", {.size = 8192});
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{root(home), root(dir / "missing")});
    // This flag is already set while the measurement is still running: it tells that the overview
    // was asked for, not that its figures are there. The end of the work is what
    // isLoadingOverview() tells on the next line.
    EXPECT_TRUE(view.model().hasLoadedOverview());
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingOverview(); }));
    refresh(view);
    EXPECT_EQ(view.contentPage(), "analyze.overview");
    // Two treatments of controls that need a folder: Back and the sort order keep their place and
    // are disabled, while the selection buttons and the path are hidden.
    EXPECT_FALSE(control<QPushButton>("analyze.back")->isEnabled());
    EXPECT_FALSE(control<QComboBox>("analyze.sort")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("analyze.moveSelected")->isVisible());
    EXPECT_FALSE(control<QPushButton>("analyze.selectAll")->isVisible());
    EXPECT_FALSE(control("analyze.path")->isVisible());
    // Refresh and Stop take turns: with the measurement over, only Refresh may be on show.
    EXPECT_TRUE(control<QPushButton>("analyze.refresh")->isVisible());
    EXPECT_FALSE(control<QPushButton>("analyze.stop")->isVisible());
    EXPECT_EQ(view.header()->captionLabel()->text(), "Measured space");
    EXPECT_EQ(view.headerDetail(), "Read-only — nothing is deleted from here");
    ASSERT_EQ(view.landscape()->regions().size(), 2u);
    // Regions follow the order of the roots given, so index 1 is the missing folder. It keeps its
    // region and says why there is no figure instead of dropping out of the map.
    EXPECT_EQ(view.landscape()->regions()[1]->sizeText(), localizedText("no access"));
    // Both Libraries would carry one identifier; here the home folder's region carries its name.
    EXPECT_NE(control(("analyze.region." + std::filesystem::path(home).filename().string()).c_str()),
              nullptr);
    // Showing the screen again does not measure again.
    stage->root().hide();
    stage->root().show();
    // Can be read at once: showing the screen starts its measurement directly, as the first check
    // of this test relies on, so a second one would already have raised the flag.
    EXPECT_FALSE(view.model().isLoadingOverview());
}

// Follows one move from end to end: a click on the region, the listing, the marking of rows, the
// confirmation, the Trash, the history and the announcement.
TEST_F(AnalyzeViewTest, TwoSelectedRowsAreConfirmedIntoTheTrashWithOneRecordEachUnderOneSession) {
    // The sizes fix the order of the rows, largest first: old.deb (16384) is row 0, video.mov
    // (8192) row 1 and keep.iso (4096) row 2. Marking rows 0 and 1 below therefore leaves keep.iso
    // behind.
    tree.file("Downloads/keep.iso", {.size = 4096});
    tree.file("Downloads/old.deb", {.size = 16384});
    tree.file("Downloads/video.mov", {.size = 8192});
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{root(home)});
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingOverview(); }));
    refresh(view);
    auto* region = view.landscape()->regions().front();
    QTest::mouseClick(region, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    refresh(view);
    // One crumb more than the folders opened: the way back to the overview and the home folder.
    EXPECT_EQ(view.crumbs().size(), 2);
    // Downloads is looked up by the end of its path, since its row number depends on what else the
    // home folder holds.
    view.model().openEntry(
        *std::find_if(view.model().entries().begin(), view.model().entries().end(),
                      [](const AnalyzeEntry& e) { return e.url.ends_with("/Downloads"); }));
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    refresh(view);
    EXPECT_EQ(view.contentPage(), "analyze.list");
    EXPECT_EQ(view.headerDetail(), localizedText("%@ at this level", {"3 items"}));
    // One "Select All" for the one action: the selection bar's, beside the move button.
    std::vector<QString> selectAlls;
    // Searches the whole screen by label rather than by object name, so a second visible "Select
    // All" on any page or bar would be caught.
    for (const QPushButton* button : view.findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == "Select All") selectAlls.push_back(button->objectName());
    EXPECT_EQ(selectAlls, std::vector<QString>{"analyze.selectAll"});

    // Selecting two rows in the list, as a user would.
    AnalyzeRowsView* list = view.entryList();
    ASSERT_EQ(list->model()->rowCount(), 3);
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    // Read before refresh(): the list passes a change of selection to the model directly, and only
    // the toolbar waits for the queued redraw.
    EXPECT_EQ(view.model().selectedCount(), 2);
    refresh(view);
    auto* move = control<QPushButton>("analyze.moveSelected");
    ASSERT_TRUE(move->isEnabled());
    // Only the start of the label is compared, up to the place where the size of the marked items
    // begins.
    EXPECT_TRUE(move->text().startsWith("Move to Trash (2 items, ")) << move->text().toStdString();
    QTest::mouseClick(move, Qt::LeftButton);
    refresh(view);
    DestructiveConfirmationSheet* sheet = view.confirmation();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Move 2 items to the Trash?");
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The model's own flag and the run registry shared with other screens are separate, so both
    // must be clear before the Trash and the history are read.
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isExecuting() && !runs.isBusy(); }));
    refresh(view);

    EXPECT_EQ(trashNames(), (std::vector<std::string>{"old.deb", "video.mov"}));
    const auto history = records();
    ASSERT_EQ(history.size(), 2u);
    // Each item has a record of its own, and the common session ties the two to one confirmed
    // move.
    EXPECT_EQ(history[0].sessionID, history[1].sessionID);
    EXPECT_EQ(list->model()->rowCount(), 1);
    // Comparing the whole list also proves that the move was announced once, not once per item.
    EXPECT_EQ(announcer.announcements, QStringList{"Cleanup complete"});
}

TEST_F(AnalyzeViewTest, TheConfirmationNamesOneItemOrListsSixNames) {
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{});
    const QString body = "Items go to the Trash and can be restored. Nothing is deleted permanently.";
    // The path need not exist: the request only sets the pending targets from which the title and
    // message are made, and nothing is confirmed here.
    view.model().requestMoveToTrash("/tmp/x/report.pdf", 10);
    EXPECT_EQ(view.confirmationTitle(), "Move \"report.pdf\" to the Trash?");
    // For a single item the title already holds the name, so the message is the explanation alone,
    // without a line of names.
    EXPECT_EQ(view.confirmationMessage(), localizedText(body.toUtf8().constData()));
    struct Case {
        int count;
    };
    // The two sides of the limit: six names fit and are all listed, while seven give six names and
    // an ellipsis.
    for (const Case& c : {Case{6}, Case{7}}) {
        // The request of the previous turn is still pending, as it was never confirmed, and is
        // dropped before the next one is made.
        view.model().cancelTrashConfirmation();
        tree.folder("many");
        // Takes away the files of the previous turn; the folder comes back with the first file of
        // this one, so that Select All marks c.count items and nothing older.
        std::filesystem::remove_all(home + "/many");
        for (int i = 0; i < c.count; ++i) tree.file("many/f" + std::to_string(i), {.size = 4096});
        view.model().openFolder(home + "/many");
        ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
        view.model().setSortOrder(AnalyzeViewModel::EntrySortOrder::name);
        view.model().toggleSelectAll();
        view.model().requestMoveSelected();
        // With several items the message has two lines: the names, then the explanation.
        QStringList lines = view.confirmationMessage().split('\n');
        ASSERT_EQ(lines.size(), 2);
        // The ellipsis is taken out before the split so that it cannot count as part of a name.
        // Both cases must then leave six names: all of them for 6 items, the first six for 7.
        QStringList shown = lines[0].remove(QStringLiteral("…")).split(QStringLiteral(", "));
        EXPECT_EQ(shown.size(), 6) << c.count;
        EXPECT_EQ(view.confirmationMessage().contains(QStringLiteral("…")), c.count >= 7);
        EXPECT_EQ(view.confirmationTitle(),
                  localizedFilled("Move %@ to the Trash?", QString("%1 items").arg(c.count)));
    }
}

TEST_F(AnalyzeViewTest, AnArabicMoveTitleKeepsItsSizeInOneIsolatedRun) {
    // The override is stored before the manager is built, so that the manager starts in Arabic.
    settings.set(LocalizationManager::kOverrideKey, "ar");
    LocalizationManager arabic(settings);
    tree.file("f/a", {.size = 2'000'000});
    tree.file("f/b", {.size = 4096});
    // Built by hand because show() always passes the fixture's own `loc`, and this screen needs
    // the Arabic manager.
    auto* view = new AnalyzeView(AnalyzeViewContext{
        .services = ScreenServices{*preferences, widgets, sounds, runs},
        .loc = arabic,
        .history = history,
        .revealer = revealer,
        .roots = std::vector<AnalyzeViewModel::OverviewRoot>{},
        .sources = AnalyzeSources{.homePath = home},
        .announcer = &announcer,
    });
    stage = std::make_unique<test::Stage>(view, QSize(1000, 700), Appearance::light, Qt::RightToLeft, 0);
    view->model().openFolder(home + "/f");
    ASSERT_TRUE(processEventsUntil([&] { return !view->model().isLoadingDirectory(); }));
    view->model().toggleSelectAll();
    refresh(*view);
    const QString title = control<QPushButton>("analyze.moveSelected")->text();
    // U+2068 opens a directional isolate and U+2069 closes it. Without the pair, the number and
    // its unit could be reordered by the right-to-left words around them.
    const int open = title.indexOf(QChar(0x2068));
    const int close = title.indexOf(QChar(0x2069));
    ASSERT_GE(open, 0) << title.toStdString();
    ASSERT_GT(close, open);
    // Either set of digits is accepted, Western or Arabic-Indic. The check is that the figure
    // stands between the two marks, not how it is written.
    EXPECT_TRUE(title.mid(open + 1, close - open - 1).contains(QRegularExpression("[0-9٠-٩]")));
}

TEST_F(AnalyzeViewTest, RowsAndRegionsRevealTheirItemInTheFileManager) {
    tree.file("f/a", {.size = 4096});
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{root(home + "/f")});
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingOverview(); }));
    view.model().openFolder(home + "/f");
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    refresh(view);
    const AnalyzeRow row = view.entryList()->rowsModel()->rows().front();
    // The view is given as the parent of the actions, so they live as long as the screen does.
    QList<QAction*> actions = view.entryList()->contextActions(row, &view);
    ASSERT_EQ(actions.size(), 2);  // a file: no "Open"
    EXPECT_EQ(actions[0]->text(), localizedText("Reveal in Finder"));
    actions[0]->trigger();
    // Choosing the move only asks for confirmation; the file is still in place when its identity
    // is read from disk below.
    actions[1]->trigger();
    EXPECT_EQ(revealer.revealed, std::vector<std::string>{home + "/f/a"});
    EXPECT_TRUE(view.model().showTrashConfirmation());
    EXPECT_EQ(view.model().pendingTrashTargets().front().url, home + "/f/a");
    // The row's move carries what the listing saw, so another item put at the path is left alone.
    EXPECT_EQ(view.model().pendingTrashTargets().front().identity, fs::entryIdentity(home + "/f/a"));
}

// Marks a row while the list is still in arrival order, then lets the listing finish and sort. The
// mark must follow the item's id, not its row number.
TEST_F(AnalyzeViewTest, ARowSelectedWhileAFolderIsListedStaysSelectedInTheSortedList) {
    tree.folder("f/slow");
    tree.file("f/a.bin", {.size = 4096});
    tree.file("f/b.bin", {.size = 64 * 1024});
    std::atomic<bool> release{false};
    AnalyzeSources sources;
    // Holds the measurement of the subfolder "slow" until `release` is set. The two files need no
    // such measurement, so they arrive first and the list stays at two rows with the listing
    // unfinished.
    sources.measureListedFolder = test::measurerHeldUntil(release);
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{}, {1200, 800}, sources);
    view.model().openFolder(home + "/f");
    AnalyzeRowsView* list = view.entryList();
    ASSERT_TRUE(processEventsUntil([&] { return list->model()->rowCount() == 2; }));
    const auto& arrived = list->rowsModel()->rows();
    // Files may arrive in either order, so the row of a.bin is looked up. It is the smaller file,
    // which means that sorting by size has to put b.bin above it.
    const int row = arrived[0].url.ends_with("/a.bin") ? 0 : 1;
    const Uuid picked = arrived[static_cast<std::size_t>(row)].id;
    list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    release = true;
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    refresh(view);

    // The list shows the model's order by size, and the picked row is still the one selected.
    std::vector<std::string> shown;
    for (const AnalyzeRow& r : list->rowsModel()->rows()) shown.push_back(fs::lastPathComponent(r.url));
    // By size: b.bin has 64 KiB, a.bin 4 KiB, and the empty folder comes last.
    EXPECT_EQ(shown, (std::vector<std::string>{"b.bin", "a.bin", "slow"}));
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(view.model().selectedEntryIDs(), std::unordered_set<Uuid>{picked});
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    // Model and list must agree: the model keeps ids, the list keeps rows, and the selected row
    // has to lead back to the picked id after the rows were put in a new order.
    EXPECT_EQ(list->rowsModel()->rows()[static_cast<std::size_t>(selected[0].row())].id, picked);
}

// Whatever reads the rows when the list says they are about to change (a picture of a leaving row) reads
// the rows as they were shown: a new folder opened while the rows are still in arrival order, a move to
// the Trash and a new order each replace the rows the list reads.
TEST_F(AnalyzeViewTest, RowsStayReadableUntilTheListSaysTheyChanged) {
    tree.folder("f/slow");
    tree.file("f/a.bin", {.size = 4096});
    tree.file("f/b.bin", {.size = 64 * 1024});
    tree.file("g/c.bin", {.size = 4096});
    std::atomic<bool> release{false};
    AnalyzeSources sources;
    sources.measureListedFolder = test::measurerHeldUntil(release);
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{}, {1200, 800}, sources);
    const QAbstractItemModel* rows = view.entryList()->model();
    QStringList shown;
    // Reads the keys through the item model's own interface, as a view painting a row would, so
    // rows replaced too early would show up here as different keys.
    const auto keys = [rows] {
        QStringList read;
        for (int row = 0; row < rows->rowCount(); ++row)
            read << rows->index(row, 0).data(AnalyzeRowsModel::KeyRole).toString();
        return read;
    };
    int checks = 0;
    // Runs inside the "about to" signals. At that moment the model must still give the rows of the
    // last finished change; the counter proves that the comparison took place.
    const auto check = [&] {
        EXPECT_EQ(keys(), shown);
        ++checks;
    };
    // Takes the rows as the new reference only once a change is complete. Between two changes
    // `shown` therefore holds what a viewer of the list last saw.
    const auto remember = [&] { shown = keys(); };
    // Both ways of taking rows away are watched, a full reset and the removal of single rows,
    // because the changes below may use either of them.
    QObject::connect(rows, &QAbstractItemModel::modelAboutToBeReset, &view, check);
    QObject::connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, &view, check);
    QObject::connect(rows, &QAbstractItemModel::modelReset, &view, remember);
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, &view, remember);
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, &view, remember);
    // Each change below is checked.
    const auto checked = [&](const std::function<void()>& change) {
        // Without this count a change that sent no signal would pass unnoticed, since no
        // comparison would have run.
        const int before = checks;
        change();
        EXPECT_GT(checks, before);
    };

    view.model().openFolder(home + "/f");
    ASSERT_TRUE(processEventsUntil([&] { return rows->rowCount() == 2; }));
    // The listing of "f" is still held at two rows, so this replaces a list in arrival order with
    // another folder's while the first run is unfinished.
    checked([&] { view.model().openFolder(home + "/g"); });
    release = true;
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    view.model().openFolder(home + "/f");
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    ASSERT_EQ(rows->rowCount(), 3);
    checked([&] { view.model().setSortOrder(AnalyzeViewModel::EntrySortOrder::name); });
    refresh(view);
    // A copy, not a reference: the move replaces the rows this would point into.
    const AnalyzeRow gone = view.entryList()->rowsModel()->rows().front();
    checked([&] {
        view.model().requestMoveToTrash(gone.url, gone.allocatedBytes, gone.identity);
        view.model().confirmMoveToTrash();
        // A failed ASSERT leaves only this lambda, not the test; the count of rows at the end
        // still catches a move that did not finish.
        ASSERT_TRUE(processEventsUntil([&] { return !view.model().isExecuting() && !runs.isBusy(); }));
        refresh(view);
    });
    EXPECT_EQ(rows->rowCount(), 2);
}

TEST_F(AnalyzeViewTest, TheMovesCardCountsItsItemsWhileItGoesOnAndHidesAfterIt) {
    for (const char* name : {"a", "b", "c"}) tree.file(std::string("f/") + name, {.size = 4096});
    // Stops the move at each progress report until releaseOne() is called. Without it three small
    // files would be gone before the card's count could be read.
    test::HeldRunProgress held;
    AnalyzeSources sources;
    // The move itself is the real one; only its progress callback is wrapped. The wrapper is
    // captured by value as `hold`, so the source can make a held callback for the run it is given.
    sources.moveToTrash = [hold = held.wrapper()](const std::vector<Candidate>& candidates,
                                                  std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                                  const RunProgressCallback& progress) {
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, hold(progress));
    };
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{}, {1200, 800}, sources);
    view.model().openFolder(home + "/f");
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    QWidget* card = control("analyze.progress");
    auto* count = control<TextLabel>("analyze.progress.count");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(count, nullptr);
    view.model().toggleSelectAll();
    view.model().requestMoveSelected();
    view.model().confirmMoveToTrash();
    // The text is waited for before the next report is let go, so a count that was skipped or came
    // out of order would fail here.
    for (const char* shown : {"1 of 3", "2 of 3", "3 of 3"}) {
        ASSERT_TRUE(processEventsUntil([&] { return count->text() == QString::fromUtf8(shown); }))
            << count->text().toStdString();
        // Asks whether the count would be visible if the screen is, which also covers the card
        // around it.
        EXPECT_TRUE(count->isVisibleTo(&view));
        held.releaseOne();
    }
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isExecuting(); }));
    refresh(view);
    EXPECT_FALSE(card->isVisibleTo(&view));
}

TEST_F(AnalyzeViewTest, ASearchShowsItsCardWithStopAndAFailureItsBannerUntilClosed) {
    // Shared because both the search and the guard below need it; the shared future can be copied
    // into the std::function that holds the search.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    // A guard for early exits: a failed ASSERT would otherwise leave the search waiting for ever.
    // The deleter runs at the end of the test even though the pointer is null, and it opens the
    // gate only if that has not been done, because setting a promise twice throws.
    const std::shared_ptr<void> release(nullptr, [gate, opened](void*) {
        if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) gate->set_value();
    });
    AnalyzeSources sources;
    sources.findLargeFiles = [opened](const std::string& root, std::int64_t, std::size_t,
                                      std::stop_token) -> ScanResult<std::vector<LargeFile>> {
        opened.wait();
        // Once the gate opens the search fails as an unreadable folder does, which brings both the
        // banner and the state page.
        throw FileReadError(FileReadError::Code::noPermission, root);
    };
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{}, {1200, 800}, sources);
    // The search is started from an opened folder, so one is listed before the mode is switched.
    view.model().openFolder(home);
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    view.model().setShowsLargeFiles(true);
    refresh(view);
    EXPECT_EQ(view.contentPage(), "analyze.loading.search");
    EXPECT_EQ(control<TextLabel>("analyze.loading.search.message")->text(), "Searching for large files…");
    EXPECT_TRUE(control<QPushButton>("analyze.loading.search.stop")->isVisible());
    // While the search runs there is only its card; the banner belongs to a failure that has not
    // happened yet.
    EXPECT_FALSE(control("analyze.error")->isVisible());

    gate->set_value();
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingLargeFiles(); }));
    refresh(view);
    auto* banner = control<InlineNotice>("analyze.error");
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(view.model().errorMessage().has_value());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), *view.model().errorMessage());
    EXPECT_EQ(view.contentPage(), "analyze.state.unreadable");
    // Closing must clear the error in the model. If it only hid the banner, the next redraw would
    // bring it back from the same message.
    QTest::mouseClick(control<QPushButton>("analyze.closeError"), Qt::LeftButton);
    refresh(view);
    EXPECT_FALSE(view.model().errorMessage().has_value());
    EXPECT_FALSE(banner->isVisible());
}

// Expected sizes go through the application's own formatter, so the tests check where a size is
// shown and not how it is written.
QString analyzeBytesText(std::int64_t bytes) { return QString::fromStdString(formatByteCount(bytes)); }

TEST_F(AnalyzeViewTest, ListRowsSayWhatTheyAreAndCarryTheirListsIdentifier) {
    // The flag selects the kind of list: false for a folder's children, true for the largest
    // files. The same rows go into both models below to show what differs.
    AnalyzeRowsModel folderList(false);
    AnalyzeRowsModel largeFiles(true);
    struct Case {
        AnalyzeRow row;
        QString folderLabel;
    };
    // Three kinds of size: a known one, one that could not be read (no value, said as "no access")
    // and a folder measured as empty, which is said as a size of zero and not as missing.
    const std::vector<Case> cases = {
        {{Uuid::random(), "/h/Projects", true, 2'000'000, true, {}},
         "Projects, folder, " + analyzeBytesText(2'000'000)},
        {{Uuid::random(), "/h/secret.key", false, std::nullopt, false, {}}, "secret.key, file, no access"},
        {{Uuid::random(), "/h/empty", true, 0, true, {}}, "empty, folder, " + analyzeBytesText(0)},
    };
    std::vector<AnalyzeRow> rows;
    for (const Case& c : cases) rows.push_back(c.row);
    folderList.setRows(rows);
    largeFiles.setRows(rows);
    // Identifiers are given as accessible descriptions while this variable is set. It is set after
    // the rows were filled in, so the models look at it when they are asked and not when they are
    // built.
    test::ScopedEnvironment exposed("NOVRA_EXPOSE_IDENTIFIERS", "1");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].row.url);
        const QModelIndex index = folderList.index(static_cast<int>(i));
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), cases[i].folderLabel);
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(),
                  QStringLiteral("analyze.row.") +
                      QString::fromStdString(std::filesystem::path(cases[i].row.url).filename()));
        EXPECT_EQ(largeFiles.index(static_cast<int>(i)).data(Qt::AccessibleDescriptionRole).toString(),
                  QStringLiteral("analyze.largeFile.") +
                      QString::fromStdString(std::filesystem::path(cases[i].row.url).filename()));
    }
    // The large-file list leaves out the word for folder or file that the folder list puts after
    // the name.
    EXPECT_EQ(largeFiles.index(0).data(Qt::AccessibleTextRole).toString(),
              "Projects, " + analyzeBytesText(2'000'000));
    // A size bar shows the row's share of the largest size; unknown and empty sizes draw none.
    folderList.setFullBarBytes(4'000'000);
    EXPECT_DOUBLE_EQ(folderList.fraction(rows[0]), 0.5);
    EXPECT_DOUBLE_EQ(folderList.fraction(rows[1]), 0);
    EXPECT_DOUBLE_EQ(folderList.fraction(rows[2]), 0);
    // The widths have a floor and a ceiling: 0.001 of 120 would be 0.12 and is raised to 3 so that
    // a small item stays visible, 1.5 would be 180 and is cut to 120, and 0 stays 0 without the
    // floor.
    EXPECT_DOUBLE_EQ(SizeBar::fillWidth(0.001, 120), 3);
    EXPECT_DOUBLE_EQ(SizeBar::fillWidth(1.5, 120), 120);
    EXPECT_DOUBLE_EQ(SizeBar::fillWidth(0, 120), 0);
}

// Uses the list alone, with callbacks that note the paths, so no file is touched and the rows may
// name paths that do not exist.
TEST_F(AnalyzeViewTest, RowsAreOpenedMarkedAndMovedFromTheKeyboardAndTheAccessibilityBus) {
    AnalyzeRowsModel rows(false);
    std::vector<std::string> opened;
    std::vector<std::string> trashed;
    AnalyzeRowsView::Actions actions;
    actions.open = [&](const AnalyzeRow& row) { opened.push_back(row.url); };
    actions.trash = [&](const AnalyzeRow& row) { trashed.push_back(row.url); };
    AnalyzeRowsView list(&rows, std::move(actions));
    rows.setRows({{Uuid::random(), "/h/Projects", true, 2'000'000, true, {}},
                  {Uuid::random(), "/h/notes.txt", false, 8'000, true, {}},
                  {Uuid::random(), "/h/locked", true, std::nullopt, false, {}}});
    list.resize(700, 300);
    list.show();
    list.activateWindow();
    list.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // NoUpdate moves the keyboard's place and leaves the marks alone; an ordinary call would
    // follow the list's selection mode.
    list.selectionModel()->setCurrentIndex(rows.index(0), QItemSelectionModel::NoUpdate);

    // Return opens the folder the keyboard is on; a file or an unreadable folder does not open.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<std::string>{"/h/Projects"});
    for (int row : {1, 2}) {
        list.selectionModel()->setCurrentIndex(rows.index(row), QItemSelectionModel::NoUpdate);
        QTest::keyClick(&list, Qt::Key_Return);
    }
    EXPECT_EQ(opened.size(), 1u);
    // Space marks and unmarks the row.
    QTest::keyClick(&list, Qt::Key_Space);
    // The loop above left the keyboard on row 2, the unreadable folder. It cannot be opened, but
    // it can still be marked.
    EXPECT_TRUE(list.selectionModel()->isSelected(rows.index(2)));
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.selectionModel()->isSelected(rows.index(2)));
    // The arrow towards the trailing edge puts the keyboard on the row's trash button; Return asks to
    // move the row's item.
    list.selectionModel()->setCurrentIndex(rows.index(1), QItemSelectionModel::NoUpdate);
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_TRUE(list.trashFocused());
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(trashed, std::vector<std::string>{"/h/notes.txt"});
    QTest::keyClick(&list, Qt::Key_Left);
    EXPECT_FALSE(list.trashFocused());

    // On the bus: one element per row, its trash button its child, with the actions a person needs.
    test::ScopedEnvironment exposed("NOVRA_EXPOSE_IDENTIFIERS", "1");
    // Asks for the element as a screen reader would, through Qt's accessibility cache, so the
    // tests see the same objects that go out on the bus.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->childCount(), 3);
    QAccessibleInterface* folder = element->child(0);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder, element->child(0)) << "an element is made once and kept";
    EXPECT_EQ(element->indexOfChild(folder), 0);
    EXPECT_EQ(folder->role(), QAccessible::ListItem);
    EXPECT_EQ(folder->text(QAccessible::Name), rows.accessibleLabel(rows.rows()[0]));
    EXPECT_EQ(folder->text(QAccessible::Description), "analyze.row.Projects");
    ASSERT_NE(folder->actionInterface(), nullptr);
    // "Open" is offered under the same rule as the Return key: row 0 is a readable folder, row 1 a
    // file and row 2 a folder without access.
    EXPECT_TRUE(folder->actionInterface()->actionNames().contains("Open"));
    EXPECT_FALSE(element->child(1)->actionInterface()->actionNames().contains("Open"));
    EXPECT_FALSE(element->child(2)->actionInterface()->actionNames().contains("Open"));
    folder->actionInterface()->doAction("Open");
    EXPECT_EQ(opened.size(), 2u);
    // The toggle on the bus and Space change the same selection, so the row's state shows the mark
    // at once.
    folder->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(folder->state().selected);
    ASSERT_EQ(folder->childCount(), 1);
    QAccessibleInterface* trash = folder->child(0);
    EXPECT_EQ(trash->role(), QAccessible::Button);
    EXPECT_EQ(trash->text(QAccessible::Name), "Move Projects to Trash");
    EXPECT_EQ(trash->text(QAccessible::Help), "Move this item to the Trash");
    // Pressing the button on the bus ends in the same callback as the keyboard's Return on it, and
    // that callback gets the row the button belongs to.
    trash->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(trashed.back(), "/h/Projects");
    // New rows are new elements.
    rows.setRows({{Uuid::random(), "/h/other", true, 1, true, {}}});
    // The element of the list stays and reports the new rows. `folder` and `trash` stood for rows
    // that are gone and are not used from here on.
    EXPECT_EQ(element->childCount(), 1);
    EXPECT_EQ(element->child(0)->text(QAccessible::Description), "analyze.row.other");
}

// The keyboard's place and what is marked are two things: the arrows move the one, Space changes the
// other, and the Move button and the accessibility bus name exactly what is marked.
TEST_F(AnalyzeViewTest, TheArrowsMoveTheFocusAndOnlySpaceChangesWhatIsMarked) {
    // By size the rows are holiday.mov (0), clip.mov (1) and notes.txt (2); the row numbers in the
    // steps below rest on this order.
    tree.file("Videos/holiday.mov", {.size = 40960});
    tree.file("Videos/notes.txt", {.size = 4096});
    tree.file("Videos/clip.mov", {.size = 8192});
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{root(home)});
    view.model().openFolder(home + "/Videos");
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    refresh(view);
    AnalyzeRowsView* list = view.entryList();
    ASSERT_EQ(list->model()->rowCount(), 3);
    const auto idOf = [&](int row) { return list->rowsModel()->rows()[static_cast<std::size_t>(row)].id; };
    auto* move = control<QPushButton>("analyze.moveSelected");
    QAccessibleInterface* bus = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(bus, nullptr);
    // Collects the rows that the accessibility elements call selected, to set them against the
    // model's ids: a list and a bus that disagree would fail here.
    const auto markedOnTheBus = [&] {
        std::vector<int> marked;
        for (int row = 0; row < bus->childCount(); ++row)
            if (bus->child(row)->state().selected) marked.push_back(row);
        return marked;
    };
    list->setFocus();
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);

    QTest::keyClick(list, Qt::Key_Space);
    refresh(view);
    // Kept whole, size included, to be compared each time row 0 is again the only one marked.
    const QString oneMarked = move->text();
    EXPECT_TRUE(oneMarked.startsWith("Move to Trash (1 item, ")) << oneMarked.toStdString();
    EXPECT_TRUE(move->isEnabled());
    struct Step {
        Qt::Key key;
        int current;  // the row the keyboard is on afterwards
        std::vector<int> marked;
    };
    // Starts with row 0 marked and the keyboard on it. Two Downs reach row 2 with the marks
    // unchanged, Space adds row 2, Up, Home and End only travel, and the last Space on row 2 takes
    // its mark away, which leaves row 0 alone again.
    const std::vector<Step> steps = {
        {Qt::Key_Down, 1, {0}},  {Qt::Key_Down, 2, {0}},    {Qt::Key_Space, 2, {0, 2}},
        {Qt::Key_Up, 1, {0, 2}}, {Qt::Key_Home, 0, {0, 2}}, {Qt::Key_End, 2, {0, 2}},
        {Qt::Key_Space, 2, {0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.key));
        QTest::keyClick(list, step.key);
        refresh(view);
        EXPECT_EQ(list->currentIndex().row(), step.current);
        EXPECT_EQ(markedOnTheBus(), step.marked);
        std::unordered_set<Uuid> ids;
        for (int row : step.marked) ids.insert(idOf(row));
        EXPECT_EQ(view.model().selectedEntryIDs(), ids);
        EXPECT_EQ(view.model().selectedCount(), static_cast<std::int64_t>(step.marked.size()));
        // The label must come back to the first one in full. A button that counted the current row
        // as well would show another number or size here.
        if (step.marked == std::vector<int>{0}) {
            EXPECT_EQ(move->text(), oneMarked);
        }
        EXPECT_TRUE(move->isEnabled());
    }
}

// An opened folder's rows have a current row for the keyboard to start on, and a move confirmed from the
// keyboard hands it back to the rows the move left, not to the toolbar its disabled buttons sent it to.
TEST_F(AnalyzeViewTest, TheKeyboardStartsOnAnOpenedFoldersFirstRowAndComesBackToTheRowsAfterAMove) {
    for (const char* name : {"a.iso", "b.iso", "c.iso"}) tree.file(std::string("f/") + name, {.size = 4096});
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{});
    // Installs the focus keeping under test on this screen. It is asked for by hand, as show()
    // does not do it.
    keepFocusWithin(&view);
    stage->root().activateWindow();
    // Focus changes and key presses depend on an active window, so the test stops here if the
    // window system does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    view.model().openFolder(home + "/f");
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    refresh(view);
    AnalyzeRowsView* list = view.entryList();
    ASSERT_EQ(list->model()->rowCount(), 3);
    // The keyboard has a place to start without anything being marked: a marked first row would
    // enable a move the user never chose.
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty()) << "current, not marked";

    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Space);
    refresh(view);
    auto* move = control<QPushButton>("analyze.moveSelected");
    // Focus leaves the list on purpose, as it does for someone who tabs to the button. The button
    // is disabled once the marked row is gone, so focus cannot stay on it.
    move->setFocus(Qt::TabFocusReason);
    QTest::keyClick(move, Qt::Key_Space);
    refresh(view);
    ASSERT_NE(view.confirmation(), nullptr);
    QTest::mouseClick(view.confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isExecuting() && !runs.isBusy(); }));
    const auto focusName = [&] {
        // Asks the window for its focus widget rather than the application, so the answer does not
        // depend on the window still being active after the sheet has closed.
        QWidget* focus = stage->root().focusWidget();
        return focus ? focus->objectName().toStdString() : std::string("nothing");
    };
    // Focus may come back some events after the move has ended, so it is waited for; the name of
    // the widget that has it is printed if it ends up elsewhere.
    EXPECT_TRUE(processEventsUntil([&] { return stage->root().focusWidget() == list; })) << focusName();
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_TRUE(list->currentIndex().isValid());
}

// A row the remover would refuse says why and offers no move by any way in.
TEST_F(AnalyzeViewTest, AProtectedRowSaysWhyAndOffersNoMove) {
    AnalyzeRowsModel rows(false);
    std::vector<std::string> trashed;
    std::vector<std::unordered_set<Uuid>> marked;
    AnalyzeRowsView::Actions actions;
    actions.trash = [&](const AnalyzeRow& row) { trashed.push_back(row.url); };
    actions.selectionChanged = [&](std::unordered_set<Uuid> ids) { marked.push_back(std::move(ids)); };
    AnalyzeRowsView list(&rows, std::move(actions));
    // The last field is the reason for protection, and having one is what makes this row
    // protected. It is given in Portuguese, and the row shows its English wording; `notes` has no
    // reason and stays an ordinary row.
    const AnalyzeRow ssh{Uuid::random(),
                         "/h/.ssh",
                         true,
                         4096,
                         true,
                         {},
                         "área protegida do usuário (chaves SSH, GnuPG ou senhas)"};
    const AnalyzeRow notes{Uuid::random(), "/h/notes.txt", false, 8000, true, {}};
    rows.setRows({ssh, notes});
    list.resize(700, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    list.selectionModel()->setCurrentIndex(rows.index(0), QItemSelectionModel::NoUpdate);
    const QString why = "Protected item: A protected area of your account (SSH keys, GnuPG or passwords)";

    EXPECT_EQ(rows.data(rows.index(0), Qt::ToolTipRole).toString(), why);
    EXPECT_TRUE(rows.accessibleLabel(ssh).endsWith(why)) << rows.accessibleLabel(ssh).toStdString();
    QTest::keyClick(&list, Qt::Key_Right);
    // With no trash button on the row, the arrow that leads to it elsewhere leaves the focus on
    // the row itself.
    EXPECT_FALSE(list.trashFocused());
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Space, Qt::Key_Return}) QTest::keyClick(&list, key);
    // Clicks where the trash button of this row would be, since leaving the button undrawn would
    // not be enough if its place still took clicks.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      AnalyzeRowDelegate::trashButtonRect(list.visualRect(rows.index(0)), &list).center());
    EXPECT_TRUE(trashed.empty());
    // Owns the actions made for it, so they go at the end of the test.
    QMenu menu;
    for (QAction* action : list.contextActions(ssh, &menu))
        EXPECT_NE(action->text(), localizedText("Move to Trash"));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&list)->child(0);
    // On the bus the row has no trash button as its child, cannot be selected and offers no
    // toggle, so a screen reader is not led to an action that would do nothing.
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_FALSE(element->state().selectable);
    EXPECT_FALSE(
        element->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // Select All marks only what may go.
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.back(), std::unordered_set<Uuid>{notes.id});
}

// Each root the overview measures has a region of its own inside the panel, which opens it.
TEST_F(AnalyzeViewTest, EveryMeasuredRootHasARegionThatOpens) {
    std::vector<AnalyzeViewModel::OverviewRoot> roots;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        tree.file(std::string(name) + "/x", {.size = 4096});
        roots.push_back(root(home + "/" + name));
    }
    for (QSize size : {QSize(1440, 900), QSize(900, 600)}) {
        SCOPED_TRACE(size.width());
        // The screen of the previous size is destroyed here, so `view` and `regions` are taken
        // anew on each turn.
        AnalyzeView& view = show(roots, size);
        ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingOverview(); }));
        refresh(view);
        const auto& regions = view.landscape()->regions();
        ASSERT_EQ(regions.size(), roots.size());
        const QRect panel = view.landscape()->rect();
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const QRect box = regions[i]->geometry();
            EXPECT_TRUE(regions[i]->isVisibleTo(view.landscape())) << i;
            EXPECT_FALSE(box.isEmpty()) << i;
            EXPECT_TRUE(panel.contains(box)) << i;
            // Compares a region with the ones before it, which covers each pair once.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(box.intersects(regions[j]->geometry())) << i << j;
        }
        // The last region is clicked because it would be the first to suffer if the map ran out of
        // room. A single entry on the path stack shows that the root opens directly, not as a
        // child of another folder.
        QTest::mouseClick(regions.back(), Qt::LeftButton);
        ASSERT_EQ(view.model().pathStack().size(), 1u);
        EXPECT_EQ(view.model().pathStack()[0], roots.back().url);
    }
}

// Two of the roots are folders named Library, so an identifier made from the last part of the path
// alone would be given twice.
TEST_F(AnalyzeViewTest, RegionsTakeTheKeyboardOpenOnReturnAndEachHasItsOwnIdentifier) {
    tree.folder("a/Library");
    tree.folder("b/Library");
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{
        root(home + "/a/Library"), root(home + "/b/Library"), root(home)});
    // The measurement is not waited for: the regions exist and take the keyboard while their sizes
    // are still being found.
    refresh(view);
    const auto& regions = view.landscape()->regions();
    ASSERT_EQ(regions.size(), 3u);
    QStringList identifiers;
    for (OverviewStorageRegion* region : regions) {
        EXPECT_EQ(region->focusPolicy(), Qt::StrongFocus);
        identifiers << region->objectName();
    }
    // removeDuplicates() returns how many entries it took out, so 0 means that the identifiers
    // were all different.
    EXPECT_EQ(identifiers.removeDuplicates(), 0) << identifiers.join(", ").toStdString();
    regions[1]->setFocus();
    QTest::keyClick(regions[1], Qt::Key_Return);
    ASSERT_EQ(view.model().pathStack().size(), 1u);
    // The second Library opens, which shows that a region keeps its full path and does not find
    // its folder by name.
    EXPECT_EQ(view.model().pathStack()[0], home + "/b/Library");
}

// A missing folder has a state page and a banner text of its own, separate from a folder that
// exists but cannot be read.
TEST_F(AnalyzeViewTest, AFolderThatIsGoneSaysSoWithoutCallingItUnread) {
    AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{});
    view.model().openFolder(home + "/gone");
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
    refresh(view);
    EXPECT_EQ(view.contentPage(), "analyze.state.missing");
    EXPECT_EQ(control<InlineNotice>("analyze.error")->text(), "This folder no longer exists.");
}

TEST_F(AnalyzeViewTest, TheLargeFileThresholdsReadAsEverySizeDoesInEveryLanguage) {
    for (AppLanguage language : {AppLanguage::en, AppLanguage::ar}) {
        // Applied before the screen is built so that the choices are written in this language; the
        // expected texts are formatted under the same one.
        applyLanguageBundle(language);
        show(std::vector<AnalyzeViewModel::OverviewRoot>{});
        auto* threshold = control<QComboBox>("analyze.threshold");
        ASSERT_EQ(threshold->count(), 3);
        // The choices are in decimal units, as the sizes elsewhere are, so one means 100,000,000
        // bytes and not 100 times 1,048,576.
        const std::vector<std::int64_t> shown = {100'000'000, 500'000'000, 1'000'000'000};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(threshold->itemText(i), analyzeBytesText(shown[static_cast<std::size_t>(i)]));
    }
}

TEST_F(AnalyzeViewTest, OpeningAFolderCrossFadesThePageUnlessMotionIsReduced) {
    tree.file("Documents/report.pdf", {.size = 8192});
    tree.file("notes.txt", {.size = 4096});
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        // Lives for one turn of the loop and covers both the building of the screen and the change
        // of page.
        test::ScopedEnvironment reduce("NOVRA_REDUCE_MOTION", reduced ? "1" : "0");
        AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{root(home)});
        ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingOverview(); }));
        refresh(view);
        // Anything still moving from the first showing would be taken for the cross-fade, so the
        // screen has to be at rest first.
        ASSERT_FALSE(test::drawsAMove(view));
        view.model().openFolder(home);
        // Runs the queued redraw without waiting for the listing, which is why the loading page is
        // still the one on show.
        test::runQueuedCalls();
        EXPECT_EQ(view.contentPage(), "analyze.loading.folder") << "the new page is there at once";
        // The page changes in the same step either way; only the drawing differs, so a fade is
        // expected when motion is not reduced.
        EXPECT_EQ(test::drawsAMove(view), !reduced);
        if (!reduced) {
            const QString folder = QString::fromStdString(test::screenshotFolder() + "/motion/analyze");
            EXPECT_GT(test::recordFrames(stage->root(), folder, "open-folder"), 0);
        }
    }
}

// Rows arriving while a folder is listed come up from below fading in; rows moved to the Trash shrink
// and fade out, in the folder list and in the large-file list alike; with reduce motion they are simply
// there or gone. The list holds its final rows at once in every case.
TEST_F(AnalyzeViewTest, RowsArriveAndLeaveMovingUnlessMotionIsReduced) {
    const QString frames = QString::fromStdString(test::screenshotFolder() + "/motion/analyze");
    // The measures of the folders "first" and "last" wait until they are let go.
    std::atomic<bool> releaseFirst{false};
    std::atomic<bool> releaseLast{false};
    AnalyzeSources sources;
    // Holds each subfolder on its own flag, so that one row can be made to arrive at a chosen
    // moment; the real measurer then gives the result.
    sources.measureListedFolder = [&, fast = fastDirectoryMeasurer()](const std::string& path,
                                                                      std::string_view homePath,
                                                                      std::stop_token stop) {
        const std::atomic<bool>& release = path.ends_with("/first") ? releaseFirst : releaseLast;
        // A stop request ends the wait too, so a listing that is cancelled is not left waiting for
        // a flag that never comes.
        while (!release.load() && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return fast(path, homePath, stop);
    };
    std::string folder;
    // The files still there, as large files.
    sources.findLargeFiles = [&folder](const std::string&, std::int64_t, std::size_t, std::stop_token) {
        std::vector<LargeFile> files;
        for (const char* name : {"a.bin", "b.bin", "c.bin"})
            if (std::filesystem::exists(folder + "/" + name))
                files.push_back({.url = folder + "/" + name, .allocatedBytes = 300'000'000, .identity = {}});
        return ScanResult<std::vector<LargeFile>>{std::move(files)};
    };
    const auto moveFirstRow = [&](AnalyzeView& view, AnalyzeRowsView* list) {
        // Copied, since the move replaces the rows this came from.
        const AnalyzeRow gone = list->rowsModel()->rows().front();
        view.model().requestMoveToTrash(gone.url, gone.allocatedBytes, gone.identity);
        view.model().confirmMoveToTrash();
        EXPECT_TRUE(processEventsUntil([&] { return !view.model().isExecuting() && !runs.isBusy(); }));
        // Only queued calls are run, so that a leaving row is caught at the start of its movement.
        test::runQueuedCalls();
    };
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        test::ScopedEnvironment reduce("NOVRA_REDUCE_MOTION", reduced ? "1" : "0");
        releaseFirst = false;
        releaseLast = false;
        // Each turn has a folder of its own, because the turn before has moved files out of the
        // first one.
        const std::string name = reduced ? "still" : "moving";
        for (const char* child : {"first", "last"}) tree.folder(name + "/" + child);
        tree.file(name + "/a.bin", {.size = 4096});
        tree.file(name + "/b.bin", {.size = 64 * 1024});
        tree.file(name + "/c.bin", {.size = 8192});
        folder = home + "/" + name;
        AnalyzeView& view = show(std::vector<AnalyzeViewModel::OverviewRoot>{}, {1200, 800}, sources);
        AnalyzeRowsView* list = view.entryList();
        view.model().openFolder(folder);
        // Three files are listed while both subfolders are held back, so the list is on show with
        // its listing unfinished.
        ASSERT_TRUE(processEventsUntil([&] { return list->model()->rowCount() == 3; }));
        refresh(view);
        ASSERT_TRUE(list->isVisible());
        // The first rows came with the page, which fades in; they do not move on their own.
        EXPECT_FALSE(rowsArrive(list));

        // A measured folder arrives while the list is shown and the listing goes on.
        finishMoves(stage->root());
        releaseFirst = true;
        ASSERT_TRUE(processEventsUntil([&] { return list->model()->rowCount() == 4; }));
        // One row joins a list that is already visible, which is the case that moves, unlike the
        // first three rows that came with their page.
        EXPECT_EQ(rowsArrive(list), !reduced);
        if (!reduced) {
            EXPECT_GT(test::recordFrames(stage->root(), frames, "row-arrives"), 0);
        }
        releaseLast = true;
        ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoadingDirectory(); }));
        refresh(view);
        ASSERT_EQ(list->model()->rowCount(), 5);

        // The largest row is moved to the Trash.
        finishMoves(stage->root());
        // The first row is b.bin, with 64 KiB the largest of the five, so a.bin and c.bin are what
        // the search below can still find.
        moveFirstRow(view, list);
        EXPECT_EQ(list->model()->rowCount(), 4) << "the row is gone at once";
        // The model is down to four rows already; what still moves is only the picture of the row
        // that left.
        EXPECT_EQ(rowsLeave(list), !reduced);
        if (!reduced) {
            EXPECT_GT(test::recordFrames(stage->root(), frames, "row-leaves"), 0);
        }

        view.model().setShowsLargeFiles(true);
        ASSERT_TRUE(processEventsUntil([&] { return view.contentPage() == "analyze.largeFileList"; }));
        AnalyzeRowsView* files = view.largeFileList();
        // Two files are left because the search checks the disk, and the move from the folder list
        // took b.bin away.
        ASSERT_EQ(files->model()->rowCount(), 2);
        finishMoves(stage->root());
        moveFirstRow(view, files);
        EXPECT_EQ(files->model()->rowCount(), 1);
        EXPECT_EQ(rowsLeave(files), !reduced);
        if (!reduced) {
            EXPECT_GT(test::recordFrames(stage->root(), frames, "large-file-leaves"), 0);
        }
    }
}

TEST_F(AnalyzeViewTest, ARegionsArrowShowsWholeUnderThePointerAndItsSizeShrinksToFitItsWidth) {
    using Kind = AnalyzeViewModel::DirectoryMeasurement::Kind;
    AnalyzeViewModel::OverviewRoot measured{
        "Home folder", home, std::nullopt, {Kind::measured, 987'654'321'000}};
    // Placed by its map, as the map places it.
    QWidget map;
    map.resize(700, 400);
    OverviewStorageRegion region(measured, 0.5, OverviewStorageRegion::Prominence::hero, Qt::green, &map);
    region.setGeometry(0, 0, 600, 300);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    // The arrow's state changes at once; its drawing follows along the list spring, or at once with
    // reduce motion.
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        // Puts the region at rest before each turn, so that both turns start from an arrow at 0.5.
        QEvent away(QEvent::Leave);
        QApplication::sendEvent(&region, &away);
        ASSERT_TRUE(processEventsUntil([&] { return region.drawnArrowOpacity() == 0.5; }));
        EXPECT_DOUBLE_EQ(region.arrowOpacity(), 0.5);
        // Sent by hand, so the result does not depend on where the real pointer is.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&region, &enter);
        EXPECT_DOUBLE_EQ(region.arrowOpacity(), 1.0);
        // Separates state from drawing: arrowOpacity() has its final value at once, while the
        // drawn value has it at once only with reduce motion. With motion it must still be on its
        // way here.
        EXPECT_EQ(region.drawnArrowOpacity() == 1.0, reduce);
        ASSERT_TRUE(processEventsUntil([&] { return region.drawnArrowOpacity() == 1.0; }));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&region, &leave);
        EXPECT_DOUBLE_EQ(region.arrowOpacity(), 0.5);
        EXPECT_EQ(region.drawnArrowOpacity() == 0.5, reduce);
    }
    // Wide enough: the size at its full size; narrow: smaller, never below 0.55 of it.
    EXPECT_DOUBLE_EQ(region.sizeScale(), 1.0);
    region.setGeometry(0, 0, 200, 300);
    EXPECT_LT(region.sizeScale(), 1.0);
    // At 40 pixels the figure would need to shrink further than the floor allows, so the scale
    // stops at the minimum.
    region.setGeometry(0, 0, 40, 300);
    EXPECT_DOUBLE_EQ(region.sizeScale(), OverviewStorageRegion::kMinimumSizeScale);
    // Unreadable and stopped roots say so beside their symbol.
    region.setRoot({"Home folder", home, std::nullopt, {Kind::stopped, 0}}, 0);
    EXPECT_EQ(region.sizeText(), localizedText("Stopped"));
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// A row's element (and its trash button's) ends with its row and with its list: after the rows are read
// anew or the list goes (while a screen reader answers every event), every row element the cache still
// holds is a row the list has now, and none outlives the list.
TEST(AnalyzeRowsAccessibilityTest, ARowsElementEndsWithItsRowAndItsList) {
    const std::vector<AnalyzeRow> rows{{Uuid::random(), "/h/Projects", true, 2'000'000, true, {}},
                                       {Uuid::random(), "/h/notes.txt", false, 8'000, true, {}},
                                       {Uuid::random(), "/h/videos", true, 9'000'000, true, {}}};
    // A change to make and whether the list is still there after it, which decides which half of
    // the checks applies.
    struct Case {
        const char* change;
        std::function<void(AnalyzeRowsModel&, std::unique_ptr<QWidget>&)> apply;
        bool listStays;
    };
    const std::vector<Case> cases{
        {"rows read anew",
         [&](AnalyzeRowsModel& model, auto&) {
             // Two of the three rows return with their ids but in another order, and the row the
             // keyboard is on is the one dropped. An element tied to a row number instead of a row
             // would now stand for the wrong item.
             model.setRows({rows[2], rows[0]});
         },
         true},
        {"every row gone", [](AnalyzeRowsModel& model, auto&) { model.setRows({}); }, true},
        {"the list deleted", [](AnalyzeRowsModel&, auto& page) { page.reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        test::AccessibilityReader reader;
        // Declared before `page`, so the list inside the page is destroyed before the model it
        // reads.
        AnalyzeRowsModel model(false);
        model.setRows(rows);
        auto page = std::make_unique<QWidget>();
        auto* list = new AnalyzeRowsView(&model, {}, page.get());
        // Becomes null when the list is deleted, which shows whether the change really took the
        // list away or left it.
        QPointer<AnalyzeRowsView> alive(list);
        list->resize(700, 300);
        page->resize(700, 300);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        list->setFocus();
        // The keyboard is on the middle row, so the first case removes the very row a screen
        // reader would be at.
        list->selectionModel()->setCurrentIndex(model.index(1), QItemSelectionModel::NoUpdate);

        // Elements are made when they are asked for, so all of them are read once; without this
        // the cache would hold nothing that could outlive its row.
        test::AccessibilityReader::readAll(QAccessible::queryAccessibleInterface(list));
        ASSERT_EQ(test::AccessibilityReader::rows().size(), 6u) << "three rows, each with its trash button";

        c.apply(model, page);
        // Gives deferred changes and accessibility events a turn, and the reader may ask for
        // elements again while answering them.
        QCoreApplication::processEvents();

        // The ids still in the cache after the change. New rows may have elements by now, so a
        // list that stays does not have to leave this empty.
        const std::set<QAccessible::Id> known = test::AccessibilityReader::rowsStillKnown();
        if (c.listStays) {
            ASSERT_TRUE(alive);
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
            ASSERT_EQ(element->childCount(), model.rowCount());
            for (QAccessible::Id id : known) {
                QAccessibleInterface* row = QAccessible::accessibleInterface(id);
                // An element may be a row of the list or the trash button inside one; its place is
                // found by asking the list's element, which knows only the current rows.
                const bool isRow = element->indexOfChild(row) >= 0;
                const bool isButton = row->parent() && element->indexOfChild(row->parent()) >= 0;
                EXPECT_TRUE(isRow || isButton)
                    << "an element the cache holds stands for a row the list has now";
                // Finding its parent is not enough: the element must also still be valid and have
                // a name, or a screen reader would stop at something it cannot read.
                EXPECT_TRUE(row->isValid());
                EXPECT_FALSE(row->text(QAccessible::Name).isEmpty());
            }
        } else {
            EXPECT_FALSE(alive);
            EXPECT_TRUE(known.empty()) << known.size() << " row element(s) outlived their list";
        }
        // Ends the list in the cases that kept it, so the last check covers every case; where the
        // page is already gone this does nothing.
        page.reset();
        EXPECT_TRUE(test::AccessibilityReader::rowsStillKnown().empty())
            << "no row element outlives its list";
    }
}

}  // namespace
}  // namespace novra
