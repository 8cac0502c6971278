// The Photos screen off screen on a fixture Pictures folder: from the introduction through the analysis to
// the review, tiles that toggle their photo, the filter with its counts, both select-all buttons, and the
// confirmed deletion that leaves the copy in the Trash with its record and the keeper in place.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/move_titles.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/features/photos/photo_group_list.h"
#include "app/features/photos/photo_thumbnail_cache.h"
#include "app/features/photos/photos_view_test_fixture.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/text_label.h"
#include "tests/support/accessibility_reader.h"
#include "tests/support/motion_probe.h"
#include "tests/support/moved_line_checks.h"
#include "tests/support/pictures.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

using PhotosPage = PhotosView::Page;
using test::processEventsUntil;

// A paint device that keeps the texts drawn on it and where, in the painter's device coordinates: what a
// person reads on painted tiles.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPointF at;
    };

    explicit TextRecorder(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<Text>& texts() const { return texts_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmNumColors:
                return std::numeric_limits<int>::max();
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder& recorder) : QPaintEngine(AllFeatures), recorder_(recorder) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform) transform_ = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            recorder_.texts_.push_back({item.text(), transform_.map(at)});
        }
        Type type() const override { return User; }

    private:
        TextRecorder& recorder_;
        QTransform transform_;
    };

    QSize size_;
    mutable Engine engine_{*const_cast<TextRecorder*>(this)};
    std::vector<Text> texts_;
};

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
    // The size is the file's own, not a figure guessed from its pixels.
    const auto copySize = static_cast<std::int64_t>(std::filesystem::file_size(copy));
    EXPECT_EQ(remove->text(),
              QStringLiteral("Delete Photos (") +
                  QString::fromStdString(itemsAndSizeText(1, copySize, false, AppLanguage::en)) +
                  QStringLiteral(")"));
    EXPECT_TRUE(remove->text().contains(QString::fromStdString(formatByteCount(copySize))));
    EXPECT_FALSE(remove->text().contains(QStringLiteral("≈"))) << remove->text().toStdString();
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

