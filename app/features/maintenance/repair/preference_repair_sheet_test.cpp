// The preference-repair sheet driven as a user would: the review, the selection, the confirmation and
// the outcome, the refusal without a history store, and pictures of each state.

#include "app/features/maintenance/repair/preference_repair_sheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>
#include <map>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localization_manager.h"
#include "app/finders/preferences/broken_preference_finder.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/palette.h"
#include "platform/env/user_account.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/property_list_fixture.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using SystemTasksRepairPhase = SystemTasksViewModel::RepairPhase;
using ::testing::EndsWith;

// 28 bytes with a zero byte among them, hence the explicit length. The expected sizes below are
// this 28 plus the 0 of the empty file.
const std::string kGarbage("\x13\x37\x00\xFF not a property list { }", 28);

// Sets up a home with one corrupt, one empty and one valid file, so a plain scan lists two rows.
// The tests work on the sheet's widgets and check the model and the disk afterwards.
class PreferenceRepairSheetTest : public test::MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        tree.fileWithContent(".local/share/editor/session.plist", kGarbage);
        tree.fileWithContent(".local/share/recently-used.xbel", "");
        tree.fileWithContent(".local/share/editor/com.example.fine.plist",
                             test::propertyListText({{"Identifier", "com.example.fine"}}));
    }

    void scan() {
        // Waits for the review phase itself, so a caller can go straight to the rows and the
        // buttons when this has passed.
        model->startRepairScan();
        ASSERT_TRUE(
            test::processEventsUntil([&] { return model->repairPhase() == SystemTasksRepairPhase::review; }));
    }

    // Clicks the list row showing `name`.
    void clickRow(PreferenceRepairSheet& sheet, const QString& name) {
        auto* list = sheet.findChild<QListView*>(QStringLiteral("repair.list"));
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < sheet.listModel()->rowCount(); ++row) {
            const QModelIndex index = sheet.listModel()->index(row);
            if (index.data().toString() != name) continue;
            // visualRect() is in the coordinates of the viewport, so the click has to go to the
            // viewport and not to the list view around it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
        // Reached when no row shows the name; a misspelt or missing file fails here and not in
        // some later check.
        FAIL() << "no row " << name.toStdString();
    }

    // Declared before loc, which is built from it: members are made in this order and destroyed in
    // reverse.
    MemoryPreferenceStore settings;
    LocalizationManager loc{settings};
};

