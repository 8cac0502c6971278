/*
 * Drives the Duplicates screen through clicks, keys and accessibility elements, then checks the
 * model, the rows, the files on disk and the recorded moves. Scans and moves end later than the
 * call that starts them, so a test waits on the model's phase or face before it reads the outcome.
 * The answers a test puts in `offeredHome`, `search` or `moveCopies` are set before show(), while
 * folder choices are queued in `picker` before the click that asks for one. Controls are looked up
 * by object name after a face appears, because a change of face brings a new widget. Tests about
 * motion read the screen right after a change, before the animation can end.
 */
#include "app/features/duplicates/duplicates_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/move_titles.h"
#include "app/core/safety/path_policy.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/engines/duplicates/duplicates_test_helpers.h"
#include "app/features/duplicates/duplicate_group_list.h"
#include "app/features/duplicates/duplicates_view_test_fixture.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/motion_effect.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/review_bar.h"
#include "app/ui/design/text_label.h"
#include "app/ui/design/trash_note.h"
#include "tests/support/accessibility_reader.h"
#include "tests/support/held_run_progress.h"
#include "tests/support/motion_probe.h"
#include "tests/support/scoped_environment.h"

namespace novra::duplicates_view_test {
namespace {

using DuplicatesFace = DuplicatesView::Face;
using DuplicatesPhase = DuplicatesViewModel::Phase;
using test::processEventsUntil;

// Both helpers go through the list model's indexes, so a test names a copy by its group and its
// place in it and not by pixels.
class DuplicatesViewTest : public test::DuplicatesViewFixture {
protected:
    // Clicks the middle of `index`'s row, or `at` within it.
    void clickRow(const QModelIndex& index, std::optional<QPoint> at = std::nullopt) {
        // This local is the list view and hides the `tree` with which the tests make their files.
        QListView* tree = view().groupList()->listView();
        const QRect row = tree->visualRect(index);
        // A fatal assertion in a helper ends just the helper: the calling test goes on to its own
        // checks, which then fail without the click.
        ASSERT_TRUE(row.isValid());
        // visualRect() answers in viewport coordinates, so the click goes to the viewport and `at`
        // must be given in the same coordinates. Sent to the list itself, the point could be off
        // by its frame.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at.value_or(row.center()));
        // Keeping a copy reorders its group, so after this call ask the model for file rows again
        // instead of reusing an index from before the click.
        settle();
    }
    // `row` counts from 0 within the group, without the heading. The path is read from the list as
    // it stands now, so the same arguments give another file once a different copy is kept.
    QString pathAt(const QModelIndex& group, int row) {
        return view().groupList()->listModel()->fileRow(group, row).data(DuplicateListRole::path).toString();
    }
};

// Three equal files and one odd one go through scan, review, confirmation and move. The text is 25
// bytes long and two copies leave, which gives the 50 bytes freed at the end.
TEST_F(DuplicatesViewTest, FindsCopiesAcrossTheUsualFoldersAndMovesAllButTheOldest) {
    const std::string content = "the same quarterly report";
    std::vector<std::string> made;
    // Documents gets its copy first although Desktop comes first among the scanned folders, so a
    // keeper chosen merely by scan order would be the wrong one.
    for (const char* folder : {"Documents", "Downloads", "Desktop"}) {
        made.push_back(tree.fileWithContent(std::string(folder) + "/report.txt", content));
        // The pause keeps the files' times apart. With equal times "Oldest" would have nothing to
        // tell them by, and made[0] could not be expected to stay.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // This makes Music one of the folders offered, while its content matches nothing and so adds
    // no group.
    tree.fileWithContent("Music/song.txt", "a different song");

    DuplicatesView& screen = show();
    settle();
    EXPECT_EQ(screen.face(), DuplicatesFace::idle);
    // The folders come in the screen's own order, not the order they were made in. Pictures and
    // the videos folder were not created, so they are left out here and in the sentence below.
    EXPECT_EQ(screen.defaultRoots(), (std::vector<std::string>{home + "/Desktop", home + "/Documents",
                                                               home + "/Downloads", home + "/Music"}));
    auto* hero = screen.faceWidget()->findChild<HeroState*>();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(
        hero->messageLabel()->text().toStdString(),
        "Novra will look in Desktop, Documents, Downloads, and Music. Only files with identical content are "
        "grouped; you pick which copy stays.");

    QTest::mouseClick(control<QAbstractButton>("duplicates.scanButton"), Qt::LeftButton);
    // The scan is still running when the click returns. The phase says it has ended, and settle()
    // then lets the screen catch up before its face and rows are read.
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    ASSERT_EQ(screen.face(), DuplicatesFace::review);
    ASSERT_EQ(screen.model().groups().size(), 1u);
    EXPECT_EQ(control<QComboBox>("duplicates.defaultStrategy")->currentText(), "Oldest");
    // The oldest copy is listed first, marked as the one that stays.
    DuplicateGroupListModel* rows = screen.groupList()->listModel();
    const QModelIndex group = rows->groupRow(0);
    EXPECT_EQ(pathAt(group, 0).toStdString(), made[0]);
    EXPECT_EQ(rows->markAt(rows->fileRow(group, 0)), DuplicateRowMark::keeper);
    EXPECT_EQ(rows->markAt(rows->fileRow(group, 1)), DuplicateRowMark::toTrash);
    // The seven characters compared are "2 items": the summary counts the copies to be moved, not
    // the three files of the group.
    EXPECT_EQ(control<QLabel>("duplicates.selectionSummary")->text().toStdString().substr(0, 7), "2 items");
    // The Trash line's arrow is as tall as the caption's letters.
    const int ascent = QFontMetrics(textStyleFont(TextStyle::caption2)).ascent();
    EXPECT_EQ(control<ReviewBar>("duplicates.selectionBar")->trashNote()->symbol()->size(),
              QSize(ascent, ascent));

    QTest::mouseClick(control<QAbstractButton>("duplicates.moveToTrash"), Qt::LeftButton);
    DestructiveConfirmationSheet* sheet = screen.moveConfirmation();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text().toStdString(), "Move 2 items to the Trash?");
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The files and the activity records are read next, so the test waits for the run to be
    // released as well as for the phase to change.
    ASSERT_TRUE(processEventsUntil(
        [&] { return screen.model().phase() == DuplicatesPhase::done && !runs.isBusy(); }));
    settle();

    EXPECT_TRUE(std::filesystem::exists(made[0]));
    EXPECT_FALSE(std::filesystem::exists(made[1]));
    EXPECT_FALSE(std::filesystem::exists(made[2]));
    EXPECT_EQ(trashNames().size(), 2u);
    const std::vector<ActivityRecordSnapshot> entries = records();
    ASSERT_EQ(entries.size(), 2u);
    // One confirmed move is one session, so both records must share an id. The paths below are
    // compared as sets because the order of the records is of no account.
    EXPECT_EQ(entries[0].sessionID, entries[1].sessionID);
    EXPECT_EQ(std::set<std::string>({entries[0].path, entries[1].path}),
              std::set<std::string>({made[1], made[2]}));
    for (const ActivityRecordSnapshot& entry : entries) EXPECT_EQ(entry.outcome, "trashed");
    // Nothing is left to consolidate: the page says what the move did.
    ASSERT_EQ(screen.face(), DuplicatesFace::cleaned);
    // The hero found earlier belonged to the idle face, which has been replaced since, so the
    // pointer is looked up again.
    hero = screen.faceWidget()->findChild<HeroState*>();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->titleLabel()->text().toStdString(), "Cleanup complete");
    // Two copies of 25 bytes make 50. The direction marks around figures are stripped before
    // comparing, but the no-break space between number and unit stays and is part of the expected
    // text.
    EXPECT_EQ(withoutIsolationMarks(hero->messageLabel()->text().toStdString()),
              "2 items moved to the Trash — 50\u00a0bytes freed.");
}

TEST_F(DuplicatesViewTest, WithoutTheHomeFoldersOnlyAChosenFolderIsOffered) {
    offeredHome = std::nullopt;
    // Documents exists and would be offered if the home were granted, so the absent scan button is
    // due to `offeredHome` and not to a lack of folders.
    tree.fileWithContent("Documents/a.txt", "x");
    DuplicatesView& screen = show();
    settle();
    EXPECT_EQ(control("duplicates.scanButton"), nullptr);
    EXPECT_TRUE(
        screen.faceWidget()->findChild<HeroState*>()->messageLabel()->text().startsWith("Choose a folder."));

    // A cancelled panel changes nothing; a chosen folder is scanned.
    picker.add(std::nullopt);
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    EXPECT_EQ(screen.model().phase(), DuplicatesPhase::idle);
    tree.fileWithContent("picked/one.txt", "copy");
    tree.fileWithContent("picked/two.txt", "copy");
    picker.add(home + "/picked");
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    // The chosen folder replaces the usual ones: Documents exists under the same home, yet it is
    // not among the scanned roots.
    EXPECT_EQ(screen.model().scannedRoots(), std::vector<std::string>{home + "/picked"});
}

// The same path is chosen twice, and just the answer of the replaced search differs. That tells a
// scan that read nothing from one that found copies but had to leave something out.
TEST_F(DuplicatesViewTest, AFolderThatCouldNotBeReadIsNeverAnEmptySuccess) {
    // A search that cannot read the chosen folder at all, then one that reads only part of it.
    bool partly = false;
    // `partly` is held by reference, so setting it later changes what the next scan answers
    // without showing the screen again. Both scans end inside the test, while the local still
    // lives.
    search = [&](const std::vector<std::string>& roots, ScanControl) -> ScanResult<DuplicateFinder::Result> {
        // A throw means the whole root could not be read. The screen must name that root and not
        // treat the lack of groups as a result.
        if (!partly) throw FileReadError(FileReadError::Code::noPermission, roots.front());
        // The two files are not written to disk; the group exists just in this answer. Two entries
        // are needed for there to be a copy to reclaim.
        DuplicateGroup group;
        group.hexHash = std::string(64, 'a');
        group.sizeInBytes = 4;
        for (const char* name : {"/one.txt", "/two.txt"}) {
            DuplicateFile file;
            file.url = roots.front() + name;
            file.sizeInBytes = 4;
            group.files.push_back(file);
        }
        // Groups and an unreadable folder come back in one answer, so the review can offer the
        // copies found while its notice names the folder left out.
        return {DuplicateFinder::Result{{group}, 0, {roots.front() + "/locked"}}, false};
    };
    DuplicatesView& screen = show();
    settle();

    picker.add(home + "/shut");
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    // The phase reaches review even though the search threw. It is the face, not the phase, that
    // tells a failed scan from one with groups.
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    EXPECT_EQ(screen.face(), DuplicatesFace::unreadable);
    auto* hero = screen.faceWidget()->findChild<HeroState*>();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->titleLabel()->text().toStdString(), "Scan incomplete");
    // The path stands between a left-to-right isolate and its closing mark, which keep it in one
    // piece and in order inside a sentence of the other direction.
    EXPECT_EQ(hero->messageLabel()->text().toStdString(),
              "Some folders could not be read: \u2066" + home + "/shut\u2069");
    // The hero for "nothing found" must be absent, since a scan that compared nothing cannot say
    // there are no copies.
    EXPECT_EQ(control("duplicates.noDuplicates"), nullptr);

