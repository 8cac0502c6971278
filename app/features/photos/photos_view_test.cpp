// The Photos screen off screen on a fixture Pictures folder: from the introduction through the analysis to
// the review, tiles that toggle their photo, the filter with its counts, both select-all buttons, and the
// confirmed deletion that leaves the copy in the Trash with its record and the keeper in place.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "app/core/language/byte_count_format.h"
#include "app/features/photos/photo_group_list.h"
#include "app/features/photos/photo_thumbnail_cache.h"
#include "app/features/photos/photos_view_test_fixture.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/text_label.h"
#include "tests/support/motion_probe.h"

namespace novra {
namespace {

using PhotosPage = PhotosView::Page;
using test::processEventsUntil;

class PhotosViewTest : public test::PhotosViewFixture {
protected:
    // Clicks the middle of the tile showing `id` in the review's list.
    void clickTile(const std::string& id) {
        PhotoGroupListView* list = view().groupList();
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->groupModel().rowCount(); ++row) {
            const auto members = PhotoGroupListView::orderedMembers(list->groupModel().group(row));
            for (int tile = 0; tile < static_cast<int>(members.size()); ++tile) {
                if (members[static_cast<std::size_t>(tile)].id != id) continue;
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->tileRect(row, tile).center());
                view().refreshNow();
                return;
            }
        }
        FAIL() << "no tile for " << id;
    }
};

TEST_F(PhotosViewTest, AReviewedCopyGoesToTheTrashWithItsRecordAndTheKeeperStays) {
    makeLibrary();
    show();
    EXPECT_EQ(view().page(), PhotosPage::intro);
    analyzeFromIntro();
    ASSERT_EQ(view().page(), PhotosPage::review);
    EXPECT_TRUE(view().model().selection().contains(copy));
    EXPECT_FALSE(view().model().selection().contains(keeper));

    // The resized copy is kept by hand: its tile toggles it out of the selection.
    clickTile(small);
    EXPECT_EQ(view().model().selection(), (PhotoIDSet{copy}));
    auto* remove = control<GradientButtonStyle>("photos.delete");
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(remove->text().startsWith("Delete Photos (1 item, ")) << remove->text().toStdString();
    EXPECT_TRUE(remove->text().contains(QStringLiteral("≈"))) << remove->text().toStdString();

    const auto copySize = static_cast<std::int64_t>(std::filesystem::file_size(copy));
    remove->click();
    QApplication::processEvents();
    DestructiveConfirmationSheet* sheet = view().confirmation();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Delete 1 photos from your library?");
    EXPECT_EQ(sheet->confirmButton()->objectName(), "photos.confirmDelete");
    sheet->confirmButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
    view().refreshNow();

    EXPECT_EQ(trashNames(), (std::vector<std::string>{"copy.png"}));
    EXPECT_TRUE(exists(keeper));
    EXPECT_TRUE(exists(small));
    const auto entries = records();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, copy);
    EXPECT_EQ(entries[0].outcome, "trashed");
    EXPECT_EQ(entries[0].sizeInBytes, copySize);
    EXPECT_EQ(view().confirmation(), nullptr);
}

TEST_F(PhotosViewTest, TheFilterCountsEachKindAndTheSelectButtonsFollowIt) {
    makeLibrary();
    show();
    analyzeFromIntro();
    auto* filter = control<QTabBar>("photos.filter");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->tabText(0), "Duplicates (3)");
    EXPECT_EQ(filter->tabText(1), "Similar (0)");
    EXPECT_EQ(filter->tabText(2), "Blurry (1)");

    auto* selectAll = control<QPushButton>("photos.selectAll");
    ASSERT_NE(selectAll, nullptr);
    EXPECT_EQ(selectAll->text(), "Deselect all");
    // Ctrl+A toggles "Select all" for the current filter.
    view().groupList()->setFocus();
    QTest::keyClick(view().groupList(), Qt::Key_A, Qt::ControlModifier);
    view().refreshNow();
    EXPECT_TRUE(view().model().selection().empty());
    EXPECT_EQ(selectAll->text(), "Select all");
    auto* remove = control<GradientButtonStyle>("photos.delete");
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(remove->text(), "Delete Photos");
    EXPECT_EQ(control<TextLabel>("photos.selectionSummary")->text(),
              QString::fromStdString("0 items · ≈" + formatByteCount(0)));
    EXPECT_TRUE(QString::fromStdString(formatByteCount(0)).startsWith("Zero"));

    // A kind without groups says so; "Select all" has nothing to take there.
    filter->setCurrentIndex(1);
    view().refreshNow();
    EXPECT_EQ(view().model().filter(), PhotoGroupKind::similar);
    EXPECT_NE(control("photos.emptyFilter"), nullptr);
    EXPECT_EQ(control("photos.groups"), nullptr);
    EXPECT_FALSE(control<QPushButton>("photos.selectAll")->isEnabled());

    // Blurry photos: "Select All Visible" takes them all and then offers to deselect them.
    filter->setCurrentIndex(2);
    view().refreshNow();
    auto* visible = control<QPushButton>("photos.selectAllVisible");
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->text(), "Select All Visible");
    visible->click();
    view().refreshNow();
    EXPECT_EQ(view().model().selection(), (PhotoIDSet{soft}));
    EXPECT_EQ(visible->text(), "Deselect All Visible");
}

