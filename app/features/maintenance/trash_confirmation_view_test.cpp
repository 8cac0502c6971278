// The permanent-deletion confirmation: its words for each count, volume list and language, its buttons
// driving the shared model, and pictures of it under the build folder's screenshots/.

#include "app/features/maintenance/trash_confirmation_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localization_manager.h"
#include "app/features/maintenance/model/trash_confirmation_texts.h"
#include "app/ui/design/gradient_button.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

constexpr const char* kWarning =
    "This action can NOT be undone — the items don't go anywhere, they stop existing. Check the Trash in "
    "the file manager if you're unsure.";

// The reading is readable and trustworthy in each case; just the count, the size and the
// approximate flag change the words tested here.
TrashScanner::Summary trashOf(std::int64_t items, std::int64_t bytes, bool approximate = false) {
    return {.itemCount = items,
            .totalBytes = bytes,
            .isTrustworthy = true,
            .isReadable = true,
            .isApproximate = approximate};
}

TrashConfirmationFacts facts(TrashScanner::Summary trash, std::vector<std::string> volumes = {}) {
    TrashConfirmationFacts facts;
    facts.trash = trash;
    facts.otherVolumeNames = std::move(volumes);
    return facts;
}

class TrashConfirmationViewTest : public test::MaintenanceFixture {};

