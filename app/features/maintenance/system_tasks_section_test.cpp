// The system-task cards in both forms: which cards in which order, what the Trash card says and offers,
// the warning mark, the toast and its dismissal, the sheets they open, and pictures of both forms.

#include "app/features/maintenance/system_tasks_section.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>

#include "app/access/roots/granted_root_store.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "app/features/maintenance/homebrew/homebrew_reclaim_view.h"
#include "app/features/maintenance/repair/preference_repair_sheet.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/text_label.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "platform/access/settings_opener.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using SystemTasksSectionForm = SystemTasksSection::Form;
using SystemTasksRepairPhase = SystemTasksViewModel::RepairPhase;

// Defaults describe a Trash that was read fully and exactly, so a case names just the flags it
// departs from. summary(3, 4'500'000, false) is an unreadable Trash that still carries counts,
// which lets a test check which of the two wins.
TrashScanner::Summary summary(std::int64_t items, std::int64_t bytes, bool readable = true,
                              bool trustworthy = true, bool approximate = false) {
    return {.itemCount = items,
            .totalBytes = bytes,
            .isTrustworthy = trustworthy,
            .isReadable = readable,
            .isApproximate = approximate};
}

class SystemTasksSectionTest : public test::MaintenanceFixture {
protected:
    // The Cellar folder has to exist before the section is built, as the expected cards depend on
    // it. Passing false does not remove a folder left by an earlier call: a test that wants a view
    // without Homebrew after one with it must delete home + "/brew" first. The caller owns the
    // view.
    std::unique_ptr<SystemTasksSection> section(SystemTasksSectionForm form, bool homebrew = true) {
        if (homebrew) tree.folder("brew/Cellar");
        return std::make_unique<SystemTasksSection>(
            *model,
            SystemTasksEnvironment{loc, *roots, history, ScreenServices{*preferences, widgets, sounds, runs},
                                   settingsOpener, [this] { return home + "/brew"; }},
            form);
    }

    // The Trash card's control on show: the spinner's page, "Empty" or "Continue…".
    QString trashControl(SystemTasksSection& view) {
        // Adding a page to a QStackedWidget makes the stack its parent, so the "Empty" button
        // leads to the stack even while another page is on show. A current page that is some other
        // button answers with its own text, and a page that is no button counts as the spinner.
        auto* empty = view.findChild<QPushButton*>(QStringLiteral("systemTasks.emptyTrash"));
        auto* stack = qobject_cast<QStackedWidget*>(empty->parentWidget());
        QWidget* shown = stack->currentWidget();
        if (shown == empty) return empty->isEnabled() ? "Empty" : "Empty (disabled)";
        if (auto* button = qobject_cast<QPushButton*>(shown)) return button->text();
        return "spinner";
    }

    // Members are built in the order they are declared: loc needs settings, and roots needs the
    // picker and the scope, so roots stays last. Moving it up would hand it objects that do not
    // exist yet.
    MemoryPreferenceStore settings;
    LocalizationManager loc{settings};
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    RecordingSettingsOpener settingsOpener;
    std::unique_ptr<GrantedRootStore> roots = std::make_unique<GrantedRootStore>(
        FolderGrantServices{*preferences, picker, scope, false},
        GrantedRootStore::Folders{home + "/Applications", [this] { return home + "/brew"; }, {}});
};

