#pragma once
// The Photos screen on the photos fixture home, shown off screen on a window background.

#include <QAbstractButton>
#include <memory>

#include "app/core/language/localization_manager.h"
#include "app/features/photos/photos_test_fixture.h"
#include "app/features/photos/photos_view.h"
#include "platform/access/settings_opener.h"
#include "tests/support/clean_view_test_support.h"

namespace novra::test {

class PhotosViewFixture : public PhotosFixture {
protected:
    void SetUp() override {
        PhotosFixture::SetUp();
        settings.set(LocalizationManager::kOverrideKey, "en");
        loc = std::make_unique<LocalizationManager>(settings);
    }
    void TearDown() override {
        stage.reset();
        PhotosFixture::TearDown();
    }

    PhotosView& show(QSize size = QSize(1180, 820), Qt::LayoutDirection direction = Qt::LeftToRight,
                     std::shared_ptr<const HistoryContainer> withHistory = nullptr) {
        stage.reset();
        auto* view = new PhotosView(PhotosViewContext{
            .services = ScreenServices{*preferences, widgets, sounds, runs},
            .loc = *loc,
            .history = withHistory ? withHistory : history,
            .settingsOpener = settingsOpener,
            .sources =
                PhotosSources{.libraryRoot = root,
                              .askAccess = askOnSheet ? std::function<bool()>() : [this] { return agree; },
                              .analyzeLibrary = analyzeLibrary}});
        stage = std::make_unique<Stage>(view, size, Appearance::light, direction, 0);
        return *view;
    }

    PhotosView& view() { return *static_cast<PhotosView*>(stage->content()); }

    template <class T = QWidget>
    T* control(const char* name) {
        for (T* widget : view().findChildren<T*>(QString::fromLatin1(name)))
            if (widget->isVisibleTo(&view())) return widget;
        return nullptr;
    }

    // Has the analysis find a burst of `burst` copies of one shot (the first stays, the others are
    // preselected), each file 2,400,000 bytes, and a pair of photos dated in 2023 of 79,000 bytes each;
    // none of the files exists, so the tiles keep their placeholders.
    void findBurstAndPair(int burst = 13) {
        analyzeLibrary = [burst](ScanControl) {
            const auto photo = [](std::string id, std::int64_t width, std::int64_t height) {
                PhotoSample sample;
                sample.id = std::move(id);
                sample.pixelWidth = width;
                sample.pixelHeight = height;
                sample.byteSize = width > 2000 ? 2'400'000 : 79'000;
                return sample;
            };
            PhotoGroup shots;
            for (int i = 0; i < burst; ++i)
                shots.members.push_back(
                    photo(QStringLiteral("/pics/burst-%1.jpg").arg(i, 2, 10, QLatin1Char('0')).toStdString(),
                          4032, 3024));
            shots.id = shots.members.front().id;
            shots.keeperID = shots.id;
            PhotoGroup pair;
            for (const char* id : {"/pics/pair-a.jpg", "/pics/pair-b.jpg"}) {
                pair.members.push_back(photo(id, 1200, 900));
                pair.members.back().creationDate = dateFromSecondsSince1970(1'690'000'000);
            }
            pair.id = pair.members.front().id;
            pair.keeperID = pair.id;
            return ScanResult<PhotoAnalysisResult>{PhotoAnalysisResult{{shots, pair}, burst + 2}, false};
        };
    }

    // Presses "Analyze Photos" and waits for the review.
    void analyzeFromIntro() {
        ASSERT_NE(control<QAbstractButton>("photos.analyzeButton"), nullptr);
        control<QAbstractButton>("photos.analyzeButton")->click();
        ASSERT_TRUE(
            processEventsUntil([&] { return view().model().phase() == PhotosViewModel::Phase::review; }));
        view().refreshNow();
    }

    ScopedEnvironment still{"NOVRA_REDUCE_MOTION", "1"};
    MemoryPreferenceStore settings;
    std::unique_ptr<LocalizationManager> loc;
    RecordingSettingsOpener settingsOpener;
    bool agree = true;
    // The screen asks for access on its own sheet instead of being answered with `agree`.
    bool askOnSheet = false;
    // Stands in for the analysis of the Pictures folder when set.
    std::function<ScanResult<PhotoAnalysisResult>(ScanControl)> analyzeLibrary;
    std::unique_ptr<Stage> stage;
};

}  // namespace novra::test