    partly = true;
    picker.add(home + "/shut");
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    // The wait is on the face because the phase is already review from the first round and could
    // end the wait before the second scan had even begun.
    ASSERT_TRUE(processEventsUntil([&] { return screen.face() == DuplicatesFace::review; }));
    settle();
    auto* notice = control<InlineNotice>("duplicates.unreadableNotice");
    ASSERT_NE(notice, nullptr);
    // The notice names the subfolder alone: the chosen folder itself was read this time.
    EXPECT_EQ(notice->text().toStdString(),
              "Some folders could not be read: \u2066" + home + "/shut/locked\u2069");
}

// A move from a folder the scan could read only in part ends on what it moved and freed, what the scan
// left out, and the usual folders one key away.
TEST_F(DuplicatesViewTest, AMoveThatTookEveryCopySaysWhatItMovedWhatWasLeftOutAndOffersTheUsualFolders) {
    // One file is enough to make Documents exist, so "Find Duplicates" is offered at the end. It
    // matches nothing in the chosen folder.
    tree.fileWithContent("Documents/notes.txt", "notes");
    // "copy words" is 10 bytes long. Of the two files one stays and one moves, hence "1 item" and
    // 10 bytes in the closing message.
    tree.fileWithContent("picked/a.txt", "copy words");
    tree.fileWithContent("picked/b.txt", "copy words");
    // The real finder, with a folder below the chosen one that it could not read.
    search = [this](const std::vector<std::string>& roots, ScanControl control) {
        DuplicateFinder finder(DuplicateScanFilter{home, PathPolicy({}, home, {})});
        ScanResult<DuplicateFinder::Result> found = finder.findDuplicates(roots, std::move(control));
        // The entry is added to the finder's real result, so no folder with blocked permissions
        // has to be made on disk, while the groups still come from files that can be moved.
        found.value.unreadable.push_back(roots.front() + "/locked");
        return found;
    };
    picker.add(home + "/picked");
    DuplicatesView& screen = show();
    settle();
    stage->root().activateWindow();
    // Keyboard focus takes effect in an active window, and activation comes through the window
    // system, so it is awaited before any control is focused.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    auto* choose = control<QAbstractButton>("duplicates.chooseFolder");
    // The button is focused as if by Tab and pressed with a key, because the focus is expected to
    // follow the screen when the keyboard started the scan.
    choose->setFocus(Qt::TabFocusReason);
    QTest::keyClick(choose, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    ASSERT_EQ(screen.face(), DuplicatesFace::review);
    const std::string leftOut = "Some folders could not be read: \u2066" + home + "/picked/locked\u2069";
    EXPECT_EQ(control<InlineNotice>("duplicates.unreadableNotice")->text().toStdString(), leftOut);

    auto* move = control<QAbstractButton>("duplicates.moveToTrash");
    move->setFocus(Qt::TabFocusReason);
    QTest::keyClick(move, Qt::Key_Space);
    ASSERT_NE(screen.moveConfirmation(), nullptr);
    QTest::mouseClick(screen.moveConfirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil(
        [&] { return screen.model().phase() == DuplicatesPhase::done && !runs.isBusy(); }));
    settle();
    ASSERT_EQ(screen.face(), DuplicatesFace::cleaned);
    auto* hero = screen.faceWidget()->findChild<HeroState*>();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->titleLabel()->text().toStdString(), "Cleanup complete");
    EXPECT_EQ(withoutIsolationMarks(hero->messageLabel()->text().toStdString()),
              "1 item moved to the Trash — 10\u00a0bytes freed.");
    // What the scan left out must outlast the move: the cleaned face repeats the review's notice,
    // so a finished move does not pass for a complete scan.
    auto* notice = control<InlineNotice>("duplicates.unreadableNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text().toStdString(), leftOut);

    // The keyboard is on "Find Duplicates", which scans the usual folders.
    auto* scan = control<QAbstractButton>("duplicates.scanButton");
    ASSERT_NE(scan, nullptr);
    // The focus may arrive after the new face is up, so it is awaited. It is asked of the window
    // and not of the application, which would answer for whichever window is active.
    EXPECT_TRUE(processEventsUntil([&] { return stage->root().focusWidget() == scan; }));
    QTest::keyClick(scan, Qt::Key_Return);
    // No wait is needed, since the roots are known as soon as the scan starts. Documents is the
    // one usual folder made here; "picked" is not carried over from the scan before.
    EXPECT_EQ(screen.model().scannedRoots(), std::vector<std::string>{home + "/Documents"});
}

// A folder the safety policy refuses with all it holds is said to be protected, never to hold no copies.
TEST_F(DuplicatesViewTest, AProtectedFolderIsSaidToBeProtectedAndNotScanned) {
    // The two files are equal and would form a group if they were scanned, so a result without
    // groups has to come from the protection.
    tree.fileWithContent("guarded/a.txt", "copy words");
    tree.fileWithContent("guarded/b.txt", "copy words");
    // The folder goes into the stored preference before the screen is shown, so the rule is in
    // place when the scan begins.
    preferences->set(UserWhitelistStore::preferenceKey, PreferenceValue::stringList({home + "/guarded"}));
    picker.add(home + "/guarded");
    DuplicatesView& screen = show();
    settle();
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    // Protected folders share the face of unreadable ones; the message is what tells the user
    // which of the two it was.
    EXPECT_EQ(screen.face(), DuplicatesFace::unreadable);
    auto* hero = screen.faceWidget()->findChild<HeroState*>();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->messageLabel()->text().toStdString(),
              "Protected folders are not scanned: \u2066" + home + "/guarded\u2069");
}