TEST_F(SystemTasksSectionTest, ShowsTheCardsOfItsFormInOrder) {
    struct Case {
        SystemTasksSectionForm form;
        bool homebrew;
        std::vector<QString> cards;
    };
    // Both forms list the same cards in the same order. Without a Homebrew folder the middle card
    // drops out and the others close up.
    const Case cases[] = {
        {SystemTasksSectionForm::landing, true, {"repair.preferences", "homebrew", "trash.empty"}},
        {SystemTasksSectionForm::landing, false, {"repair.preferences", "trash.empty"}},
        {SystemTasksSectionForm::grid, true, {"repair.preferences", "homebrew", "trash.empty"}},
        {SystemTasksSectionForm::grid, false, {"repair.preferences", "trash.empty"}},
    };
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: a form of value 1 with
        // Homebrew reads 11, without it 10.
        SCOPED_TRACE(static_cast<int>(c.form) * 10 + c.homebrew);
        // The cases share one home folder, so the Cellar made for a case with Homebrew would
        // otherwise still be there in the next case without it.
        std::filesystem::remove_all(home + "/brew");
        auto view = section(c.form, c.homebrew);
        EXPECT_EQ(view->hasHomebrew(), c.homebrew);
        EXPECT_EQ(view->cardIdentifiers(), c.cards);
        EXPECT_EQ(view->landingOverlay(), c.form == SystemTasksSectionForm::landing);
        EXPECT_EQ(view->compactGrid(), c.form == SystemTasksSectionForm::grid);
        // Only the Trash card carries the mark, whatever the tasks' impact says.
        const auto marks = view->findChildren<QWidget*>(QStringLiteral("systemTasks.notReversible"));
        // An assertion rather than an expectation, because marks[0] is read right after it.
        ASSERT_EQ(marks.size(), 1);
        EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("systemTasks.card.trash.empty"))
                        ->isAncestorOf(marks[0]));
    }
}

TEST_F(SystemTasksSectionTest, TheTrashStatusLineSaysWhatIsKnown) {
    // The size is formatted once, before a case applies its language, and each line that shows a
    // size expects this same text. The cases thereby test the wording around the figure and not
    // how a figure is written.
    const std::string size = byteCountInSentence(4'500'000);
    struct Case {
        TrashScanner::Summary trash;
        AppLanguage language;
        std::string line;
    };
    // The first two cases fix the order of the checks. An unreadable Trash gives the permission
    // line although it reports 3 items, and an untrustworthy count of 0 must not pass for an empty
    // Trash. The approximate case adds "at least" before the size and leaves the item count as it
    // is.
    const Case cases[] = {
        {summary(3, 4'500'000, false), AppLanguage::en,
         "Unable to read the Trash — check the Trash folder's permissions."},
        {summary(0, 0, true, false), AppLanguage::en,
         "Novra can't read the Trash folder — what it would show here would be wrong."},
        {summary(0, 0), AppLanguage::en, "The Trash is empty."},
        {summary(3, 4'500'000), AppLanguage::en, "Now: 3 items · " + size},
        {summary(1, 4'500'000, true, true, true), AppLanguage::en, "Now: 1 item · at least " + size},
        {summary(3, 4'500'000), AppLanguage::de, "Jetzt: 3 Objekte · " + size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The applied bundle and the language argument are both taken from the case, so a line
        // cannot mix the words of one language with the plural rules of another.
        applyLanguageBundle(c.language);
        EXPECT_EQ(SystemTasksSection::trashStatusLine(c.trash, c.language).toStdString(), c.line);
    }
    // The last case left German applied. It is undone here, before the English text below is
    // compared.
    applyLanguageBundle(std::nullopt);
    // A failure takes the place of the count: with 3 items still in the Trash the card points to
    // Activity instead of saying "Now: 3 items".
    EXPECT_EQ(SystemTasksSection::trashCardText({"a.bin — failed"}, summary(3, 10), AppLanguage::en),
              "Some items could not be deleted. See Activity for details.");
}

TEST_F(SystemTasksSectionTest, TheTrashCardOffersWhatTheTrashAllows) {
    auto view = section(SystemTasksSectionForm::grid);
    view->show();
    // The Trash starts empty, where the button is on show but cannot be pressed. The state is
    // awaited, since readings reach the card through the event loop.
    ASSERT_TRUE(test::processEventsUntil([&] { return trashControl(*view) == "Empty (disabled)"; }));

    trashItem("a.bin", 3000);
    model->refreshTrash();
    // refreshTrash() returns before the new reading is in the model, so the card is checked only
    // once the count has changed.
    ASSERT_TRUE(test::processEventsUntil([&] { return model->trash().itemCount == 1; }));
    EXPECT_EQ(trashControl(*view), "Empty");

    model->prepareEmptyTrash();
    // No events are processed between the call and this check: the spinner has to be up as soon as
    // preparing starts, or a second press could still reach the button.
    EXPECT_EQ(trashControl(*view), "spinner");
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isPreparingTrash(); }));
    // Preparing with an item in the Trash ends in a question to the user. It is withdrawn so that
    // the next step starts from a Trash at rest.
    model->cancelEmptyTrash();

    std::filesystem::remove_all(trashPath + "/files");
    // A plain file where the folder is expected makes the reading fail for every user. Taking
    // permissions away would not stop a test run as root.
    tree.fileWithContent(".local/share/Trash/files", "not a folder");
    model->refreshTrash();
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->trash().isReadable; }));
    EXPECT_EQ(trashControl(*view), "Continue…");
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("systemTasks.fullDiskAccess")),
                      Qt::LeftButton);
    // Exactly one call, so the click neither got lost nor opened the settings twice; the assertion
    // also guards the index used below.
    ASSERT_EQ(settingsOpener.calls().size(), 1u);
    EXPECT_EQ(settingsOpener.calls()[0].address, SystemTasksSection::kFullDiskAccessAddress);
    // Beside the address, the request names the Trash as the folder it is about.
    EXPECT_EQ(settingsOpener.calls()[0].nearest.folder, trashPath);
}