TEST_F(PreferenceRepairSheetTest, ReviewsConfirmsAndReportsTheRepair) {
    model->configure(history);
    // The sheet is up before the scan starts, so what it shows afterwards has come through the
    // model's signals and not from its constructor.
    PreferenceRepairSheet sheet(*model, loc);
    sheet.show();
    scan();

    EXPECT_EQ(sheet.size(), QSize(560, 460));
    ASSERT_EQ(sheet.listModel()->rowCount(), 2);
    // The first row is the empty recently-used.xbel, session.plist the second; the valid file has
    // no row.
    EXPECT_EQ(CandidateRow::sizeText(sheet.listModel()->index(0)).toStdString(), formatByteCount(0));
    EXPECT_EQ(sheet.selectAllButton()->state(), BulkSelectionState::all);
    EXPECT_EQ(sheet.selectAllButton()->text(), "Deselect All");
    EXPECT_TRUE(sheet.closeButton()->isVisible());
    // 28 bytes of session.plist plus 0 of recently-used.xbel.
    EXPECT_EQ(sheet.summaryLabel()->text().toStdString(), "2 items · " + byteCountInSentence(28));
    EXPECT_EQ(sheet.moveButton()->text().toStdString(),
              "Move to Trash (2 items, " + byteCountInSentence(28) + ")");
    test::renderScreenshot(sheet, "preference_repair_review_en");

    // The scan left both files selected, so the button reads "Deselect All" and this click empties
    // the selection.
    QTest::mouseClick(sheet.selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.selectAllButton()->state(), BulkSelectionState::none);
    EXPECT_EQ(sheet.selectAllButton()->text(), "Select All");
    EXPECT_FALSE(sheet.moveButton()->isEnabled());
    EXPECT_EQ(sheet.moveButton()->text(), "Move to Trash");

    // Selects one file of two. The size stays at 28 bytes because the file left out is empty, so
    // the count alone tells the two selections apart.
    clickRow(sheet, QStringLiteral("session.plist"));
    EXPECT_EQ(sheet.summaryLabel()->text().toStdString(), "1 item · " + byteCountInSentence(28));
    // The click sets the model's flag, and the model's signal makes the confirmation; it is there
    // when the click returns.
    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    ASSERT_NE(sheet.confirmation(), nullptr);
    EXPECT_EQ(sheet.confirmation()->titleLabel()->text(), "Move 1 item to the Trash?");
    EXPECT_EQ(sheet.confirmation()->confirmButton()->text(), sheet.moveButton()->text());
    test::renderScreenshot(*sheet.confirmation(), "preference_repair_confirmation_en");

    QTest::mouseClick(sheet.confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(
        test::processEventsUntil([&] { return model->repairPhase() == SystemTasksRepairPhase::done; }));
    // Starting the run also takes down the confirmation, so none is left over the outcome.
    EXPECT_EQ(sheet.confirmation(), nullptr);
    EXPECT_EQ(sheet.body()->currentWidget(), sheet.doneState());
    EXPECT_EQ(sheet.doneState()->messageLabel()->text(),
              "1 item moved to the Trash. Each application writes a new settings file when it needs one.");
    EXPECT_TRUE(std::filesystem::exists(trashPath + "/files/session.plist"));
    // The empty file was not selected and stays, though it is just as broken.
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/recently-used.xbel"));
    // One way out of the outcome: its own Close, without the header's Close beside it.
    EXPECT_FALSE(sheet.closeButton()->isVisible());
    EXPECT_TRUE(sheet.doneButton()->isVisible());
    EXPECT_EQ(sheet.doneButton()->text(), "Close");
    test::renderScreenshot(sheet, "preference_repair_done_en");

    // Closing goes through the model, which is back at idle and could start a new repair.
    QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    EXPECT_FALSE(model->showRepairSheet());
    EXPECT_EQ(model->repairPhase(), SystemTasksRepairPhase::idle);
}

// In German and Arabic the review's button speaks the language, the sizes sit beside it and the move
// button keeps its whole label; pictures of both for a person to look at.
TEST_F(PreferenceRepairSheetTest, TheReviewInGermanAndArabic) {
    struct Case {
        AppLanguage language;
        const char* deselectAll;
        Qt::LayoutDirection direction;
    };
    for (const Case& c : {Case{AppLanguage::de, "Alle abwählen", Qt::LeftToRight},
                          Case{AppLanguage::ar, "إلغاء تحديد الكل", Qt::RightToLeft}}) {
        SCOPED_TRACE(std::string(rawValue(c.language)));
        // Set before the sheet is built, because its constructor writes most of the texts and the
        // layout direction once.
        loc.setLanguageOverride(c.language);
        // A new model for each language, so the scan starts from idle. The sheet refers to the
        // model, and the one of the previous round is gone by now, as it ends with the loop body.
        model = makeModel();
        model->configure(history);
        PreferenceRepairSheet sheet(*model, loc);
        sheet.show();
        scan();
        EXPECT_EQ(sheet.layoutDirection(), c.direction);
        EXPECT_EQ(sheet.selectAllButton()->text(), QString::fromUtf8(c.deselectAll));
        // A button narrower than its size hint would cut the label, which differs in length from
        // language to language.
        EXPECT_GE(sheet.moveButton()->width(), sheet.moveButton()->sizeHint().width());
        test::renderScreenshot(sheet, "preference_repair_review_" + std::string(rawValue(c.language)));
    }
    // The sheet's texts are looked up without naming a language, so the override is taken back to
    // keep Arabic out of later tests.
    loc.setLanguageOverride(std::nullopt);
}

// Settings files of one name lie in many folders: each row shows and reads out its folder, from the home,
// and says what its checkbox does; pictures in three languages on the dark palette.
TEST_F(PreferenceRepairSheetTest, RowsOfOneFileNameTellApartByTheirFolder) {
    // Two broken files of one name, one empty and one with unclosed elements. With the two of
    // SetUp the list has four rows.
    tree.fileWithContent(".local/share/app/state.xml", "");
    tree.fileWithContent(".local/share/app/profiles/state.xml", "<state><open>");
    struct Look {
        AppLanguage language;
        const char* hint;
    };
    // The dark palette and the language stay with this test, also when it stops early.
    struct Restore {
        LocalizationManager& loc;
        // Read when restore is made, so restore has to come before setPalette(); after it, the
        // dark palette would be the one put back.
        QPalette palette = QApplication::palette();
        ~Restore() {
            QApplication::setPalette(palette);
            loc.setLanguageOverride(std::nullopt);
        }
    } restore{loc};
    QApplication::setPalette(Palette::qtPalette(Appearance::dark));
    for (const Look& look : {Look{AppLanguage::en, "Marks this settings file for removal."},
                             Look{AppLanguage::de, "Markiert diese Einstellungsdatei zum Entfernen."},
                             Look{AppLanguage::ar, "يحدّد ملف الإعدادات هذا للإزالة."}}) {
        SCOPED_TRACE(std::string(rawValue(look.language)));
        loc.setLanguageOverride(look.language);
        model = makeModel();
        model->configure(history);
        PreferenceRepairSheet sheet(*model, loc);
        sheet.show();
        scan();

        // Keyed by the folder line: if both rows showed the same folder, they would fall into one
        // entry and the size check of 2 would fail.
        std::map<QString, QString> folders;  // folder line -> what a screen reader hears
        for (int row = 0; row < sheet.listModel()->rowCount(); ++row) {
            const QModelIndex index = sheet.listModel()->index(row);
            EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(), QString::fromUtf8(look.hint));
            if (index.data().toString() != "state.xml") continue;
            // Asks the accessibility element of the row itself, so the check covers what is read
            // out and not just the model's data.
            QAccessibleInterface* element = sheet.listView()->itemElement(row);
            ASSERT_NE(element, nullptr);
            folders[index.data(CandidateListRole::folder).toString()] = element->text(QAccessible::Name);
        }
        ASSERT_EQ(folders.size(), 2u);
        // A folder missing from the map yields an empty string here, which fails the match as it
        // should.
        EXPECT_THAT(folders["~/.local/share/app"].toStdString(), EndsWith("~/.local/share/app"));
        EXPECT_THAT(folders["~/.local/share/app/profiles"].toStdString(),
                    EndsWith("~/.local/share/app/profiles"));
        // Brings the end of the list into view, so the picture doesn't stop at its first rows.
        sheet.listView()->scrollToBottom();
        test::renderScreenshot(
            sheet, "preference_repair_same_names_" + std::string(rawValue(look.language)) + "_dark");
    }
}