TEST_F(TrashConfirmationViewTest, TheWordsFollowTheCountsTheVolumesAndTheLanguage) {
    struct Case {
        const char* name;
        AppLanguage language;
        TrashConfirmationFacts facts;
        std::string title;
        std::string messageEnd;  // after the warning; empty when there is nothing more
        std::string label;
    };
    // The counts are picked for their plural forms: 1 takes the singular in English, 12 takes
    // "элементов" in Russian. The volume lists of two and three names show the joining word, "and"
    // or "und", before the last name.
    const Case cases[] = {
        {"one item", AppLanguage::en, facts(trashOf(1, 4000)), "Permanently delete 1 item from the Trash?",
         "", "Delete " + byteCountInSentence(4000) + " forever"},
        {"twelve items in Russian", AppLanguage::ru, facts(trashOf(12, 4000)),
         "Окончательно удалить 12 элементов из Корзины?", "",
         "Удалить " + byteCountInSentence(4000) + " навсегда"},
        {"an approximate reading", AppLanguage::en, facts(trashOf(3, 4000, true)),
         "Permanently delete 3 items from the Trash?", "",
         "Delete at least " + byteCountInSentence(4000) + " forever"},
        {"two other volumes", AppLanguage::en, facts(trashOf(2, 0), {"Backup", "Photos"}),
         "Permanently delete 2 items from the Trash?",
         "\n\nOnly this computer's Trash is emptied. Items you deleted from Backup and Photos stay in the "
         "Trash of those disks — empty them in the file manager.",
         "Delete " + byteCountInSentence(0) + " forever"},
        {"three other volumes in German", AppLanguage::de,
         facts(trashOf(2, 0), {"Archiv", "Backup", "Fotos"}),
         "2 Objekte endgültig aus dem Papierkorb löschen?",
         "\n\nNur der Papierkorb dieses Computers wird geleert. Objekte, die du von Archiv, Backup und Fotos "
         "gelöscht hast, bleiben im Papierkorb dieser Laufwerke – leere sie im Dateimanager.",
         // Zero is a word, in the language of the sentence.
         isolatedFigure("Null\u00A0KB") + " endgültig löschen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentences come from the applied bundle and the plural and list rules from the
        // argument, so both must name the same language.
        applyLanguageBundle(c.language);
        const TrashConfirmationTexts texts = trashConfirmationTexts(c.facts, c.language);
        EXPECT_EQ(texts.title.toStdString(), c.title);
        const std::string message = texts.message.toStdString();
        // The warning is spelled out only in English. For the other languages the title, the end
        // of the message and the label are compared.
        if (c.language == AppLanguage::en) {
            EXPECT_TRUE(message.starts_with(kWarning)) << message;
        }
        // Each string ends with an empty string, so a case without further text checks for the
        // closing full stop instead.
        EXPECT_TRUE(message.ends_with(c.messageEnd.empty() ? "." : c.messageEnd)) << message;
        // A blank line has to be there exactly when other volumes are named.
        EXPECT_EQ(message.find("\n\n") != std::string::npos, !c.messageEnd.empty()) << message;
        EXPECT_EQ(texts.confirmLabel.toStdString(), c.label);
    }
    // Undoes the German of the last case, so that it does not stay applied after the test.
    applyLanguageBundle(std::nullopt);
}

TEST_F(TrashConfirmationViewTest, CancellingClosesItAndConfirmingEmptiesTheTrash) {
    MemoryPreferenceStore settings;
    LocalizationManager loc(settings);
    volumeNames = {"Backup", "Photos"};
    // The model is made anew after the volume names are set, so that it starts out with them, and
    // the new one needs its history configured before it is used.
    model = makeModel();
    model->configure(history);
    trashItem("report.pdf", 120'000);
    trashItem("old-build", 48'000);
    trashItem("notes.txt", 2'000);

    // The sheet comes and goes with the model's flag.
    ConfirmationPresenter presenter([&] { return new TrashConfirmationView(*model, loc); });
    // Opening and closing both run through this signal: the test changes the model, and the
    // presenter follows.
    QObject::connect(model.get(), &SystemTasksViewModel::showEmptyTrashConfirmationChanged,
                     [&](bool shown) { presenter.setShown(shown); });
    prepareEmptyTrash();
    ASSERT_TRUE(model->showEmptyTrashConfirmation());
    presenter.setShown(true);
    {
        // A QPointer turns null when its object is deleted, which lets the test look at the sheet
        // after it was closed.
        QPointer<DestructiveConfirmationSheet> cancelled = presenter.sheet();
        ASSERT_NE(cancelled, nullptr);
        QTest::mouseClick(cancelled->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(model->showEmptyTrashConfirmation());
        EXPECT_EQ(presenter.sheet(), nullptr);
        // Cancelling must leave all three items where they were.
        EXPECT_EQ(trashNames().size(), 3u);
        // The closed sheet is deleted through a deferred event. No event loop runs in the test, so
        // such events have to be sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(cancelled.isNull()) << "the closed sheet is deleted";
    }

    // Asking again after a cancel must bring up a new sheet; this time nobody calls the presenter
    // directly.
    prepareEmptyTrash();
    ASSERT_TRUE(model->showEmptyTrashConfirmation());
    ASSERT_NE(presenter.sheet(), nullptr);
    // The presenter returns the base type. The cast holds because its factory above makes nothing
    // but TrashConfirmationView.
    auto& plain = *static_cast<TrashConfirmationView*>(presenter.sheet());
    EXPECT_EQ(plain.titleLabel()->text().toStdString(), "Permanently delete 3 items from the Trash?");
    EXPECT_THAT(plain.messageLabel()->text().toStdString(), ::testing::HasSubstr("Backup and Photos"));
    test::renderScreenshot(plain, "trash_confirmation_en");
    // The open sheet follows the model; the item trashed now was not confirmed and stays.
    trashItem("late.txt");
    model->refreshTrash();
    // The spaces make sure that 4 stands as a number of its own, as in "delete 4 items".
    ASSERT_TRUE(
        test::processEventsUntil([&] { return plain.titleLabel()->text().contains(QLatin1String(" 4 ")); }));
    QPushButton* confirm = plain.findChild<QPushButton*>(QStringLiteral("clean.confirmMove"));
    ASSERT_NE(confirm, nullptr);
    // Finding the button by its object name must lead to the one the sheet itself gives out as its
    // confirm button.
    EXPECT_EQ(confirm->text(), plain.confirmButton()->text());
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The sheet closes at the click, while the deletion is still to be waited for. Reading the
    // folder before waitForRemoval() could find items that are about to go.
    EXPECT_EQ(presenter.sheet(), nullptr);
    waitForRemoval();
    // The title counted 4 items at the click, yet the run deletes the 3 that were there when the
    // question was prepared. The newcomer stays.
    EXPECT_EQ(trashNames(), std::vector<std::string>{"late.txt"});
}

TEST_F(TrashConfirmationViewTest, RendersRightToLeftInArabic) {
    MemoryPreferenceStore settings;
    // The override is stored before the manager is made, so that the manager starts in Arabic.
    settings.set(LocalizationManager::kOverrideKey, "ar");
    LocalizationManager loc(settings);
    volumeNames = {"Backup", "Photos"};
    model = makeModel();
    trashItem("a.bin", 5000);
    trashItem("b.bin", 300'000);
    trashItem("c.bin", 20'000);
    prepareEmptyTrash();
    ASSERT_TRUE(model->showEmptyTrashConfirmation());

    // The view is made directly, without a presenter, as just its words and its look matter here.
    TrashConfirmationView view(*model, loc);
    // The direction is set on this view alone, so the rest of the test program keeps its own.
    view.setLayoutDirection(Qt::RightToLeft);
    // 3 takes the Arabic plural for small numbers, "عناصر".
    EXPECT_EQ(view.titleLabel()->text().toStdString(), "هل تريد حذف 3 عناصر نهائيًا من سلة المهملات؟");
    test::renderScreenshot(view, "trash_confirmation_ar");
}

}  // namespace
}  // namespace novra