TEST_F(SystemTasksSectionTest, AToastStaysTwoAndAHalfSecondsFromItsFirstShowing) {
    auto view = section(SystemTasksSectionForm::landing);
    view->show();
    model->prepareEmptyTrash();
    // With nothing to delete, preparing ends in a toast instead of a confirmation.
    ASSERT_TRUE(test::processEventsUntil([&] { return model->toast().has_value(); }));
    EXPECT_EQ(view->toast()->label()->text(), "The Trash is already empty.");
    EXPECT_TRUE(view->toast()->isVisible());
    ASSERT_TRUE(view->toast()->timer().isActive());
    EXPECT_EQ(view->toast()->timer().interval(), 2500);
    // Kept for the comparison after the second toast, where an unchanged id is taken as the sign
    // that the timer was not started again.
    const int timer = view->toast()->timer().timerId();

    // A newer text replaces the shown one without restarting its time.
    std::filesystem::remove_all(trashPath + "/files");
    // The Trash can no longer be read, so the second preparation brings a different text than the
    // first, and the change of label can be seen.
    tree.fileWithContent(".local/share/Trash/files", "not a folder");
    model->prepareEmptyTrash();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return view->toast()->label()->text().startsWith("Unable"); }));
    EXPECT_EQ(view->toast()->timer().timerId(), timer);

    // When the time is up the model's toast goes, and the toast with it.
    view->toast()->timer().setInterval(0);
    // At an interval of 0 the running timer fires as soon as events are processed, so the test
    // need not sit out the 2.5 seconds. The model's toast is awaited first, since the widget is
    // expected to follow it.
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->toast().has_value(); }));
    EXPECT_FALSE(view->toast()->isVisible());
}

TEST_F(SystemTasksSectionTest, TheCardsOpenTheSheetsAndLeavingTheScreenClosesTheRepair) {
    auto view = section(SystemTasksSectionForm::grid);
    view->show();
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("systemTasks.check")), Qt::LeftButton);
    // The click is checked on both sides: the model's flag and the sheet that the view opens for
    // it.
    EXPECT_TRUE(model->showRepairSheet());
    ASSERT_NE(view->repairSheet(), nullptr);
    EXPECT_TRUE(view->repairSheet()->isVisible());

    view->hide();
    // Hiding the view stands for leaving the screen. The model's flags are checked as well as the
    // widget, because a flag left set would still ask for a repair sheet that is gone.
    EXPECT_FALSE(model->showRepairSheet());
    EXPECT_FALSE(model->showRepairConfirmation());
    EXPECT_EQ(view->repairSheet(), nullptr);

    view->show();
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("systemTasks.openHomebrew")),
                      Qt::LeftButton);
    ASSERT_NE(view->homebrewSheet(), nullptr);
    EXPECT_TRUE(view->homebrewSheet()->isVisible());
    view->homebrewSheet()->reject();
    // The closed sheet may be let go only in the event loop, so one pass runs before the pointer
    // is expected to be null.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->homebrewSheet(), nullptr);
}