// The steps build on each other: each starts from the keeper, strategy and inclusion the previous
// one left. Moving a step changes the rows and counts expected after it.
TEST_F(DuplicatesViewTest, TheGroupListKeepsAClickedCopyFiltersAndPinsStrategies) {
    // The group mixes two spellings of the extension, in small and capital letters, and must still
    // be found as one image group under the "Images" filter.
    for (const char* name : {"a.jpg", "b.jpg", "c.JPEG"}) {
        tree.fileWithContent(std::string("p/") + name, "a picture, stored three times");
        // The pauses give the pictures different times, so "Oldest" has a clear first keeper
        // before any row is clicked.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const char* name : {"x.txt", "y.md"})
        tree.fileWithContent(std::string("p/") + name, "a document text");
    picker.add(home + "/p");
    offeredHome = std::nullopt;
    DuplicatesView& screen = show();
    settle();
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    DuplicateGroupList* list = screen.groupList();
    DuplicateGroupListModel* rows = list->listModel();
    // The pictures could free 2 × 29 = 58 bytes and the texts 15. The checks below count on the
    // pictures being group 0 and the texts group 1.
    ASSERT_EQ(rows->groupCount(), 2);
    QModelIndex pictures = rows->groupRow(0);
    ASSERT_EQ(rows->fileCount(pictures), 3);

    // A click on the second row keeps that copy; the former keeper goes to the Trash.
    const QString former = pathAt(pictures, 0);
    const QString clicked = pathAt(pictures, 1);
    clickRow(rows->fileRow(pictures, 1));
    // The id names the group whatever rows are shown, while a row index holds for one arrangement
    // of the list. The checks under the filters therefore go by the id.
    const Uuid picturesID = screen.model().groups()[0].id;
    // Picking a copy by hand turns the group's strategy to manual, which also takes it off the
    // default strategy.
    EXPECT_EQ(screen.model().strategy(picturesID), DuplicateKeepStrategy::manual);
    EXPECT_EQ(pathAt(pictures, 0), clicked);
    EXPECT_EQ(rows->markAt(rows->fileRow(pictures, 0)), DuplicateRowMark::keeper);
    EXPECT_EQ(pathAt(pictures, 1), former);
    EXPECT_EQ(rows->markAt(rows->fileRow(pictures, 1)), DuplicateRowMark::toTrash);

    // The magnifier shows the file; the row's copy stays as it was.
    const QRect row = list->listView()->visualRect(rows->fileRow(pictures, 2));
    // The delegate works out the magnifier's place from the row's rectangle and direction, so the
    // test asks it for the spot. A click elsewhere in this row would keep the copy instead of
    // showing it.
    QStyleOptionViewItem option;
    option.rect = row;
    option.direction = Qt::LeftToRight;
    clickRow(rows->fileRow(pictures, 2), DuplicateGroupDelegate::revealRect(option).center());
    EXPECT_EQ(revealer.revealed, std::vector<std::string>{pathAt(pictures, 2).toStdString()});
    EXPECT_EQ(pathAt(pictures, 0), clicked);

    // A group's own strategy, chosen from its menu, no longer follows the default.
    QMenu* menu = list->strategyMenu(pictures);
    EXPECT_EQ(menu->objectName().toStdString(),
              "duplicates.groupStrategy." + screen.model().groups()[0].hexHash);
    // The action is found by its object name, which does not depend on the interface language, and
    // is triggered without the menu being opened.
    menu->findChild<QAction*>(QStringLiteral("newest"))->trigger();
    // strategyMenu() leaves the menu to its caller here, so the test deletes it once the action
    // has done its work.
    delete menu;
    EXPECT_EQ(screen.model().strategy(picturesID), DuplicateKeepStrategy::newest);
    auto* defaultStrategy = control<QComboBox>("duplicates.defaultStrategy");
    defaultStrategy->setCurrentIndex(2);
    // QComboBox sends activated() for a choice made by the user and not for setCurrentIndex(), so
    // the test sends it itself. Index 2 is the shortest path, as the second group shows.
    emit defaultStrategy->activated(2);
    // The pictures were given their own strategy and keep it; the texts, which have none, take the
    // new default.
    EXPECT_EQ(screen.model().strategy(picturesID), DuplicateKeepStrategy::newest);
    EXPECT_EQ(screen.model().strategy(screen.model().groups()[1].id), DuplicateKeepStrategy::shortestPath);

    // Unchecking a group's box leaves its copies in place.
    clickRow(pictures, DuplicateGroupDelegate::checkRect([&] {
                           QStyleOptionViewItem header;
                           header.rect = list->listView()->visualRect(pictures);
                           header.direction = Qt::LeftToRight;
                           return header;
                       }())
                           .center());
    EXPECT_FALSE(screen.model().isIncluded(picturesID));
    EXPECT_EQ(rows->markAt(rows->fileRow(pictures, 1)), DuplicateRowMark::stays);
    // The three pictures drop out of the plan with their two copies. The two texts remain, one to
    // keep and one to move, which leaves 1.
    EXPECT_EQ(screen.model().plannedCopyCount(), 1);

    // Under "Images" the select-all button and its shortcut work on the image group alone.
    QTest::mouseClick(control<QAbstractButton>("duplicates.filter.images"), Qt::LeftButton);
    settle();
    ASSERT_EQ(rows->groupCount(), 1);
    // The title offers to select although the text group is still included, because it goes by the
    // groups the filter shows, and the picture group was just unchecked.
    EXPECT_EQ(list->selectAllButton()->title().toStdString(), "Select all");
    // The summary's button works on the groups of every filter, and says so.
    EXPECT_EQ(control<QAbstractButton>("duplicates.selectAllGroups")->text().toStdString(),
              "Select Groups in Every Filter");
    list->listView()->setFocus();
    // Ctrl+A goes to the list, which must have the focus, and has to do the same as the button:
    // the group is included and the title turns round.
    QTest::keyClick(list->listView(), Qt::Key_A, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(screen.model().isIncluded(picturesID));
    EXPECT_EQ(list->selectAllButton()->title().toStdString(), "Deselect all");
    QTest::mouseClick(list->selectAllButton(), Qt::LeftButton);
    EXPECT_FALSE(screen.model().isIncluded(picturesID));
    EXPECT_TRUE(screen.model().isIncluded(screen.model().groups()[1].id));

    // A filter with nothing in it says so.
    QTest::mouseClick(control<QAbstractButton>("duplicates.filter.other"), Qt::LeftButton);
    settle();
    EXPECT_NE(control("duplicates.emptyFilter"), nullptr);
    // With no group shown there is nothing the button could select, so it is disabled.
    EXPECT_FALSE(list->selectAllButton()->isEnabled());
}

// A row's element ends with its row and with its list: when keeping another copy reorders the rows and
// when the screen goes (while a screen reader answers every event), every row element the cache still
// holds is a row the list has now, and none outlives the list.
TEST_F(DuplicatesViewTest, ARowsElementEndsWithItsRowAndItsList) {
    const std::string older = tree.fileWithContent("p/report.pdf", "quarterly figures");
    // A fixed time in the past makes this file the oldest without any pause, so it is the first
    // keeper and the other copy is the row that can be kept instead.
    test::setTimes(older, Date(std::chrono::hours(24 * 19400)));
    tree.fileWithContent("p/report copy.pdf", "quarterly figures");
    picker.add(home + "/p");
    offeredHome = std::nullopt;
    DuplicatesView& screen = show();
    settle();
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    test::AccessibilityReader reader;
    // The pointer becomes null when the list is destroyed, which lets the last part of the test
    // see that the list has gone.
    QPointer<DuplicateListView> list = screen.groupList()->listView();
    list->setFocus();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list.data());
    ASSERT_NE(table, nullptr);
    test::AccessibilityReader::readAll(table);
    // The three rows are the group's heading and its two copies.
    ASSERT_EQ(test::AccessibilityReader::rows().size(), 3u);

    // Keeping the other copy moves it to the top.
    QAccessibleInterface* copyRow = table->child(2);
    ASSERT_TRUE(copyRow && copyRow->actionInterface());
    // A copy's first action is to keep it, and taking it by position avoids depending on the
    // language. Child 2 is the copy below the keeper.
    copyRow->actionInterface()->doAction(copyRow->actionInterface()->actionNames().value(0));
    settle();
    ASSERT_TRUE(list);
    table = QAccessible::queryAccessibleInterface(list.data());
    test::AccessibilityReader::readAll(table);
    // The walk starts from the ids still in the cache and not from the table's children. An
    // element left behind by the reorder would not show up among the children, but here it would
    // have no index in the table.
    for (QAccessible::Id id : test::AccessibilityReader::rowsStillKnown()) {
        QAccessibleInterface* row = QAccessible::accessibleInterface(id);
        const int index = table->indexOfChild(row);
        ASSERT_GE(index, 0) << "an element the cache holds is a row the list has now";
        // Index and child must agree in both directions, or a screen reader could be led from a
        // row to the element of another.
        EXPECT_EQ(table->child(index), row);
        EXPECT_TRUE(row->isValid());
    }

    // This takes down the window with the screen and its list, so `screen` and `table` must not be
    // used from here on.
    stage.reset();
    EXPECT_FALSE(list);
    EXPECT_TRUE(test::AccessibilityReader::rowsStillKnown().empty()) << "no row element outlives its list";
}

// Follows three elements (a heading, the copy that stays and the copy to be moved) through a
// toggle, a change of language, a change of keeper and a filter, asking the same pointers
// throughout.
TEST_F(DuplicatesViewTest, EveryRowIsAnElementWithItsCountsStatesDatesAndActions) {
    const std::string older = tree.fileWithContent("p/report.pdf", "quarterly figures");
    // 19400 days after the start of 1970 is a day in February 2023, far enough from New Year that
    // the year read out below is 2023 in any time zone.
    test::setTimes(older, Date(std::chrono::hours(24 * 19400)));
    const std::string newer = tree.fileWithContent("p/report copy.pdf", "quarterly figures");
    picker.add(home + "/p");
    offeredHome = std::nullopt;
    DuplicatesView& screen = show();
    settle();
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    DuplicateListView* list = screen.groupList()->listView();
    const Uuid groupID = screen.model().groups()[0].id;

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->childCount(), 3);
    // Elements are made as they are asked for, and the same element answers again.
    EXPECT_EQ(list->rowElementCount(), 0u);
    // An element stands for a place in the list and not for a file. After another copy is kept,
    // the same `keeperRow` reads out the newer path and `copyRow` the older one.
    QAccessibleInterface* heading = table->child(0);
    QAccessibleInterface* keeperRow = table->child(1);
    QAccessibleInterface* copyRow = table->child(2);
    ASSERT_TRUE(heading && keeperRow && copyRow);
    EXPECT_EQ(list->rowElementCount(), 3u);
    EXPECT_EQ(table->child(1), keeperRow);
    EXPECT_EQ(table->indexOfChild(copyRow), 2);
    EXPECT_EQ(keeperRow->parent(), table);

    // The heading: the name, the counts and the strategy; checked while the group takes part.
    // Without the marks that keep figures whole in a sentence of the other direction.
    QString headingName = heading->text(QAccessible::Name);
    // With the marks removed the name can be compared as plain text. The 17 bytes are the length
    // of "quarterly figures", since one of the two copies is to be moved.
    headingName.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
    EXPECT_TRUE(headingName.contains(QStringLiteral("pdf, 2 copies · 17\u00a0bytes reclaimable, ")))
        << headingName.toStdString();
    EXPECT_TRUE(headingName.endsWith("Keep: Oldest")) << headingName.toStdString();
    EXPECT_TRUE(heading->state().checkable);
    EXPECT_TRUE(heading->state().checked);
    ASSERT_NE(heading->actionInterface(), nullptr);
    EXPECT_EQ(heading->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::toggleAction(),
                           QAccessibleActionInterface::showMenuAction()}));
    heading->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The toggle changes the model, and the element that was already handed out answers with the
    // new state. The second toggle puts the group back in for the checks that follow.
    EXPECT_FALSE(screen.model().isIncluded(groupID));
    EXPECT_FALSE(heading->state().checked);
    heading->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(screen.model().isIncluded(groupID));

    // The copy that stays is selected and read with its status, path, size and the date it was last
    // changed; the other is not selected and can be kept instead.
    const QString keeperName = keeperRow->text(QAccessible::Name);
    EXPECT_TRUE(keeperName.startsWith("This copy stays, " + QString::fromStdString(older)))
        << keeperName.toStdString();
    EXPECT_TRUE(keeperName.contains("2023")) << keeperName.toStdString();
    EXPECT_TRUE(keeperRow->state().selected);
    EXPECT_TRUE(copyRow->text(QAccessible::Name).startsWith("To Trash, " + QString::fromStdString(newer)));
    EXPECT_FALSE(copyRow->state().selected);
    ASSERT_NE(copyRow->actionInterface(), nullptr);
    // A copy's actions are named as its menu is, in the interface's language.
    EXPECT_EQ(copyRow->actionInterface()->actionNames(),
              (QStringList{"Keep this copy", "Show in file manager"}));
    applyLanguageBundle(AppLanguage::de);
    EXPECT_EQ(copyRow->actionInterface()->actionNames(),
              (QStringList{"Diese Kopie behalten", "Im Dateimanager zeigen"}));
    // The action names are themselves the translated titles, so asking for the localized form of
    // one gives it back unchanged.
    EXPECT_EQ(copyRow->actionInterface()->localizedActionName("Im Dateimanager zeigen"),
              "Im Dateimanager zeigen");
    copyRow->actionInterface()->doAction("Im Dateimanager zeigen");
    EXPECT_EQ(revealer.revealed, std::vector<std::string>{newer});
    // Cleared so that the next check on the revealer sees its own request alone.
    revealer.revealed.clear();
    // Actions are named in the current language, so English has to be back before "Keep this copy"
    // and "Show in file manager" are asked for.
    applyLanguageBundle(AppLanguage::en);
    copyRow->actionInterface()->doAction("Keep this copy");
    EXPECT_EQ(screen.model().strategy(groupID), DuplicateKeepStrategy::manual);
    // keeper() returns a pointer that can be null, so this has to hold before the path is read
    // through it.
    ASSERT_NE(screen.model().keeper(0), nullptr);
    EXPECT_EQ(screen.model().keeper(0)->url, newer);
    EXPECT_TRUE(
        keeperRow->text(QAccessible::Name).startsWith("This copy stays, " + QString::fromStdString(newer)));
    EXPECT_FALSE(copyRow->state().selected);
    copyRow->actionInterface()->doAction("Show in file manager");
    // The same element showed the newer file before the change of keeper and shows the older one
    // now, because its place in the list holds the other copy.
    EXPECT_EQ(revealer.revealed, std::vector<std::string>{older});
    {
        // The row's identifier is read from its accessible description while this variable is set.
        // The inner block ends the setting before the remaining checks.
        test::ScopedEnvironment exposed("NOVRA_EXPOSE_IDENTIFIERS", "1");
        EXPECT_EQ(copyRow->text(QAccessible::Description).toStdString(), "duplicates.row." + older);
    }

    // A new review makes its elements afresh.
    screen.model().setListFilter(DuplicateContentFilter::images);
    settle();
    // The group holds PDF files, so the image filter empties the list. The elements go with their
    // rows, and `heading`, `keeperRow` and `copyRow` must not be used any more.
    EXPECT_EQ(list->rowElementCount(), 0u);
    EXPECT_EQ(table->childCount(), 0);
}