TEST_F(PhotosViewTest, TilesPutTheKeeperFirstAndLargerAndTheirThumbnailsArrive) {
    makeLibrary();
    show();
    analyzeFromIntro();
    PhotoGroupListView* list = view().groupList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->groupModel().rowCount(), 1);
    const auto members = PhotoGroupListView::orderedMembers(list->groupModel().group(0));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].id, keeper);
    EXPECT_EQ(list->tileRect(0, 0).width(), PhotoGroupListView::kKeeperSide + 8);
    EXPECT_GE(list->tileRect(0, 1).width(), PhotoGroupListView::kTileSide);
    EXPECT_LT(list->tileRect(0, 1).height(), list->tileRect(0, 0).height());
    EXPECT_LT(list->tileRect(0, 0).right(), list->tileRect(0, 1).left());
    // Drawing the row asks for each thumbnail; each arrives as a 264-pixel square.
    ASSERT_TRUE(processEventsUntil([&] { return view().thumbnails().contains(copy); }));
    EXPECT_EQ(view().thumbnails().thumbnail(copy).size(), QSize(264, 264));
    // Clicking the keeper selects it too; the deletion still spares one photo of the group.
    EXPECT_FALSE(view().model().selection().contains(keeper));
    list->viewport()->repaint();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->tileRect(0, 0).center());
    EXPECT_TRUE(view().model().selection().contains(keeper));
}

TEST_F(PhotosViewTest, TheAccessNoticeOpensTheSettingsAndAsksAgain) {
    preferences->set(PhotoLibraryAccess::kPreferenceKey, "denied");
    agree = true;
    show();
    EXPECT_EQ(view().page(), PhotosPage::denied);
    auto* open = control<QPushButton>("photos.openPrivacySettings");
    ASSERT_NE(open, nullptr);
    open->click();
    view().refreshNow();
    ASSERT_EQ(settingsOpener.calls().size(), 1u);
    EXPECT_EQ(settingsOpener.calls()[0].address, PhotosView::kPrivacyAddress);
    EXPECT_EQ(view().page(), PhotosPage::intro);
}

TEST_F(PhotosViewTest, AccessIsAskedOnAConfirmationSheetAndOnlyItsConfirmAllows) {
    struct Case {
        const char* what;
        bool confirm;
        // With nothing in the library, a granted access ends the analysis with nothing found.
        PhotosPage page;
        const char* stored;
    };
    for (const Case& c : {Case{"confirmed", true, PhotosPage::nothingFound, "authorized"},
                          Case{"cancelled", false, PhotosPage::denied, "denied"}}) {
        SCOPED_TRACE(c.what);
        preferences->remove(PhotoLibraryAccess::kPreferenceKey);
        askOnSheet = true;
        show();
        QString title;
        QString message;
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<DestructiveConfirmationSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            title = sheet->titleLabel()->text();
            message = sheet->messageLabel()->text();
            EXPECT_EQ(sheet->confirmButton()->objectName(), "photos.allowAccess");
            QTest::mouseClick(
                c.confirm ? static_cast<QPushButton*>(sheet->confirmButton()) : sheet->cancelButton(),
                Qt::LeftButton);
        });
        control<QAbstractButton>("photos.analyzeButton")->click();
        EXPECT_EQ(title, "Allow access to your photos?");
        EXPECT_EQ(
            message,
            "Novra reads the pictures in your Pictures folder to find duplicates and blurry shots, and moves "
            "the ones you choose to the Trash.");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the sheet closed";
        ASSERT_TRUE(processEventsUntil([&] {
            view().refreshNow();
            return view().page() == c.page;
        }));
        EXPECT_EQ(preferences->stringValue(PhotoLibraryAccess::kPreferenceKey), c.stored);
    }
}

TEST(PhotoThumbnailCacheTest, CropsToFillAndForgetsTheLeastRecentlyUsed) {
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    EXPECT_EQ(PhotoThumbnailCache::croppedToFill(wide, 264).size(), QSize(264, 264));

    MemoryPreferenceStore preferences;
    PhotoThumbnailCache cache(preferences, "/nonexistent", 2);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    cache.deliver("a", picture);
    cache.deliver("b", picture);
    EXPECT_FALSE(cache.thumbnail("a").isNull());  // "a" is now the most recent
    cache.deliver("c", picture);
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("b"));
    // The last delivery wins.
    QImage later(4, 4, QImage::Format_RGB32);
    later.fill(Qt::green);
    cache.deliver("a", later);
    EXPECT_EQ(cache.thumbnail("a").pixel(0, 0), later.pixel(0, 0));
    EXPECT_EQ(cache.size(), 2u);
}

// A change of page is final at once for clicks and screen readers, whether or not it is drawn moving;
// with reduce motion nothing is drawn moving on the way.
TEST_F(PhotosViewTest, APageChangeIsFinalAtOnceAndMovesOnlyWithoutReduceMotion) {
    makeLibrary();
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        show();
        ASSERT_EQ(view().page(), PhotosPage::intro);
        QWidget* intro = view().pageWidget();

        control<QAbstractButton>("photos.analyzeButton")->click();
        view().refreshNow();
        EXPECT_EQ(view().page(), PhotosPage::progress);
        EXPECT_NE(view().pageWidget(), intro);
        EXPECT_TRUE(view().pageWidget()->isVisible());
        EXPECT_EQ(test::drawsAMove(view()), !reduce);
        ASSERT_TRUE(
            processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
    }
}

}  // namespace
}  // namespace novra