// The long German texts of the cards (titles, captions, status lines) show whole in both forms, at the
// widths the smallest window gives them (the landing's three cards side by side, the result's grid of two
// cards) and at those of the default and a wide window.
TEST_F(SystemTasksSectionTest, CardTextsShowWholeInGermanAtSmallAndWideWidths) {
    applyLanguageBundle(AppLanguage::de);
    // The model holds task texts made before German was applied, so they have to be built again
    // after the switch.
    model->rebuildTaskTexts();
    trashItem("report.pdf", 1'200'000);
    // The widths are what remains of a window after fixed parts are taken off: 1440 - 228 - 80
    // gives the landing 1132, 1440 - 228 - 48 gives the grid 1164, and 1600 - 228 - 80 gives 1292.
    const struct {
        SystemTasksSectionForm form;
        int width;
        const char* picture;
    } cases[] = {
        {SystemTasksSectionForm::landing, 600, "system_tasks_landing_de_narrow"},
        {SystemTasksSectionForm::grid, 620, "system_tasks_grid_de_narrow"},
        {SystemTasksSectionForm::landing, 1440 - 228 - 80, "system_tasks_landing_de_1440"},
        {SystemTasksSectionForm::grid, 1440 - 228 - 48, "system_tasks_grid_de_1440"},
        {SystemTasksSectionForm::landing, 1600 - 228 - 80, "system_tasks_landing_de_1600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        WindowBackground window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto view = section(c.form);
        layout->addWidget(view.get());
        layout->addStretch();
        window.resize(c.width, 420);
        window.show();
        QCoreApplication::processEvents();
        const auto titles = view->findChildren<TextLabel*>(QStringLiteral("systemTasks.cardTitle"));
        // Without this the loop below would pass on a view that has no labels at all.
        ASSERT_GE(titles.size(), 3);
        for (const TextLabel* label : view->findChildren<TextLabel*>()) {
            // A text that has an ellipsis of its own, such as "Continue…", cannot be told from a
            // shortened one by that character, so it is left out along with labels not on show.
            if (!label->isVisible() || label->fullText().contains(QChar(0x2026))) continue;
            // An ellipsis that is in the shown text but not in the full text means the label
            // shortened it. The check after this one catches text that is cut off without an
            // ellipsis.
            EXPECT_FALSE(label->text().contains(QChar(0x2026)))
                << label->text().toStdString() << " (" << label->fullText().toStdString() << ")";
            EXPECT_TRUE(test::showsWholeText(label)) << label->fullText().toStdString() << " is cut";
        }
        test::renderScreenshot(window, c.picture);
        // Adding the view to the layout made the window its parent, while the unique_ptr owns it
        // too. Detaching it leaves a single owner before both go out of scope.
        view->setParent(nullptr);
    }
    applyLanguageBundle(AppLanguage::en);
}

TEST_F(SystemTasksSectionTest, RendersBothForms) {
    trashItem("report.pdf", 1'200'000);
    trashItem("old-build", 48'000);
    model->refreshTrash();
    // Both items are in the model before a view is made, so each form is pictured with the same
    // reading.
    ASSERT_TRUE(test::processEventsUntil([&] { return model->trash().itemCount == 2; }));
    for (SystemTasksSectionForm form : {SystemTasksSectionForm::landing, SystemTasksSectionForm::grid}) {
        WindowBackground window;
        window.resize(form == SystemTasksSectionForm::landing ? 1100 : 900,
                      form == SystemTasksSectionForm::landing ? 200 : 320);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        auto view = section(form);
        layout->addWidget(view.get());
        layout->addStretch();
        window.show();
        // A new view may start a reading of its own, so the count is awaited again for each form.
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return model->trash().itemCount == 2 && !model->isPreparingTrash(); }));
        // The condition above can hold at once, so one more pass lets pending layout work finish
        // before the picture is taken.
        QCoreApplication::processEvents();
        test::renderScreenshot(window, form == SystemTasksSectionForm::landing ? "system_tasks_landing_en"
                                                                               : "system_tasks_grid_en");
        view->setParent(nullptr);
    }
}

}  // namespace
}  // namespace novra