TEST_F(DuplicatesViewTest, TheKeyboardTakesAGroupInOrOutOpensItsKeepChoicesAndKeepsACopy) {
    // The files are made without pauses, so the test does not assume which is the oldest. It reads
    // the paths from the list and compares places, not names.
    tree.fileWithContent("p/a.txt", "the same words");
    tree.fileWithContent("p/bb.txt", "the same words");
    tree.fileWithContent("p/ccc.txt", "the same words");
    picker.add(home + "/p");
    offeredHome = std::nullopt;
    DuplicatesView& screen = show();
    settle();
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    DuplicateListView* list = screen.groupList()->listView();
    const Uuid groupID = screen.model().groups()[0].id;
    const QString hash = QString::fromStdString(screen.model().groups()[0].hexHash);
    stage->root().activateWindow();
    QApplication::setActiveWindow(&stage->root());
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    // Taking the focus makes the first row current, which is the group's heading. The rows are 0
    // for the heading and 1 to 3 for the copies.
    ASSERT_EQ(list->currentIndex().row(), 0);

    // On the heading Space takes the group out and then in again. On a copy's row, further down,
    // the same key keeps that copy.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(screen.model().isIncluded(groupID));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(screen.model().isIncluded(groupID));

    struct Opening {
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Opening& o :
         {Opening{"Return", Qt::Key_Return, Qt::NoModifier},
          Opening{"Alt+Down", Qt::Key_Down, Qt::AltModifier}, Opening{"F4", Qt::Key_F4, Qt::NoModifier}}) {
        SCOPED_TRACE(o.label);
        // The key press returns while the menu is still open, which is what lets the test look at
        // it. A menu that ran its own event loop would hold the test here.
        QTest::keyClick(list, o.key, o.modifiers);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), "duplicates.groupStrategy." + hash);
        ASSERT_NE(menu->activeAction(), nullptr);
        // The entry in force is already the active one, so Return or the arrow keys start from the
        // current choice.
        EXPECT_EQ(menu->activeAction()->objectName(), "oldest");
        // An open popup takes the keys, so it has to be closed before the next way of opening is
        // tried.
        menu->close();
        settle();
    }

    // Down to the second copy; Return keeps it, and it moves to the top of its group with the focus:
    // a second press keeps the same copy.
    QTest::keyClick(list, Qt::Key_Down);
    // Row 0 is the heading and row 1 the keeper, so the second press reaches row 2.
    QTest::keyClick(list, Qt::Key_Down);
    const QString second = list->currentIndex().data(DuplicateListRole::path).toString();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(screen.model().strategy(groupID), DuplicateKeepStrategy::manual);
    ASSERT_NE(screen.model().keeper(0), nullptr);
    EXPECT_EQ(QString::fromStdString(screen.model().keeper(0)->url), second);
    settle();
    EXPECT_EQ(list->currentIndex().data(DuplicateListRole::path).toString(), second);
    EXPECT_EQ(list->currentIndex().row(), 1) << "the top of its group";
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(QString::fromStdString(screen.model().keeper(0)->url), second);

    // Space on the third copy keeps it: the focus goes with it to the top of its group, and a screen
    // reader finds the copy that now stays as the focused row.
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // The current row was 1 after the copy moved up, so two presses lead to row 3, the third copy.
    ASSERT_EQ(list->currentIndex().row(), 3);
    const QString third = list->currentIndex().data(DuplicateListRole::path).toString();
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(QString::fromStdString(screen.model().keeper(0)->url), third);
    settle();
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().data(DuplicateListRole::path).toString(), third);
    EXPECT_EQ(list->currentIndex().row(), 1);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table, nullptr);
    // The names of the rows that claim the focus are collected, so a claim left behind on row 3
    // after the reorder would show up as a second entry.
    std::vector<QString> focusedRows;
    for (int at = 0; at < table->childCount(); ++at) {
        QAccessibleInterface* element = table->child(at);
        if (element && element->state().focused) focusedRows.push_back(element->text(QAccessible::Name));
    }
    ASSERT_EQ(focusedRows.size(), 1u);
    EXPECT_TRUE(focusedRows[0].startsWith("This copy stays, " + third)) << focusedRows[0].toStdString();
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(QString::fromStdString(screen.model().keeper(0)->url), third);

    // The magnifier says what it does.
    const QModelIndex row = list->rows().fileRow(list->rows().groupRow(0), 1);
    QStyleOptionViewItem option;
    option.rect = list->visualRect(row);
    option.direction = Qt::LeftToRight;
    const QPoint at = DuplicateGroupDelegate::revealRect(option).center();
    // The tooltip event is sent straight to the viewport, with the point in local and screen
    // coordinates, so no hovering or delay is involved. The point comes from the same rectangle
    // that a click on the magnifier uses.
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "Show in file manager");
    // The tooltip is shared by the whole application, so it is put away before another test runs.
    QToolTip::hideText();
}