// configure() is not called, so the model has no history store. The review and the confirmation
// work as usual; the refusal comes when the move is confirmed.
TEST_F(PreferenceRepairSheetTest, WithoutAHistoryStoreTheReviewSaysNothingWasRemoved) {
    PreferenceRepairSheet sheet(*model, loc);
    sheet.show();
    scan();

    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    ASSERT_NE(sheet.confirmation(), nullptr);
    QTest::mouseClick(sheet.confirmation()->confirmButton(), Qt::LeftButton);

    // Checked without waiting: the model refuses within the click, before any file is touched.
    EXPECT_FALSE(sheet.errorNotice()->isHidden());
    EXPECT_EQ(sheet.errorNotice()->text(), "History unavailable; nothing was removed, for safety.");
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/editor/session.plist"));
    test::renderScreenshot(sheet, "preference_repair_no_history_en");

    // Escape closes the sheet through the model.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(model->showRepairSheet());
    EXPECT_EQ(model->repairPhase(), SystemTasksRepairPhase::idle);
}

// Runs the same complete scan twice and changes just its stopped flag, so the differences in
// notice and announcement come from the flag and not from the files found.
TEST_F(PreferenceRepairSheetTest, AScanThatCameBackStoppedSaysItsListIsPartial) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "whole");
        MaintenanceSources sources;
        sources.otherVolumeTrashes = [](std::stop_token) { return ScanResult<TrashScanner::OtherVolumes>{}; };
        sources.preferenceScan = [stopped](std::stop_token stop) {
            ScanResult<std::vector<Candidate>> found = scanPreferenceFiles(processHomeDirectory(), stop);
            // Set by hand after the scan has returned; stopping a real scan halfway would make the
            // number of files found a matter of timing.
            found.stopped = stopped;
            return found;
        };
        // Built here and not by makeModel(), because it needs the sources with the altered scan.
        model = std::make_unique<SystemTasksViewModel>(ScreenServices{*preferences, widgets, sounds, runs},
                                                       sources);
        PreferenceRepairSheet sheet(*model, loc);
        sheet.show();
        // Must listen before the scan starts, as the one announcement comes when the scan ends.
        QSignalSpy announced(model.get(), &SystemTasksViewModel::announcement);
        scan();
        // scan() returns as soon as the phase is review; this delivers events still waiting before
        // the notice and the announcement are checked.
        QCoreApplication::processEvents();

        EXPECT_EQ(model->isPartialRepairScan(), stopped);
        EXPECT_EQ(model->found().size(), 2u) << "what the scan found is listed either way";
        const QString partial =
            "The scan was stopped before its end, so this list shows only what it had found.";
        // The notice is hidden after a whole scan and shows the partial text after a stopped one;
        // the same text replaces "Scan complete" in the announcement.
        EXPECT_EQ(!sheet.errorNotice()->isHidden(), stopped);
        EXPECT_EQ(sheet.errorNotice()->text(), stopped ? partial : QString());
        ASSERT_EQ(announced.count(), 1);
        EXPECT_EQ(announced.at(0).at(0).toString(), stopped ? partial : QString("Scan complete"));
        if (stopped) test::renderScreenshot(sheet, "preference_repair_partial_en");
    }
}

TEST_F(PreferenceRepairSheetTest, NothingFoundShowsThatThePreferencesAreIntact) {
    // Removes the two broken files of SetUp. The valid file goes with its folder and is written
    // again, so the scan has a readable file to pass over and not just an empty home.
    std::filesystem::remove_all(home + "/.local/share/editor");
    std::filesystem::remove(home + "/.local/share/recently-used.xbel");
    tree.fileWithContent(".local/share/editor/com.example.fine.plist",
                         test::propertyListText({{"Identifier", "com.example.fine"}}));
    PreferenceRepairSheet sheet(*model, loc);
    sheet.show();
    scan();
    // The page is told by its object name, since the sheet has no accessor for it as it has for
    // the done page.
    EXPECT_EQ(sheet.body()->currentWidget()->objectName(), "repair.nothingFound");
    test::renderScreenshot(sheet, "preference_repair_nothing_found_en");
}

}  // namespace
}  // namespace novra