// After a deletion the page says in one sentence what went to the Trash and what it freed, and what
// stayed when anything did: in the bar over the groups that are left, or under the message of the page
// that shows none; the keyboard stays on the page. The next analysis takes the sentence away.
TEST_F(PhotosViewTest, AfterADeletionThePageSaysWhatMovedAndWhatStayedUntilTheNextAnalysis) {
    struct Case {
        const char* name;
        bool protectCopy;  // an exception covers the copy before the deletion
        bool withBlurry;   // the blurry shot is chosen too
        PhotosPage page;
        const char* text;  // %1: the count, %2: the size freed
        Tint tint;
    };
    const Case cases[] = {
        {"the copies went", false, false, PhotosPage::review, "%1 items moved to the Trash — %2 freed.",
         PaletteColor::success},
        {"the copy was refused", true, false, PhotosPage::review,
         "%1 item moved to the Trash — %2 freed. 1 item refused by protection.", PaletteColor::warning},
        {"no group is left", false, true, PhotosPage::nothingFound, "%1 items moved to the Trash — %2 freed.",
         PaletteColor::success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        resetTrash();
        makeLibrary();
        UserWhitelistStore::save({}, *preferences);
        show();
        keepFocusWithin(&view());
        stage->root().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
        analyzeFromIntro();
        ASSERT_EQ(view().model().selection(), (PhotoIDSet{copy, small}));
        EXPECT_FALSE(view().movedLine()->isVisible());
        if (c.withBlurry) view().model().toggleSelection(soft);
        if (c.protectCopy) UserWhitelistStore::save({copy}, *preferences);
        std::vector<std::string> going = {small};
        if (!c.protectCopy) going.push_back(copy);
        if (c.withBlurry) going.push_back(soft);
        std::int64_t freed = 0;
        for (const std::string& path : going)
            freed += static_cast<std::int64_t>(std::filesystem::file_size(path));
        view().refreshNow();

        auto* remove = control<QAbstractButton>("photos.delete");
        ASSERT_NE(remove, nullptr);
        ASSERT_NO_FATAL_FAILURE(test::moveWithTheKeyboard(*remove, [&] { return view().confirmation(); }));
        ASSERT_TRUE(
            processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
        view().refreshNow();

        ASSERT_EQ(view().page(), c.page);
        stage->save(std::string("photos-moved-") + (c.protectCopy  ? "refused"
                                                    : c.withBlurry ? "all"
                                                                   : "copies"));
        InlineNotice* moved = view().movedLine();
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(moved->isVisible());
        test::expectMovedLine(*moved,
                              QString::fromUtf8(c.text)
                                  .arg(going.size())
                                  .arg(QString::fromStdString(formatByteCount(freed)))
                                  .toStdString(),
                              c.tint, stage->root(), view());

        // The next analysis leaves the deletion behind.
        view().model().analyze();
        ASSERT_TRUE(
            processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
        view().refreshNow();
        EXPECT_TRUE(view().movedLine() == nullptr || !view().movedLine()->isVisible());
    }
    UserWhitelistStore::save({}, *preferences);
}

// A tile's element ends with its tile and with its list: when the filter shows other groups and when
// the screen goes (while a screen reader answers every event), every tile element the cache still
// holds is a tile the list shows now, and none outlives the list.
TEST_F(PhotosViewTest, ATilesElementEndsWithItsTileAndItsList) {
    makeLibrary();
    show();
    analyzeFromIntro();
    ASSERT_EQ(view().page(), PhotosPage::review);
    test::AccessibilityReader reader;
    PhotoGroupListView* list = view().groupList();
    list->setFocus();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(element, nullptr);
    test::AccessibilityReader::readAll(element);
    ASSERT_EQ(test::AccessibilityReader::rows().size(), static_cast<std::size_t>(list->tileCount()));

    auto* filter = control<QTabBar>("photos.filter");
    ASSERT_NE(filter, nullptr);
    filter->setCurrentIndex(2);  // the blurry photos: other groups, other tiles
    view().refreshNow();
    QPointer<PhotoGroupListView> shown = view().groupList();
    ASSERT_TRUE(shown);
    element = QAccessible::queryAccessibleInterface(shown.data());
    test::AccessibilityReader::readAll(element);
    for (QAccessible::Id id : test::AccessibilityReader::rowsStillKnown()) {
        QAccessibleInterface* tile = QAccessible::accessibleInterface(id);
        const int index = element->indexOfChild(tile);
        ASSERT_GE(index, 0) << "an element the cache holds is a tile the list shows now";
        EXPECT_EQ(element->child(index), tile);
        EXPECT_TRUE(tile->isValid());
    }

    stage.reset();
    EXPECT_TRUE(test::AccessibilityReader::rowsStillKnown().empty()) << "no tile element outlives its list";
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
              QString::fromStdString("0 items · " + byteCountInSentence(0)));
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

// Copies of one shot at one pixel size, each file of its own size: every tile's caption, as drawn, names
// its own file's size, on the first analysis and again after the next one.
TEST_F(PhotosViewTest, EachTilesCaptionNamesItsOwnFilesSize) {
    const QImage shot = test::drawScene(3, 1600, 1200);
    save("shot.png", shot);
    save("shot-q92.jpg", shot, 92);
    save("shot-q60.jpg", shot, 60);
    save("shot-soft.png", test::blurred(shot, 3));
    show(QSize(1440 - test::kPicturesSidebarWidth, 900));
    for (int analysis = 1; analysis <= 2; ++analysis) {
        SCOPED_TRACE(analysis);
        if (analysis == 1)
            analyzeFromIntro();
        else
            analyze(view().model());
        view().refreshNow();
        PhotoGroupListView* list = view().groupList();
        ASSERT_NE(list, nullptr);
        QApplication::processEvents();
        ASSERT_EQ(list->groupModel().rowCount(), 1);
        ASSERT_EQ(list->tileCount(), 4);
        TextRecorder drawn(list->viewport()->size());
        list->viewport()->render(&drawn);
        std::set<QString> captions;
        for (int tile = 0; tile < list->tileCount(); ++tile) {
            const PhotoSample& photo = *list->photoAt({0, tile});
            SCOPED_TRACE(photo.id);
            const QString expected = QStringLiteral("1600×1200 · ") +
                                     QString::fromStdString(formatByteCount(
                                         static_cast<std::int64_t>(std::filesystem::file_size(photo.id))));
            QStringList inTile;
            for (const TextRecorder::Text& text : drawn.texts())
                if (list->tileRect(0, tile).contains(text.at.toPoint()) && text.text.contains(QChar(0xD7)))
                    inTile << text.text;
            EXPECT_EQ(inTile.join(QStringLiteral(" | ")).toStdString(), expected.toStdString());
            captions.insert(expected);
        }
        EXPECT_EQ(captions.size(), 4u) << "the fixture's files differ in size";
    }
    stage->save("photos-captions");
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

// On a German desktop the pictures live in ~/Bilder: the library reads that folder and the pages name it.
TEST_F(PhotosViewTest, ThePagesNameTheFolderTheDesktopNamesForPictures) {
    std::filesystem::create_directories(dir / "config");
    std::ofstream(dir / "config/user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    root.clear();  // the screen's own choice
    show();
    EXPECT_EQ(view().model().libraryRoot(), home + "/Bilder");
    auto* hero = control<HeroState>("photos.hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(
        hero->messageLabel()->text(),
        "Novra looks at the pictures in ~/Bilder on this computer to find duplicates, near-duplicates, "
        "and blurry shots. Analysis happens entirely on your computer — nothing is uploaded. You review "
        "everything before anything is deleted.");

    preferences->set(PhotoLibraryAccess::kPreferenceKey, "denied");
    show();
    ASSERT_EQ(view().page(), PhotosPage::denied);
    EXPECT_TRUE(control<HeroState>("photos.hero")
                    ->messageLabel()
                    ->text()
                    .startsWith("Novra may not read ~/Bilder. "));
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
        EXPECT_EQ(message,
                  "Novra reads the pictures in ~/Pictures to find duplicates and blurry shots, and moves the "
                  "ones you choose to the Trash.");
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

// A burst's tiles wrap onto lines inside their card, at the smallest and a large window, left to right and
// right to left, and each tile comes whole into view by scrolling up and down.
TEST_F(PhotosViewTest, ABurstWrapsInsideItsCardAndEveryTileScrollsIntoView) {
    findBurstAndPair();
    struct Case {
        QSize window;
        Qt::LayoutDirection direction;
    };
    for (const Case& c : {Case{{900, 600}, Qt::LeftToRight}, Case{{900, 600}, Qt::RightToLeft},
                          Case{{1440, 900}, Qt::LeftToRight}}) {
        SCOPED_TRACE(c.window.width());
        SCOPED_TRACE(c.direction == Qt::RightToLeft ? "right to left" : "left to right");
        show(c.window - QSize(test::kPicturesSidebarWidth, 0), c.direction);
        analyzeFromIntro();
        PhotoGroupListView* list = view().groupList();
        ASSERT_NE(list, nullptr);
        QApplication::processEvents();  // the rows are laid out at the list's width
        ASSERT_EQ(list->groupModel().rowCount(), 2);
        ASSERT_EQ(list->tileCount(), 15);
        EXPECT_GT(list->tileRect(0, 12).top(), list->tileRect(0, 0).top()) << "the burst stays on one line";
        for (int index = 0; index < list->tileCount(); ++index) {
            const PhotoTilePlace place = *list->tilePlace(index);
            SCOPED_TRACE(index);
            list->setFocusedTile(place);
            const QRect card = list->cardRect(place.row);
            const QRect tile = list->tileRect(place.row, place.tile);
            EXPECT_LE(card.right(), list->viewport()->rect().right()) << "the card is cut by the list";
            EXPECT_TRUE(card.contains(tile)) << "the tile is cut by its card";
            EXPECT_TRUE(list->viewport()->rect().contains(tile)) << "the tile cannot be scrolled into view";
        }
    }
}

// A row's card is the glass panel at the row's place, its shadow included, in the appearance of the
// moment: after a switch of appearance too.
TEST_F(PhotosViewTest, ARowsCardIsTheGlassPanelInTheAppearanceOfTheMoment) {
    findBurstAndPair(2);
    show();
    analyzeFromIntro();
    PhotoGroupListView* list = view().groupList();
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();  // the rows are laid out at the list's width
    for (const Appearance appearance : {Appearance::light, Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        stage->root().setPalette(Palette::qtPalette(appearance));
        const QRect card = list->cardRect(0);
        // The card's trailing part, where no tile is: only the panel, and its shadow around it.
        const QRect trailing(card.right() - 120, card.top() - 4, 125, card.height() + 8);
        ASSERT_TRUE(list->viewport()->rect().contains(trailing));
        const auto drawn = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0x80, 0x80, 0x80));
            QPainter painter(&image);
            paint(painter);
            painter.end();
            return image.copy(trailing);
        };
        const QImage shown = drawn([&](QPainter& painter) {
            list->viewport()->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        });
        const QImage panel = drawn([&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            paintGlassPanel(painter, QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 20, list);
        });
        int largest = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = panel.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            }
        }
        EXPECT_LE(largest, 2);
        EXPECT_NE(shown.pixel(60, trailing.height() / 2), QColor(0x80, 0x80, 0x80).rgb()) << "no card drawn";
    }
}

// The arrows move the keyboard's tile along a line, between lines and between groups (mirrored right to
// left); Space and Return toggle its photo; the focused tile is drawn with a ring only while the list has
// the focus.
TEST_F(PhotosViewTest, TheKeyboardMovesAlongTheTilesAndMarksTheFocusedPhoto) {
    findBurstAndPair();
    show(QSize(900 - test::kPicturesSidebarWidth, 600));
    analyzeFromIntro();
    PhotoGroupListView* list = view().groupList();
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(list->focusedTile(), (PhotoTilePlace{0, 0}));
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(list, key);
        view().refreshNow();
        return *list->focusedTile();
    };
    EXPECT_EQ(press(Qt::Key_Right), (PhotoTilePlace{0, 1}));
    EXPECT_EQ(press(Qt::Key_Left), (PhotoTilePlace{0, 0}));
    const PhotoTilePlace below = press(Qt::Key_Down);
    EXPECT_EQ(below.row, 0);
    EXPECT_GT(list->tileRect(0, below.tile).top(), list->tileRect(0, 0).bottom()) << "Down stays on the line";
    EXPECT_EQ(press(Qt::Key_Up), (PhotoTilePlace{0, 0}));
    EXPECT_EQ(press(Qt::Key_End), (PhotoTilePlace{1, 1}));
    EXPECT_EQ(press(Qt::Key_Right), (PhotoTilePlace{1, 1})) << "the last tile has no next one";
    EXPECT_EQ(press(Qt::Key_Up).row, 0) << "Up from a group's first line goes to the group above";
    EXPECT_EQ(press(Qt::Key_Down).row, 1);

    // The pair's second photo is preselected: Space unmarks it, Return marks it again.
    list->setFocusedTile({1, 1});
    ASSERT_TRUE(view().model().selection().contains("/pics/pair-b.jpg"));
    press(Qt::Key_Space);
    EXPECT_FALSE(view().model().selection().contains("/pics/pair-b.jpg"));
    press(Qt::Key_Return);
    EXPECT_TRUE(view().model().selection().contains("/pics/pair-b.jpg"));

    // The ring: the focused tile's surroundings are drawn differently with and without the focus.
    const QRect around = list->tileRect(1, 1).adjusted(-6, -6, 6, 6);
    const QImage focused = list->viewport()->grab(around).toImage();
    list->clearFocus();
    const QImage unfocused = list->viewport()->grab(around).toImage();
    EXPECT_NE(focused, unfocused) << "no focus mark is drawn";

    show(QSize(900 - test::kPicturesSidebarWidth, 600), Qt::RightToLeft);
    analyzeFromIntro();
    list = view().groupList();
    list->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(press(Qt::Key_Left), (PhotoTilePlace{0, 1})) << "right to left, Left goes on";
    EXPECT_LT(list->tileRect(0, 1).right(), list->tileRect(0, 0).left());
}

// Assistive technologies see one element a photo under the list, made when asked for and kept: named by
// its file, size and date (the keeper also by "This photo stays"), selected when marked, with the hint or,
// when identifiers are exposed, its identifier; its press marks and unmarks the photo.
TEST_F(PhotosViewTest, EachPhotoIsAnElementNamedSelectedAndMarkedByItsPress) {
    findBurstAndPair();
    show();
    analyzeFromIntro();
    PhotoGroupListView* list = view().groupList();
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::List);
    ASSERT_EQ(element->childCount(), 15);

    QAccessibleInterface* keeper = element->child(13);
    QAccessibleInterface* copy = element->child(14);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(element->child(14), copy) << "an element is made once";
    EXPECT_EQ(element->indexOfChild(copy), 14);
    EXPECT_EQ(copy->parent(), element);
    EXPECT_EQ(copy->role(), QAccessible::ListItem);
    const QString date =
        QLocale().toString(QDateTime::fromSecsSinceEpoch(1'690'000'000), QLocale::ShortFormat);
    const QString size = QString::fromStdString(formatByteCount(79'000));
    EXPECT_EQ(copy->text(QAccessible::Name), "pair-b.jpg, 1200×900 · " + size + ", " + date);
    EXPECT_EQ(keeper->text(QAccessible::Name),
              "pair-a.jpg, 1200×900 · " + size + ", " + date + ", This photo stays");
    EXPECT_EQ(element->child(1)->text(QAccessible::Name).section(QStringLiteral(", "), 0, 0), "burst-01.jpg");
    EXPECT_TRUE(copy->state().selected);
    EXPECT_TRUE(copy->state().selectable);
    EXPECT_FALSE(keeper->state().selected);
    EXPECT_EQ(copy->text(QAccessible::Description), "Marks this photo for deletion.");
    {
        test::ScopedEnvironment exposed{"NOVRA_EXPOSE_IDENTIFIERS", "1"};
        EXPECT_EQ(copy->text(QAccessible::Description), "photos.tile./pics/pair-b.jpg");
        EXPECT_EQ(element->child(0)->text(QAccessible::Description), "photos.tile./pics/burst-00.jpg");
    }
    const QRect shown = element->child(0)->rect();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(element->childAt(shown.center().x(), shown.center().y()), element->child(0));

    ASSERT_NE(copy->actionInterface(), nullptr);
    EXPECT_TRUE(copy->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    copy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    view().refreshNow();
    EXPECT_FALSE(view().model().selection().contains("/pics/pair-b.jpg"));
    EXPECT_FALSE(copy->state().selected);
    keeper->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(view().model().selection().contains("/pics/pair-a.jpg"));

    // The keyboard's tile is the focused element.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(element->focusChild(), element->child(1));
    EXPECT_TRUE(element->child(1)->state().focused);
    EXPECT_FALSE(element->child(0)->state().focused);
}

// A page that held the keyboard hands it to its successor's main control: "Analyze Photos" pressed from the
// keyboard leaves it on "Stop", and the review on the group list, never outside the screen.
TEST_F(PhotosViewTest, TheKeyboardFollowsThePageToItsMainControl) {
    findBurstAndPair();
    show();
    stage->root().activateWindow();
    QApplication::setActiveWindow(&stage->root());
    QWidget* analyze = control("photos.analyzeButton");
    ASSERT_NE(analyze, nullptr);
    analyze->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), analyze);
    QTest::keyClick(analyze, Qt::Key_Space);
    view().refreshNow();
    ASSERT_EQ(view().page(), PhotosPage::progress);
    EXPECT_EQ(QApplication::focusWidget(), control("photos.stop"));
    ASSERT_TRUE(processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
    view().refreshNow();
    EXPECT_EQ(QApplication::focusWidget(), view().groupList());

    // Only the focused control reports the focus: the filter's current tab is selected, and focused
    // only while the filter has the keyboard.
    auto* filter = control<QTabBar>("photos.filter");
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(filter);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->childCount(), filter->count());
    QAccessibleInterface* current = tabs->child(filter->currentIndex());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->role(), QAccessible::PageTab);
    EXPECT_EQ(current->text(QAccessible::Name), filter->tabText(filter->currentIndex()));
    EXPECT_TRUE(current->state().selected);
    EXPECT_FALSE(current->state().focused) << "the keyboard is in the tiles";
    filter->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(current->state().focused);
    EXPECT_EQ(tabs->focusChild(), current);

    // A delete confirmed from the keyboard leaves the keyboard on the list, not on the window's first
    // control, once its button turns disabled under the focus (the screen keeps its focus, as in the
    // main window).
    keepFocusWithin(&view());
    view().groupList()->setFocus(Qt::TabFocusReason);
    view().model().setAllVisibleSelected(true);
    view().refreshNow();
    auto* remove = control<QAbstractButton>("photos.delete");
    ASSERT_TRUE(remove->isEnabled());
    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_NE(view().confirmation(), nullptr);
    QTest::mouseClick(view().confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
    view().refreshNow();
    ASSERT_EQ(view().page(), PhotosPage::review) << "a keeper of each group stays";
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    EXPECT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == view().groupList(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
}

}  // namespace
}  // namespace novra