// Started from the keyboard, a scan hands the focus on to its review's list; a move keeps it there, and
// a folder chosen in the panel takes it through its scan to the new review's list.
TEST_F(DuplicatesViewTest, TheKeyboardGoesToTheReviewsListAfterAScanAMoveAndTheFolderPanel) {
    // The two usual folders hold two groups between them, so one can be moved while the other
    // stays in review. The folder "other" has a group of its own for the last scan.
    tree.fileWithContent("Documents/a.txt", "first words");
    tree.fileWithContent("Downloads/a.txt", "first words");
    tree.fileWithContent("Documents/b.txt", "second words");
    tree.fileWithContent("Downloads/b.txt", "second words");
    tree.fileWithContent("other/c.txt", "third words");
    tree.fileWithContent("other/cc.txt", "third words");
    picker.add(home + "/other");
    DuplicatesView& screen = show();
    settle();
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    // Where the window's keyboard focus is (a sheet over it may still be the active window).
    const auto focusWidget = [&] { return stage->root().focusWidget(); };
    // Used in the messages of failed checks, to say where the focus was found instead.
    const auto focusName = [&] {
        return focusWidget() ? focusWidget()->objectName().toStdString() : std::string("nothing");
    };

    auto* scan = control<QAbstractButton>("duplicates.scanButton");
    scan->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scan, Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    EXPECT_EQ(focusWidget(), screen.groupList()->listView()) << focusName();

    ASSERT_EQ(screen.model().groups().size(), 2u);
    // With one group left out, the move leaves something to review and the list stays on screen.
    // Had both been moved, the screen would go to the cleaned face.
    screen.model().setGroupIncluded(screen.model().groups()[1].id, false);
    settle();
    auto* move = control<QAbstractButton>("duplicates.moveToTrash");
    move->setFocus(Qt::TabFocusReason);
    QTest::keyClick(move, Qt::Key_Space);
    ASSERT_NE(screen.moveConfirmation(), nullptr);
    QTest::mouseClick(screen.moveConfirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil(
        [&] { return screen.model().phase() == DuplicatesPhase::done && !runs.isBusy(); }));
    settle();
    ASSERT_EQ(screen.face(), DuplicatesFace::review) << "one group stays";
    EXPECT_TRUE(processEventsUntil([&] { return focusWidget() == screen.groupList()->listView(); }))
        << focusName();

    auto* other = control<QAbstractButton>("duplicates.otherFolder");
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_Space);
    // The phase shows that a scan has ended, and the roots show that it was the one for the folder
    // from the panel.
    ASSERT_TRUE(processEventsUntil([&] {
        return screen.model().phase() == DuplicatesPhase::review &&
               screen.model().scannedRoots() == std::vector<std::string>{home + "/other"};
    }));
    settle();
    EXPECT_EQ(focusWidget(), screen.groupList()->listView()) << focusName();
}

