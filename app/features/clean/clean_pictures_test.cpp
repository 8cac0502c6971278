// The Clean screen as a user meets it: the landing, the review, the move confirmation and the result at
// the smallest and the default window size, in English, German and Arabic, in the app's light palette
// and under a dark palette the desktop sets on the application. Pictures go to the build folder's
// screenshots/ for a person to look at; the checks catch what covered, cut or faint text looked like.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <string>
#include <tuple>

#include "app/core/language/localized.h"
#include "app/features/clean/clean_landing_view.h"
#include "app/features/clean/clean_result_view.h"
#include "app/features/clean/clean_review_view.h"
#include "app/features/clean/clean_view_test_fixture.h"
#include "app/features/clean/storage_landscape.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "tests/support/pictures.h"

namespace novra {
namespace {

using CleanPhase = CleanViewModel::Phase;
using test::processEventsUntil;

class CleanPicturesTest : public test::CleanViewFixture,
                          public ::testing::WithParamInterface<test::PictureCombination> {
protected:
    void SetUp() override {
        CleanViewFixture::SetUp();
        following = Palette::followDesktop();
    }
    void TearDown() override {
        following.reset();
        QApplication::setPalette(original);
        applyLanguageBundle(AppLanguage::en);
        CleanViewFixture::TearDown();
    }

    std::string name(const char* screen) const {
        return test::pictureName(std::string("clean-") + screen, GetParam());
    }

    QRect rectIn(QWidget* widget, QWidget* root) {
        return {widget->mapTo(root, QPoint(0, 0)), widget->size()};
    }

    // True when `widget` shows whole inside `root`, covered by none of `others`.
    void expectUncovered(QWidget* widget, QWidget* root, const QList<QWidget*>& others, const char* what) {
        ASSERT_NE(widget, nullptr) << what;
        EXPECT_TRUE(widget->isVisible()) << what;
        const QRect area = rectIn(widget, root);
        EXPECT_TRUE(root->rect().contains(area)) << what << " is cut by the window";
        for (QWidget* other : others)
            EXPECT_FALSE(rectIn(other, root).intersects(area))
                << what << " is covered by " << other->objectName().toStdString();
    }

    const QPalette original = QApplication::palette();
    std::unique_ptr<QObject> following;
};

TEST_P(CleanPicturesTest, ScreensShowWholeAndReadable) {
    const auto& [windowSize, language, dark] = GetParam();
    if (dark) QApplication::setPalette(test::darkDesktopPalette());  // as the desktop would
    settings.set(LocalizationManager::kOverrideKey, language);
    loc = std::make_unique<LocalizationManager>(settings);
    model = makeModel();  // its task titles in the language

    tree.file(".cache/Chromium Code Cache", {.size = 240'000});
    tree.file(".cache/thumbnails.db", {.size = 120'000});
    tree.file("Downloads/film.part", {.size = 400'000});
    for (const char* item : {"old-report.pdf", "holiday.mov", "notes.txt"}) trashItem(item, 202'000);
    model->refreshTrash();
    ASSERT_TRUE(processEventsUntil([&] { return model->trash().itemCount == 3; }));
    const bool rtl = std::string(language) == "ar";
    const QSize requested = windowSize - QSize(test::kPicturesSidebarWidth, 0);
    CleanView& clean =
        show(history, false, requested, Appearance::light, rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // The window takes the application's palette, as the main window does.
    stage->root().setPalette(QPalette());
    QWidget* root = &stage->root();
    EXPECT_EQ(Palette::appearanceOf(root), dark ? Appearance::dark : Appearance::light);
    ASSERT_TRUE(processEventsUntil([&] { return !dashboard->isLoadingSnapshot(); }));

    // The landing: the cards stay below the button, their titles and status lines each in their place.
    CleanLandingView* landing = clean.landing();
    ASSERT_NE(landing, nullptr);
    QWidget* cards = landing->taskCards();
    ASSERT_NE(cards, nullptr);
    stage->save(name("landing"));
    EXPECT_EQ(root->size(), requested) << "the landing needs a larger window";
    expectUncovered(control("clean.scanButton"), root, {cards}, "the Clean Up button");
    for (QLabel* label : landing->landscape()->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty() && !cards->isAncestorOf(label))
            expectUncovered(label, root, {cards}, label->text().toUtf8().constData());
    }
    for (QLabel* label : cards->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(cards) || label->text().isEmpty()) continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->width(), std::min(label->sizeHint().width(), label->minimumSizeHint().width()));
        EXPECT_GE(label->height(), label->minimumSizeHint().height() - 1) << "squeezed";
        for (QLabel* other : cards->findChildren<QLabel*>()) {
            if (other != label && other->isVisibleTo(cards) && !other->text().isEmpty()) {
                EXPECT_FALSE(rectIn(label, root).intersects(rectIn(other, root)))
                    << "overlaps " << other->text().toStdString();
            }
        }
    }

    // The review: the selection summary is drawn, the move button whole.
    ASSERT_NE(control<QAbstractButton>("clean.scanButton"), nullptr);
    QTest::mouseClick(control<QAbstractButton>("clean.scanButton"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(root->size(), requested) << "the scan needs a larger window";
    ASSERT_TRUE(processEventsUntil([&] { return clean.model().phase() == CleanPhase::review; }));
    clean.review()->refreshNow();
    QTest::mouseClick(control<QAbstractButton>("clean.reviewAll"), Qt::LeftButton);
    clean.review()->refreshNow();
    stage->save(name("review"));
    EXPECT_EQ(root->size(), requested) << "the review needs a larger window";
    QLabel* summary = control<QLabel>("clean.selectionSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(test::hasInk(stage->root().grab().toImage(), rectIn(summary, root))) << "summary not drawn";
    auto* move = control<GradientButtonStyle>("clean.moveToTrash");
    ASSERT_NE(move, nullptr);
    expectUncovered(move, root, {}, "the move button");
    EXPECT_FALSE(move->isElided()) << move->shownText().toStdString();

    // The confirmation: its button says everything.
    QTest::mouseClick(move, Qt::LeftButton);
    DestructiveConfirmationSheet* sheet = clean.moveConfirmation();
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    test::saveScreenshot(*sheet, name("confirmation"));
    EXPECT_FALSE(sheet->confirmButton()->isElided()) << sheet->confirmButton()->shownText().toStdString();
    EXPECT_EQ(Palette::appearanceOf(sheet), dark ? Appearance::dark : Appearance::light);

    // The result.
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(
        processEventsUntil([&] { return clean.model().phase() == CleanPhase::done && !runs.isBusy(); }));
    ASSERT_NE(clean.result(), nullptr);
    stage->save(name("result"));
    EXPECT_EQ(root->size(), requested) << "the result needs a larger window";
    // The result scrolls; its headline shows whole once scrolled to.
    clean.result()->ensureWidgetVisible(clean.result()->headline());
    QApplication::processEvents();
    expectUncovered(clean.result()->headline(), root, {}, "the result's headline");

    // The quick clean: its question tells what is in the Trash from what moves there first; its result what
    // it deleted for good.
    tree.file(".cache/fresh.cache", {.size = 90'000});
    clean.model().startQuickClean();
    ASSERT_TRUE(processEventsUntil([&] { return clean.quickCleanConfirmation() != nullptr; }));
    QApplication::processEvents();
    DestructiveConfirmationSheet* quick = clean.quickCleanConfirmation();
    test::saveScreenshot(*quick, name("quick-clean-confirmation"));
    EXPECT_FALSE(quick->confirmButton()->isElided()) << quick->confirmButton()->shownText().toStdString();
    QTest::mouseClick(quick->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(
        processEventsUntil([&] { return clean.model().phase() == CleanPhase::done && !runs.isBusy(); }));
    ASSERT_NE(clean.result(), nullptr);
    stage->save(name("quick-clean-result"));
    EXPECT_EQ(root->size(), requested) << "the quick clean's result needs a larger window";
}

INSTANTIATE_TEST_SUITE_P(WindowsLanguagesAndPalettes, CleanPicturesTest, test::pictureCombinations(),
                         test::pictureCaseName);

}  // namespace
}  // namespace novra
