// The Photos model's access rules: how the stored answer reads at each appearance, when the access
// notice shows, asking the user before the first analysis and again after the settings were offered.

#include "app/features/photos/model/photos_view_model.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <filesystem>

#include "tests/support/maintenance_test_fixture.h"

namespace novra {
namespace {

using PhotosPhase = PhotosViewModel::Phase;
using PhotoLibraryAccessStatus = PhotoLibraryAccess::Status;

// Runs the model against the fixture's own home, preferences and history. No analysis function is
// injected, so analyze() goes through the real folder library and the shared pool, and its result
// arrives once the test processes events.
class PhotosViewModelTest : public test::MaintenanceFixture {
protected:
    // May be called several times in a test, since create_directories accepts a folder that is
    // already there. Without an argument the model has no question to ask.
    std::unique_ptr<PhotosViewModel> makePhotos(std::function<bool()> ask = {}) {
        std::filesystem::create_directories(home + "/Pictures");
        return std::make_unique<PhotosViewModel>(
            ScreenServices{*preferences, widgets, sounds, runs},
            PhotosSources{.libraryRoot = home + "/Pictures", .askAccess = std::move(ask)});
    }
    // Reads the preference itself, so a test can tell what was saved from what the model merely
    // holds in memory.
    std::optional<PreferenceValue> storedAnswer() const {
        return preferences->value(PhotoLibraryAccess::kPreferenceKey);
    }
};

// Unknown text and a value that is not text both read as a refusal, so only a missing or
// "notDetermined" answer leaves the question open. "limited" counts as access and shows no notice.
TEST_F(PhotosViewModelTest, PrepareReadsTheStoredAnswerAndShowsTheNoticeOnlyForARefusal) {
    struct Case {
        const char* name;
        std::optional<PreferenceValue> stored;
        PhotoLibraryAccessStatus access;
        PhotosPhase phase;
    };
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, PhotoLibraryAccessStatus::notDetermined, PhotosPhase::idle},
        {"not determined", PreferenceValue("notDetermined"), PhotoLibraryAccessStatus::notDetermined,
         PhotosPhase::idle},
        {"restricted", PreferenceValue("restricted"), PhotoLibraryAccessStatus::denied, PhotosPhase::denied},
        {"denied", PreferenceValue("denied"), PhotoLibraryAccessStatus::denied, PhotosPhase::denied},
        {"authorized", PreferenceValue("authorized"), PhotoLibraryAccessStatus::authorized,
         PhotosPhase::idle},
        {"limited", PreferenceValue("limited"), PhotoLibraryAccessStatus::limited, PhotosPhase::idle},
        {"an unknown answer", PreferenceValue("maybe"), PhotoLibraryAccessStatus::denied,
         PhotosPhase::denied},
        {"a value of another kind", PreferenceValue(true), PhotoLibraryAccessStatus::denied,
         PhotosPhase::denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one preference store, so the first one has to remove the key and not
        // just skip the write.
        if (c.stored)
            preferences->set(PhotoLibraryAccess::kPreferenceKey, *c.stored);
        else
            preferences->remove(PhotoLibraryAccess::kPreferenceKey);
        // A new model per case, because prepare() turns to the notice only from idle and a denied
        // phase would carry over.
        auto photos = makePhotos();
        photos->prepare(history);
        EXPECT_EQ(photos->libraryAccess(), c.access);
        EXPECT_EQ(photos->phase(), c.phase);
        // The store exists even after a refusal, as prepare() makes it before it looks at the
        // answer.
        ASSERT_TRUE(photos->store());
        // Nothing is analysed on appearance.
        EXPECT_FALSE(photos->hasAnalysisTask());
    }
}

// The refusal is saved by the first analyze(), so the second finds a stored answer, skips the
// question and ends in denied again. The counter staying at 1 shows this.
TEST_F(PhotosViewModelTest, TheFirstAnalysisAsksAndARefusalShowsTheNotice) {
    int asked = 0;
    auto photos = makePhotos([&] {
        ++asked;
        return false;
    });
    photos->prepare(history);
    photos->analyze();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(photos->phase(), PhotosPhase::denied);
    EXPECT_EQ(photos->libraryAccess(), PhotoLibraryAccessStatus::denied);
    EXPECT_EQ(storedAnswer(), PreferenceValue("denied"));
    EXPECT_FALSE(photos->hasAnalysisTask());

    // A later analysis does not ask again: the answer stands until the user changes it.
    photos->analyze();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(photos->phase(), PhotosPhase::denied);
}

TEST_F(PhotosViewModelTest, AskingAgainAfterTheSettingsLeavesTheNoticeWhenTheUserAgrees) {
    preferences->set(PhotoLibraryAccess::kPreferenceKey, "denied");
    bool agree = false;
    // The answer is captured by reference, so changing agree below alters what the same model
    // hears the next time it asks.
    auto photos = makePhotos([&] { return agree; });
    photos->prepare(history);
    ASSERT_EQ(photos->phase(), PhotosPhase::denied);

    // A second refusal returns before anything is written, so the phase and the stored answer must
    // both be unchanged.
    photos->askAccessAgain();
    EXPECT_EQ(photos->phase(), PhotosPhase::denied);
    EXPECT_EQ(storedAnswer(), PreferenceValue("denied"));

    agree = true;
    photos->askAccessAgain();
    EXPECT_EQ(photos->phase(), PhotosPhase::idle);
    EXPECT_EQ(photos->libraryAccess(), PhotoLibraryAccessStatus::authorized);
    EXPECT_EQ(storedAnswer(), PreferenceValue("authorized"));
}

TEST_F(PhotosViewModelTest, AnEmptyLibraryOpensAnEmptyReviewAndKeepsTheFilter) {
    auto photos = makePhotos([] { return true; });
    photos->prepare(history);
    // Blurry differs from the default filter, duplicates; otherwise a reset to the default would
    // go unnoticed.
    photos->setFilter(PhotoGroupKind::blurry);
    // Attached before analyze(), so it counts exactly two changes: to analyzing and then to
    // review.
    QSignalSpy phases(photos.get(), &PhotosViewModel::phaseChanged);
    photos->analyze();
    EXPECT_EQ(photos->phase(), PhotosPhase::analyzing);
    // A second analysis while one runs starts nothing.
    photos->analyze();
    ASSERT_TRUE(test::processEventsUntil([&] { return photos->phase() == PhotosPhase::review; }));
    EXPECT_EQ(phases.count(), 2);
    EXPECT_EQ(storedAnswer(), PreferenceValue("authorized"));
    EXPECT_TRUE(photos->groups().empty());
    EXPECT_EQ(photos->analyzedCount(), 0);
    EXPECT_EQ(photos->filter(), PhotoGroupKind::blurry);
}

TEST_F(PhotosViewModelTest, StopReturnsToIdleAndDropsTheAnalysis) {
    // With the permission already stored, analyze() starts at once although this model has no
    // question to ask.
    preferences->set(PhotoLibraryAccess::kPreferenceKey, "authorized");
    auto photos = makePhotos();
    photos->prepare(history);
    photos->analyze();
    ASSERT_EQ(photos->phase(), PhotosPhase::analyzing);
    // Called before any events are processed, so the worker's result can only arrive after task_
    // has been emptied.
    photos->cancel();
    EXPECT_EQ(photos->phase(), PhotosPhase::idle);
    EXPECT_FALSE(photos->hasAnalysisTask());
    // What the stopped work hands back later changes nothing.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A result that was let through would have opened the review by now.
    EXPECT_EQ(photos->phase(), PhotosPhase::idle);
}

}  // namespace
}  // namespace novra