// Tab goes down the review as it is drawn: the summary's controls, the list's, the list, then the bar's
// buttons from "Other Folder…" to the move button.
TEST_F(DuplicatesViewTest, TabFollowsTheReviewAsItIsDrawn) {
    tree.fileWithContent("Documents/a.txt", "first words");
    tree.fileWithContent("Downloads/a.txt", "first words");
    DuplicatesView& screen = show();
    screen.model().scan({home + "/Documents", home + "/Downloads"});
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    control("duplicates.selectAllGroups")->setFocus(Qt::TabFocusReason);
    std::vector<std::string> visited{"duplicates.selectAllGroups"};
    // The walk ends at the move button or after 20 entries, so a tab order that goes round without
    // reaching it fails with the list of stops and does not loop for ever.
    while (visited.back() != "duplicates.moveToTrash" && visited.size() < 20) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        visited.push_back(focus ? focus->objectName().toStdString() : "(none)");
    }
    // Among the filters just "all" is a stop: the buttons for images and for other files, which
    // the screen also has, must not lengthen the way to the list.
    EXPECT_EQ(visited,
              (std::vector<std::string>{"duplicates.selectAllGroups", "duplicates.defaultStrategy",
                                        "duplicates.filter.all", "duplicates.selectAll", "duplicates.groups",
                                        "duplicates.otherFolder", "duplicates.moveToTrash"}));
}

