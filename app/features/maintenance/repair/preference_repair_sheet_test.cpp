// The preference-repair sheet driven as a user would: the review, the selection, the confirmation and
// the outcome, the refusal without a history store, and pictures of each state.

#include "app/features/maintenance/repair/preference_repair_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localization_manager.h"
#include "app/features/maintenance/maintenance_test_fixture.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/notice.h"
#include "tests/support/app_bundle_fixture.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using Phase = SystemTasksViewModel::RepairPhase;

const std::string kGarbage("\x13\x37\x00\xFF not a property list { }", 28);

class PreferenceRepairSheetTest : public test::MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        tree.fileWithContent("Library/Preferences/com.example.editor.plist", kGarbage);
        tree.fileWithContent("Library/Preferences/ByHost/com.example.dock.0A1B2C.plist", "");
        tree.fileWithContent("Library/Preferences/com.example.fine.plist",
                             test::appBundleInfoList({.identifier = "com.example.fine"}));
    }

    void scan() {
        model->startRepairScan();
        ASSERT_TRUE(test::processEventsUntil([&] { return model->repairPhase() == Phase::review; }));
    }

    // Clicks the list row showing `name`.
    void clickRow(PreferenceRepairSheet& sheet, const QString& name) {
        auto* list = sheet.findChild<QListView*>(QStringLiteral("repair.list"));
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < sheet.listModel()->rowCount(); ++row) {
            const QModelIndex index = sheet.listModel()->index(row);
            if (index.data().toString() != name) continue;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
        FAIL() << "no row " << name.toStdString();
    }

    MemoryPreferenceStore settings;
    LocalizationManager loc{settings};
};

TEST_F(PreferenceRepairSheetTest, ReviewsConfirmsAndReportsTheRepair) {
    model->configure(history);
    PreferenceRepairSheet sheet(*model, loc);
    sheet.show();
    scan();

    EXPECT_EQ(sheet.size(), QSize(560, 460));
    ASSERT_EQ(sheet.listModel()->rowCount(), 2);
    EXPECT_EQ(CandidateRow::sizeText(sheet.listModel()->index(0)).toStdString(), formatByteCount(0));
    EXPECT_EQ(sheet.selectAllButton()->text(), "Deselect All");
    const std::string size = formatByteCount(28);
    EXPECT_EQ(sheet.summaryLabel()->text().toStdString(), "2 items · " + size);
    EXPECT_EQ(sheet.moveButton()->text().toStdString(),
              "Move to Trash (2 items, " + byteCountInSentence(28) + ")");
    test::renderScreenshot(sheet, "preference_repair_review_en");

    QTest::mouseClick(sheet.selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.selectAllButton()->text(), "Select All");
    EXPECT_FALSE(sheet.moveButton()->isEnabled());
    EXPECT_EQ(sheet.moveButton()->text(), "Move to Trash");

    clickRow(sheet, QStringLiteral("com.example.editor.plist"));
    EXPECT_EQ(sheet.summaryLabel()->text().toStdString(), "1 item · " + size);
    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    ASSERT_NE(sheet.confirmation(), nullptr);
    EXPECT_EQ(sheet.confirmation()->titleLabel()->text(), "Move 1 item to the Trash?");
    EXPECT_EQ(sheet.confirmation()->confirmButton()->text(), sheet.moveButton()->text());
    test::renderScreenshot(*sheet.confirmation(), "preference_repair_confirmation_en");

    QTest::mouseClick(sheet.confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return model->repairPhase() == Phase::done; }));
    EXPECT_EQ(sheet.confirmation(), nullptr);
    EXPECT_EQ(sheet.body()->currentWidget(), sheet.doneState());
    EXPECT_EQ(sheet.doneState()->messageLabel()->text(),
              "1 item moved to the Trash. The preferences are regenerated automatically.");
    EXPECT_TRUE(std::filesystem::exists(trashPath + "/files/com.example.editor.plist"));
    EXPECT_TRUE(std::filesystem::exists(home + "/Library/Preferences/ByHost/com.example.dock.0A1B2C.plist"));
    test::renderScreenshot(sheet, "preference_repair_done_en");

    QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("repair.doneClose")), Qt::LeftButton);
    EXPECT_FALSE(model->showRepairSheet());
    EXPECT_EQ(model->repairPhase(), Phase::idle);
}

TEST_F(PreferenceRepairSheetTest, WithoutAHistoryStoreTheReviewSaysNothingWasRemoved) {
    PreferenceRepairSheet sheet(*model, loc);
    sheet.show();
    scan();

    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    ASSERT_NE(sheet.confirmation(), nullptr);
    QTest::mouseClick(sheet.confirmation()->confirmButton(), Qt::LeftButton);

    EXPECT_FALSE(sheet.errorNotice()->isHidden());
    EXPECT_EQ(sheet.errorNotice()->text(), "History unavailable; nothing was removed, for safety.");
    EXPECT_TRUE(std::filesystem::exists(home + "/Library/Preferences/com.example.editor.plist"));
    test::renderScreenshot(sheet, "preference_repair_no_history_en");

    // Escape closes the sheet through the model.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(model->showRepairSheet());
    EXPECT_EQ(model->repairPhase(), Phase::idle);
}

TEST_F(PreferenceRepairSheetTest, NothingFoundShowsThatThePreferencesAreIntact) {
    std::filesystem::remove_all(home + "/Library/Preferences");
    tree.fileWithContent("Library/Preferences/com.example.fine.plist",
                         test::appBundleInfoList({.identifier = "com.example.fine"}));
    PreferenceRepairSheet sheet(*model, loc);
    sheet.show();
    scan();
    EXPECT_EQ(sheet.body()->currentWidget()->objectName(), "repair.nothingFound");
    test::renderScreenshot(sheet, "preference_repair_nothing_found_en");
}

}  // namespace
}  // namespace novra
