// The Photos screen as a user meets it: the introduction, the access notice, the analysis under way, the
// review and the three empty states, at the smallest and the default window size, in English, German and
// Arabic, in the app's light palette and under a dark palette the desktop sets on the application. Pictures
// go to the build folder's screenshots/ for a person to look at; the checks catch cut or covered controls.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>

#include "app/features/photos/photo_group_list.h"
#include "app/features/photos/photo_thumbnail_cache.h"
#include "app/features/photos/photos_view_test_fixture.h"
#include "app/ui/design/hero_state.h"
#include "tests/support/motion_probe.h"
#include "tests/support/pictures.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using PhotosPage = PhotosView::Page;
using test::processEventsUntil;

class PhotosPicturesTest : public test::PhotosViewFixture,
                           public ::testing::WithParamInterface<test::PictureCombination> {
protected:
    void SetUp() override {
        PhotosViewFixture::SetUp();
        following = Palette::followDesktop();
        const auto& [size, language, dark] = GetParam();
        if (dark) QApplication::setPalette(test::darkDesktopPalette());
        settings.set(LocalizationManager::kOverrideKey, language);
        loc = std::make_unique<LocalizationManager>(settings);
        requested = size - QSize(test::kPicturesSidebarWidth, 0);
        direction = std::string(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight;
    }
    void TearDown() override {
        stage.reset();
        following.reset();
        QApplication::setPalette(original);
        applyLanguageBundle(AppLanguage::en);
        PhotosViewFixture::TearDown();
    }

    std::string name(const char* screen) const {
        return test::pictureName(std::string("photos-") + screen, GetParam());
    }

    PhotosView& showHere() {
        PhotosView& shown = show(requested, direction);
        stage->root().setPalette(QPalette());
        return shown;
    }

    // Every visible button of the page lies whole inside the window.
    void expectButtonsWhole(const char* what) {
        QWidget* root = &stage->root();
        EXPECT_EQ(root->size(), requested) << what << " needs a larger window";
        for (QAbstractButton* button : view().findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(root) || button->objectName().isEmpty()) continue;
            const QRect area(button->mapTo(root, QPoint(0, 0)), button->size());
            EXPECT_TRUE(root->rect().contains(area))
                << what << ": " << button->objectName().toStdString() << " is cut";
            EXPECT_GE(button->width(), button->minimumSizeHint().width())
                << button->objectName().toStdString();
        }
    }

    // Analyses the library as the screen's button does and waits for the review.
    void analyzeNow() {
        view().model().analyze();
        ASSERT_TRUE(
            processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
        view().refreshNow();
    }

    QSize requested;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    const QPalette original = QApplication::palette();
    std::unique_ptr<QObject> following;
};

TEST_P(PhotosPicturesTest, IntroductionProgressAndReview) {
    makeLibrary();
    showHere();
    ASSERT_EQ(view().page(), PhotosPage::intro);
    stage->save(name("intro"));
    expectButtonsWhole("the introduction");

    view().model().analyze();
    view().refreshNow();
    ASSERT_EQ(view().page(), PhotosPage::progress);
    stage->save(name("progress"));
    expectButtonsWhole("the progress card");

    ASSERT_TRUE(processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
    view().refreshNow();
    ASSERT_EQ(view().page(), PhotosPage::review);
    // Let the thumbnails arrive before the picture is taken.
    ASSERT_TRUE(processEventsUntil([&] { return view().thumbnails().size() == 3; }));
    QApplication::processEvents();
    stage->save(name("review"));
    expectButtonsWhole("the review");
    EXPECT_GT(view().groupList()->height(), 150) << "the group list is squeezed";
    // The size in the selection's line keeps its own direction in a sentence of either direction.
    auto* summary = view().findChild<QLabel*>(QStringLiteral("photos.selectionSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(QChar(0x2068) + QStringLiteral("196")))
        << summary->text().toStdString();
    EXPECT_TRUE(test::showsWholeText(summary)) << summary->text().toStdString();
}

// A burst of thirteen copies and a pair: the burst's tiles wrap inside the card, the delete button shows
// its whole title with the count and size, and the bar's texts are not clipped.
TEST_P(PhotosPicturesTest, ABurstWithItsWholeDeleteButton) {
    findBurstAndPair();
    showHere();
    analyzeNow();
    QApplication::processEvents();
    stage->save(name("burst"));
    expectButtonsWhole("the burst");
    QAbstractButton* remove = control<QAbstractButton>("photos.delete");
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->text().contains(QStringLiteral("(")));
    EXPECT_GE(remove->width(), remove->sizeHint().width()) << "the delete button's title is cut";
    QWidget* bar = control("photos.bottomBar");
    ASSERT_NE(bar, nullptr);
    for (QLabel* label : bar->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(bar) || label->text().isEmpty()) continue;
        SCOPED_TRACE(label->text().toStdString());
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the text is clipped";
        else
            EXPECT_GE(label->width(), label->sizeHint().width()) << "the text is clipped";
    }
    PhotoGroupListView* list = view().groupList();
    const QRect card = list->cardRect(0);
    EXPECT_LE(card.right(), list->viewport()->rect().right()) << "the card is cut by the list";
    for (int tile = 0; tile < 13; ++tile) EXPECT_TRUE(card.contains(list->tileRect(0, tile))) << tile;
}

TEST_P(PhotosPicturesTest, AccessNoticeAndEmptyStates) {
    struct Case {
        const char* screen;
        const char* access;
        bool withPicture;
        PhotosPage page;
    };
    const std::vector<Case> cases = {
        {"denied", "denied", false, PhotosPage::denied},
        {"none-shared", "limited", false, PhotosPage::noneShared},
        {"nothing-shared", "limited", true, PhotosPage::nothingShared},
        {"nothing-found", "authorized", true, PhotosPage::nothingFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        if (c.withPicture) save("other.jpg", test::drawLandscape(7, 800, 600), 85);
        preferences->set(PhotoLibraryAccess::kPreferenceKey, c.access);
        showHere();
        if (c.page != PhotosPage::denied) analyzeNow();
        ASSERT_EQ(view().page(), c.page);
        stage->save(name(c.screen));
        expectButtonsWhole(c.screen);
    }
}

// The moves of the screen as frames for a person to look at: the page changes from the introduction to the
// analysis under way and from there to the review, each drawn along the phase spring.
class PhotosMotionPicturesTest : public test::PhotosViewFixture {};

TEST_F(PhotosMotionPicturesTest, ThePhaseChanges) {
    test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", "0"};
    findBurstAndPair();
    // The analysis waits until the first change has been recorded.
    std::atomic<bool> go{false};
    analyzeLibrary = [found = analyzeLibrary, &go](ScanControl control) {
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return found(control);
    };
    show(QSize(1440 - test::kPicturesSidebarWidth, 900));
    const QString folder =
        QString::fromStdString(test::screenshotFolder()) + QStringLiteral("/motion/photos");
    view().model().analyze();
    view().refreshNow();
    ASSERT_EQ(view().page(), PhotosPage::progress);
    // The new page is laid out, as before any picture of a running application; no move takes a step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(test::recordFrames(view(), folder, QStringLiteral("intro-to-progress")), 5);
    go = true;
    ASSERT_TRUE(processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
    view().refreshNow();
    ASSERT_EQ(view().page(), PhotosPage::review);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(test::recordFrames(view(), folder, QStringLiteral("progress-to-review")), 5);
}

INSTANTIATE_TEST_SUITE_P(WindowsLanguagesAndPalettes, PhotosPicturesTest, test::pictureCombinations(),
                         test::pictureCaseName);

}  // namespace
}  // namespace novra