// One group is moved away and the other keeps its copies because one was edited. That brings up
// the line for changed items and the fade of the list in the same run, tried with and without
// motion.
TEST_F(DuplicatesViewTest, AfterAMoveTheEmptiedGroupsFadeOutAndTheChangedLineComesInOnlyWithoutReduceMotion) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        // The first round leaves an edited file and moved ones behind, so the folder is made
        // afresh to give the second round the same two groups.
        std::filesystem::remove_all(home + "/Documents");
        for (const char* name : {"Documents/a1.txt", "Documents/a2.txt"}) tree.fileWithContent(name, "first");
        for (const char* name : {"Documents/b1.txt", "Documents/b2.txt"})
            tree.fileWithContent(name, "second");
        DuplicatesView& screen = show();
        screen.model().scan({home + "/Documents"});
        ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
        settle();
        ASSERT_EQ(screen.model().groups().size(), 2u);
        // One copy of the first group is edited after the scan: it stays, and the bar says so.
        for (const DuplicateFile& file : screen.model().groups()[0].files)
            if (&file != screen.model().keeper(0)) test::writeFile(file.url, "edited!");
        QListView* list = screen.groupList()->listView();
        // A cross-fade lays a snapshot of the old rows beside the list, as a direct child of the
        // list's parent. Finding one means the rows are being drawn moving.
        const auto listMoves = [list] {
            return list->parentWidget()->findChild<QWidget*>(QLatin1String(kMotionSnapshotName),
                                                             Qt::FindDirectChildrenOnly) != nullptr;
        };

        // The review's own arrival ends first: a notice inside a fading face simply fades with it.
        MotionEffect::settle(screen.faceWidget()->parentWidget());
        // The move is started on the model, past the confirmation. No settle() comes between it
        // and the checks below, which have to catch the motion while it is under way.
        screen.model().executeMove();
        InlineNotice* changed = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            changed = control<InlineNotice>("duplicates.changedSinceScan");
            return changed != nullptr;
        }));
        const MotionEffect* effect = MotionEffect::of(changed);
        // A notice without an effect counts as not moving, which is an accepted outcome with
        // reduced motion.
        EXPECT_EQ(effect && effect->isMoving(), !reduce);
        ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::done; }));
        // The edited copy no longer matches, so its group keeps both files. The other group is
        // down to its keeper and is dropped.
        EXPECT_EQ(screen.model().groups().size(), 1u);
        EXPECT_EQ(listMoves(), !reduce);
    }
}

