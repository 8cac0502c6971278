// The analyzer as a user meets it: the storage map, a folder's children, the largest files and the move
// confirmation, at the smallest and the default window size, in English, German and Arabic, in the app's
// light palette and under a dark palette the desktop sets on the application. Pictures go to the build
// folder's screenshots/ for a person to look at; the checks catch controls cut off by the window.
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QPushButton>
#include <tuple>

#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "app/features/analyze/analyze_rows.h"
#include "app/features/analyze/analyze_view.h"
#include "app/features/analyze/model/analyze_test_fixture.h"
#include "app/features/analyze/overview_storage_landscape.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/text/localized_text.h"
#include "platform/desktop/item_revealer.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/pictures.h"

namespace novra {
namespace {

using test::processEventsUntil;

// Runs once for each combination of window size, language and palette. The palette and the
// language belong to the whole application, so each case has to put both back for the next one.
class AnalyzePicturesTest : public test::AnalyzeFixture,
                            public ::testing::WithParamInterface<test::PictureCombination> {
protected:
    void SetUp() override {
        AnalyzeFixture::SetUp();
        following = Palette::followDesktop();
    }
    void TearDown() override {
        // The stage goes first, so no widgets are left to react while the palette and the language
        // are put back.
        stage.reset();
        following.reset();
        QApplication::setPalette(original);
        applyLanguageBundle(AppLanguage::en);
        AnalyzeFixture::TearDown();
    }
    std::string name(const char* screen) const {
        return test::pictureName(std::string("analyze-") + screen, GetParam());
    }
    // Maps the widget into the coordinates of the stage's root and requires its whole rectangle to
    // lie within. A hidden widget passes unchecked, and a missing one fails here but does not end
    // the calling test.
    void expectInside(QWidget* widget, const char* what) {
        ASSERT_NE(widget, nullptr) << what;
        if (!widget->isVisible()) return;
        const QRect area(widget->mapTo(&stage->root(), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(stage->root().rect().contains(area)) << what << " is cut by the window";
    }
    // Lets the screen lay out and every move it draws end, so a picture shows where the screen comes to
    // rest.
    void settle() {
        // Several rounds, because handling one layout event can post further ones.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        if (stage) {
            // Jumps running animations to their end instead of waiting for them, so the pictures
            // do not depend on timing. The rounds of events that follow let the final positions be
            // laid out and painted.
            for (QAbstractAnimation* move : stage->root().findChildren<QAbstractAnimation*>())
                if (move->state() == QAbstractAnimation::Running) move->setCurrentTime(move->totalDuration());
        }
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    // Taken when the fixture is constructed, before a test can set the dark palette.
    const QPalette original = QApplication::palette();
    std::unique_ptr<QObject> following;
    MemoryPreferenceStore settings;
    RecordingItemRevealer revealer;
    RecordingAnnouncer announcer;
    std::unique_ptr<test::Stage> stage;
};

TEST_P(AnalyzePicturesTest, ScreensShowWholeAndReadable) {
    const auto& [windowSize, language, dark] = GetParam();
    // Set before the view exists, so its widgets are built under the palette being tested.
    if (dark) QApplication::setPalette(test::darkDesktopPalette());
    // The choice has to be stored before the manager is constructed from these settings in the
    // next line.
    settings.set(LocalizationManager::kOverrideKey, language);
    LocalizationManager loc(settings);
    tree.file(".cache/browser/cache.db", {.size = 300'000});
    tree.file("Documents/Quarterly report 2024 (final).pdf", {.size = 120'000});
    tree.file("Videos/Holiday.mov", {.size = 900'000});
    tree.file("notes.txt", {.size = 8'000});
    tree.folder("Projects");
    // A second tree inside the fixture folder plays the software folders and the mounted drive, so
    // the overview never depends on what the machine running the test has installed.
    std::filesystem::create_directories(dir / "sys");
    test::FixtureTree other(dir / "sys");
    other.file("usr/bin/editor", {.size = 500'000});
    other.file("opt/tools/tool", {.size = 60'000});
    other.file("media/ana/Backup Drive/photos.tar", {.size = 200'000});

    AnalyzeSources sources;
    sources.homePath = home;
    // Returns invented files, since sizes such as 4,200,000,000 bytes would be costly to create on
    // disk. The limits passed in are ignored.
    sources.findLargeFiles = [this](const std::string& root, std::int64_t, std::size_t, std::stop_token) {
        return ScanResult<std::vector<LargeFile>>{
            {LargeFile{Uuid::random(), root + "/Videos/Holiday.mov", 4'200'000'000, {}},
             LargeFile{Uuid::random(), root + "/Downloads/ubuntu-24.04-desktop-amd64.iso", 2'900'000'000, {}},
             LargeFile{Uuid::random(), root + "/Documents/backup.tar", 700'000'000, {}}},
            false};
    };
    AnalyzeViewModel::OverviewPlaces places;
    places.softwareFolders = {dir / "sys/usr", dir / "sys/opt"};
    places.volumes = {dir / "sys/media/ana/Backup Drive"};
    std::vector<AnalyzeViewModel::OverviewRoot> roots = AnalyzeViewModel::defaultOverviewRoots(home, places);
    ASSERT_EQ(roots.size(), 4u);
    const bool rtl = std::string(language) == "ar";
    auto* view = new AnalyzeView(AnalyzeViewContext{
        .services = ScreenServices{*preferences, widgets, sounds, runs},
        .loc = loc,
        .history = history,
        .revealer = revealer,
        .roots = roots,
        .sources = sources,
        .announcer = &announcer,
    });
    // The stage holds the screen without the sidebar, so the sidebar's width is taken off the
    // window size.
    const QSize requested = windowSize - QSize(test::kPicturesSidebarWidth, 0);
    stage = std::make_unique<test::Stage>(view, requested, Appearance::light,
                                          rtl ? Qt::RightToLeft : Qt::LeftToRight, 0);
    // An empty palette makes the root inherit the application's again. The stage was created with
    // the light appearance, which would otherwise hide the desktop's dark palette from the view.
    stage->root().setPalette(QPalette());
    EXPECT_EQ(Palette::appearanceOf(&stage->root()), dark ? Appearance::dark : Appearance::light);
    ASSERT_TRUE(processEventsUntil([&] { return !view->model().isLoadingOverview(); }));
    // The keyboard on the first region: its focus mark shows in the picture.
    view->landscape()->regions().front()->setFocus(Qt::TabFocusReason);
    settle();
    stage->save(name("overview"));
    // A layout whose minimum size exceeds the request would push the window larger, so comparing
    // the sizes reveals a screen that does not fit.
    EXPECT_EQ(stage->root().size(), requested) << "the overview needs a larger window";
    // The wide layout needs 820 pixels after 48 are taken off: a width of 868 gets it, 867 does
    // not.
    EXPECT_EQ(view->landscape()->usesHeroLayout(), requested.width() - 48 >= 820);
    for (OverviewStorageRegion* region : view->landscape()->regions()) expectInside(region, "a region");

    view->model().openFolder(home);
    ASSERT_TRUE(processEventsUntil([&] { return !view->model().isLoadingDirectory(); }));
    // Two selected rows give the move button and the confirmation below something to act on.
    view->model().setSelectedEntryIDs(
        {view->model().sortedEntries()[0].id, view->model().sortedEntries()[1].id});
    // The keyboard on the third row: its focus mark shows in the picture.
    view->entryList()->setFocus(Qt::TabFocusReason);
    // Row index 2 is the third row. NoUpdate moves the keyboard position without touching the two
    // selected entries.
    view->entryList()->selectionModel()->setCurrentIndex(view->entryList()->model()->index(2, 0),
                                                         QItemSelectionModel::NoUpdate);
    settle();
    stage->save(name("folder"));
    EXPECT_EQ(stage->root().size(), requested) << "the folder needs a larger window";
    expectInside(stage->root().findChild<QPushButton*>("analyze.moveSelected"), "the move button");

    // Asking for the move opens the confirmation sheet. It is photographed and then cancelled, so
    // no file is moved.
    view->model().requestMoveSelected();
    settle();
    DestructiveConfirmationSheet* sheet = view->confirmation();
    ASSERT_NE(sheet, nullptr);
    test::saveScreenshot(*sheet, name("dialog"));
    view->model().cancelTrashConfirmation();
    settle();

    view->model().setShowsLargeFiles(true);
    // The list is loaded in the background, and a picture taken earlier would show the loading
    // state.
    ASSERT_TRUE(processEventsUntil([&] { return !view->model().isLoadingLargeFiles(); }));
    settle();
    stage->save(name("large-files"));
    EXPECT_EQ(stage->root().size(), requested) << "the large files need a larger window";
}

INSTANTIATE_TEST_SUITE_P(Pictures, AnalyzePicturesTest, test::pictureCombinations(), test::pictureCaseName);

}  // namespace
}  // namespace novra