// Three copies are moved one report at a time so that each count can be seen: two of 13 bytes and
// one of 10.
TEST_F(DuplicatesViewTest, TheProgressLineCountsTheMoveWhileItGoesOnAndHidesAfterIt) {
    for (const char* name : {"Documents/a1.txt", "Documents/a2.txt", "Documents/a3.txt"})
        tree.fileWithContent(name, "first content");
    for (const char* name : {"Documents/b1.txt", "Documents/b2.txt"})
        tree.fileWithContent(name, "second one");
    for (const char* name : {"Documents/c1.txt", "Documents/c2.txt"})
        tree.fileWithContent(name, "third, kept");
    // Holds the run at a progress report until releaseOne() is called. Without it the three short
    // moves could be over before any of the lines was seen. It has to outlive the run, and the
    // test waits for the phase `done` before it returns.
    test::HeldRunProgress held;
    moveCopies = [hold = held.wrapper(), preferences = preferences.get()](
                     const std::vector<DuplicateMoveEntry>& plan, std::shared_ptr<DeletionLogging> log,
                     const std::string& reason, std::stop_token stop, const RunProgressCallback& progress) {
        // The real move is run with its progress callback wrapped, so the files do go to the Trash
        // and just the pace is the test's.
        return runDuplicateMove(plan, std::move(log), reason, *preferences, std::move(stop), hold(progress));
    };
    DuplicatesView& screen = show();
    screen.model().scan({home + "/Documents"});
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    ASSERT_EQ(screen.model().groups().size(), 3u);
    // The third group stays out of the move, so the review, and its action bar, outlive it.
    for (const DuplicateGroup& group : screen.model().groups()) {
        if (group.files[0].url.find("/c") != std::string::npos)
            screen.model().setGroupIncluded(group.id, false);
    }
    settle();
    // Two copies from the group of three and one from the group of two; the excluded third group
    // adds none.
    ASSERT_EQ(screen.model().plannedCopyCount(), 3);
    EXPECT_EQ(control<TextLabel>("duplicates.progress"), nullptr);

    screen.model().executeMove();
    for (const char* shown : {"Moving items to the Trash… 1 of 3", "Moving items to the Trash… 2 of 3",
                              "Moving items to the Trash… 3 of 3"}) {
        ASSERT_TRUE(processEventsUntil([&] {
            TextLabel* line = control<TextLabel>("duplicates.progress");
            return line && line->text() == QString::fromUtf8(shown);
        })) << shown;
        // The next report is let through after the current line has been seen, which keeps the run
        // and the screen in step.
        held.releaseOne();
    }
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::done; }));
    settle();
    ASSERT_EQ(screen.face(), DuplicatesFace::review);
    EXPECT_NE(control<QAbstractButton>("duplicates.moveToTrash"), nullptr);
    EXPECT_EQ(control<TextLabel>("duplicates.progress"), nullptr);
    // Over what is left, the bar says what the move did.
    auto* moved = control<InlineNotice>("duplicates.moved");
    ASSERT_NE(moved, nullptr);
    // Two copies of "first content" at 13 bytes and one of "second one" at 10 make 36.
    EXPECT_EQ(withoutIsolationMarks(moved->text().toStdString()),
              "3 items moved to the Trash — 36\u00a0bytes freed.");
}

// A change of face or of the planned copies is final at once for clicks and screen readers, whether or
// not it is drawn moving; with reduce motion nothing is drawn moving on the way.
TEST_F(DuplicatesViewTest, FaceAndSummaryChangesAreFinalAtOnceAndMoveOnlyWithoutReduceMotion) {
    // Nothing is moved in this test, so both rounds can use the same files.
    for (const char* name : {"Documents/a1.txt", "Documents/a2.txt", "Documents/a3.txt"})
        tree.fileWithContent(name, "first content");
    for (const char* name : {"Documents/b1.txt", "Documents/b2.txt"})
        tree.fileWithContent(name, "second one");
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        DuplicatesView& screen = show();
        settle();
        ASSERT_EQ(screen.face(), DuplicatesFace::idle);
        // Kept to compare identity: the scanning face has to be a different widget, not the idle
        // one with new content.
        QWidget* idle = screen.faceWidget();

        screen.model().scan({home + "/Documents"});
        // There is no wait between the scan call and these checks, because the face has to change
        // within the call itself, even when a fade is then drawn.
        EXPECT_EQ(screen.face(), DuplicatesFace::scanning);
        EXPECT_NE(screen.faceWidget(), idle);
        EXPECT_TRUE(screen.faceWidget()->isVisible());
        EXPECT_EQ(test::drawsAMove(screen), !reduce);

        ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
        settle();
        auto* summary = control<TickingLabel>("duplicates.selectionSummary");
        ASSERT_NE(summary, nullptr);
        // The figure may still be counting up after the review appears. `before` has to be the
        // resting text, or the comparison below would prove nothing.
        ASSERT_TRUE(processEventsUntil([&] { return !summary->isCounting(); }));
        const QString before = summary->text();
        // The groups start out included, so this takes both out: the plan goes from 3 copies and
        // 36 bytes to none.
        screen.model().toggleAllGroups();
        // The label is refreshed by a queued call, so that has to run first. A longer wait could
        // let the counting end before isCounting() is asked.
        test::runQueuedCalls();
        const QString after = QString::fromStdString(
            itemsAndBytesLine(screen.model().plannedCopyCount(),
                              static_cast<std::int64_t>(screen.model().plannedBytes()), AppLanguage::en));
        ASSERT_NE(after, before);
        // While it counts, text() may show a figure on the way. finalText() and the name given to
        // a screen reader must already be the figure it ends on.
        EXPECT_EQ(summary->finalText(), after);
        EXPECT_EQ(test::spokenName(summary), after);
        EXPECT_EQ(summary->isCounting(), !reduce);
        ASSERT_TRUE(processEventsUntil([&] { return !summary->isCounting(); }));
        EXPECT_EQ(summary->text(), after);

        // Keeping another copy reorders its group at once; the rows cross-fade to their places.
        QListView* list = screen.groupList()->listView();
        const auto listMoves = [list] {
            return list->parentWidget()->findChild<QWidget*>(QLatin1String(kMotionSnapshotName),
                                                             Qt::FindDirectChildrenOnly) != nullptr;
        };
        // A snapshot left from an earlier change would make the check after keepThisCopy() pass by
        // itself.
        ASSERT_FALSE(listMoves());
        const DuplicateGroup& group = screen.model().groups()[0];
        screen.model().keepThisCopy(group.id, group.files[1].id);
        // Keeping a copy does not reorder the model's own files: `group.files[1]` still names the
        // chosen copy, while the list shows it at row 0.
        EXPECT_EQ(screen.model().keeper(0)->id, group.files[1].id);
        // The two sides are pointers, so the first row must refer to the very file object the
        // model calls the keeper, not to an equal one.
        EXPECT_EQ(screen.groupList()->listModel()->fileAt(screen.groupList()->listModel()->fileRow(
                      screen.groupList()->listModel()->groupRow(0), 0)),
                  screen.model().keeper(0));
        EXPECT_EQ(listMoves(), !reduce);
    }
}

}  // namespace
}  // namespace novra::duplicates_view_test
