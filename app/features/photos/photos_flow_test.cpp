// The Photos model over a Pictures folder of generated photos: the analysis finds the copies and
// preselects them, a deletion sends the chosen files to the Trash with their records, never every photo of
// a group, and nothing at all without a history store.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/features/photos/photos_test_fixture.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

using PhotosPhase = PhotosViewModel::Phase;

class PhotosFlowTest : public test::PhotosFixture {};

// Gives the first group of `kind`, or null when there is none, so callers assert before they
// dereference. The pointer reaches into the model's own groups; look it up again after an analysis
// or a deletion instead of keeping it.
const PhotoGroup* groupOf(const PhotosViewModel& photos, PhotoGroupKind kind) {
    for (const PhotoGroup& group : photos.groups())
        if (group.kind == kind) return &group;
    return nullptr;
}

TEST_F(PhotosFlowTest, TheAnalysisGroupsTheCopiesAndPreselectsAllButTheKeeper) {
    makeLibrary();
    auto photos = makePhotos();
    photos->prepare(history);
    analyze(*photos);

    EXPECT_EQ(photos->analyzedCount(), 5);
    // The analyzer's counters, read into the model: every photo of the one batch handled.
    EXPECT_EQ(photos->progress(), (std::optional<PhotoAnalysisProgress>(PhotoAnalysisProgress{5, 5})));
    const PhotoGroup* duplicates = groupOf(*photos, PhotoGroupKind::duplicates);
    ASSERT_NE(duplicates, nullptr);
    EXPECT_EQ(duplicates->keeperID, keeper);
    EXPECT_EQ(duplicates->members.size(), 3u);
    // The exact set also shows what is left unselected: the keeper, and the blurry photo, which
    // the analysis finds but does not preselect.
    EXPECT_EQ(photos->selection(), (PhotoIDSet{copy, small}));
    EXPECT_EQ(photos->filter(), PhotoGroupKind::duplicates);
    ASSERT_NE(groupOf(*photos, PhotoGroupKind::blurry), nullptr);
    EXPECT_EQ(groupOf(*photos, PhotoGroupKind::blurry)->members.front().id, soft);
    EXPECT_FALSE(widgets.facts().categories.empty());
}

TEST_F(PhotosFlowTest, DeletingAWholeGroupKeepsOnePhotoAndSaysSo) {
    makeLibrary();
    auto photos = makePhotos();
    photos->prepare(history);
    analyze(*photos);
    // The two copies are already preselected, so adding the keeper makes the selection cover all
    // three members. This is the case where the model has to hold one photo back by itself.
    photos->toggleSelection(keeper);
    ASSERT_EQ(photos->selection().size(), 3u);
    // Measured before the deletion, while both files are still at their paths. The keeper's size
    // is left out because it is expected to stay although it was selected.
    const auto freed =
        static_cast<std::int64_t>(std::filesystem::file_size(copy) + std::filesystem::file_size(small));
    // Both spies are connected before the deletion starts, so that a signal sent early in the run
    // is counted too.
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);
    QSignalSpy announcements(photos.get(), &PhotosViewModel::announcement);

    photos->deleteSelected();
    // The phase has changed by the time `deleteSelected` returns, but the files are handled later;
    // the checks on disk have to come after `waitForDeletion`.
    EXPECT_EQ(photos->phase(), PhotosPhase::deleting);
    // Another analysis cannot start under the deletion.
    photos->analyze();
    EXPECT_EQ(photos->phase(), PhotosPhase::deleting);
    waitForDeletion(*photos);

    EXPECT_EQ(photos->phase(), PhotosPhase::review);
    EXPECT_EQ(photos->notice(), localizedText(PhotosViewModel::kKeeperNotice));
    EXPECT_TRUE(exists(keeper));
    EXPECT_FALSE(exists(copy));
    EXPECT_FALSE(exists(small));
    EXPECT_EQ(trashNames(), (std::vector<std::string>{"copy.png", "small.png"}));
    EXPECT_TRUE(photos->selection().empty());
    // The group lost all but its keeper, so it is gone; the blurry one stays.
    EXPECT_EQ(groupOf(*photos, PhotoGroupKind::duplicates), nullptr);
    EXPECT_NE(groupOf(*photos, PhotoGroupKind::blurry), nullptr);
    // One history record for each file moved, none for the keeper.
    EXPECT_EQ(records().size(), 2u);
    // The run's end is told after the screen's own report of it.
    EXPECT_TRUE(test::processEventsUntil([&] { return runEnds.count() >= 1; }));
    // The wait above accepts one or more signals; this check catches a run that reports its end
    // twice.
    EXPECT_EQ(runEnds.count(), 1);
    EXPECT_EQ(sounds.played.back(), SystemSound::succeeded);
    ASSERT_TRUE(widgets.facts().lastCleanup.has_value());
    EXPECT_GT(widgets.facts().lastCleanup->freedBytes, 0);
    // What the deletion did is kept for the page and heard as the page says it.
    EXPECT_EQ(photos->lastMove(), std::optional(MoveOutcome{.moved = 2, .freedBytes = freed}));
    ASSERT_TRUE(photos->movedText().has_value());
    // The text carries invisible direction marks around its figures, which are stripped here so it
    // can be compared with plain English.
    EXPECT_EQ(withoutIsolationMarks(photos->movedText()->toStdString()),
              "2 items moved to the Trash — " + formatByteCount(freed) + " freed.");
    ASSERT_EQ(announcements.count(), 1);
    // Compared with the marks left in, since the announcement is built from the very same text.
    EXPECT_EQ(announcements.at(0).at(0).toString(), "Cleanup complete. " + *photos->movedText());
    // The next analysis leaves it behind.
    analyze(*photos);
    EXPECT_EQ(photos->lastMove(), std::nullopt);
}

TEST_F(PhotosFlowTest, WithoutAHistoryStoreNothingIsDeleted) {
    makeLibrary();
    auto photos = makePhotos();
    // Skipping `prepare(history)` is the whole setup of this case: the analysis still works and
    // preselects photos, so the missing store is the one thing that stops the deletion.
    analyze(*photos);  // never prepared: no store
    ASSERT_FALSE(photos->store());
    ASSERT_FALSE(photos->selection().empty());

    photos->deleteSelected();
    // No wait is needed: the refusal happens inside the call, and the phase never stays at
    // deleting as it does in a run that starts.
    EXPECT_EQ(photos->phase(), PhotosPhase::review);
    EXPECT_EQ(photos->lastError(), localizedText("History unavailable; nothing was removed, for safety."));
    EXPECT_EQ(sounds.played.back(), SystemSound::failed);
    EXPECT_TRUE(exists(copy));
    EXPECT_TRUE(exists(small));
    EXPECT_TRUE(trashNames().empty());
}

TEST_F(PhotosFlowTest, AProtectedPhotoStaysAndTheNextDeletionClearsTheMessage) {
    makeLibrary();
    auto photos = makePhotos();
    photos->prepare(history);
    analyze(*photos);
    // Protected only after the analysis has preselected it, so this shows that the deletion
    // consults the whitelist itself and does not rely on what was selected.
    UserWhitelistStore::save({copy}, *preferences);
    const auto smallSize = static_cast<std::int64_t>(std::filesystem::file_size(small));

    photos->deleteSelected();
    waitForDeletion(*photos);
    EXPECT_TRUE(exists(copy));
    EXPECT_FALSE(exists(small));
    ASSERT_TRUE(photos->lastError().has_value());
    // A protected photo counts as refused, not as failed, and its bytes are not part of the freed
    // size: one moved, one refused, and only the small copy's size.
    EXPECT_EQ(photos->lastMove(),
              std::optional(MoveOutcome{.moved = 1, .freedBytes = smallSize, .refused = 1}));
    EXPECT_EQ(sounds.played.back(), SystemSound::partlyRefused);
    // The refused photo stays in the group and in the selection.
    EXPECT_TRUE(photos->selection().contains(copy));

    UserWhitelistStore::save({}, *preferences);
    const auto copySize = static_cast<std::int64_t>(std::filesystem::file_size(copy));
    // No new analysis and no new selection: the retry works on the refused photo that was left
    // selected.
    photos->deleteSelected();
    waitForDeletion(*photos);
    EXPECT_FALSE(photos->lastError().has_value());
    EXPECT_FALSE(exists(copy));
    // The outcome describes the latest deletion alone. Moved is 1, not 2, and the earlier refusal
    // is back to zero.
    EXPECT_EQ(photos->lastMove(), std::optional(MoveOutcome{.moved = 1, .freedBytes = copySize}));
}

// The analysis judged the old content, so a file whose content has since changed must not be moved
// on the strength of that result. The untouched copy in the same selection still goes, which makes
// the run a partial one.
TEST_F(PhotosFlowTest, APictureChangedAfterTheAnalysisStaysWhenItsPhotoIsDeleted) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
    };
    // The first case removes the file before saving, so the path names a newly created file; the
    // second writes over the existing one. Both have to be noticed.
    const std::vector<Case> cases = {
        {"another picture saved in its place",
         [](const std::string& path) {
             std::filesystem::remove(path);
             ASSERT_TRUE(test::drawLandscape(3, 800, 600).save(QString::fromStdString(path), "PNG"));
         }},
        {"the picture rewritten in place",
         [](const std::string& path) {
             ASSERT_TRUE(test::drawLandscape(3, 800, 600).save(QString::fromStdString(path), "PNG"));
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The cases share one fixture, so each round starts from an empty folder, a reset Trash
        // and a new model; otherwise files left by the first case would upset the Trash check of
        // the second.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        resetTrash();
        makeLibrary();
        auto photos = makePhotos();
        photos->prepare(history);
        analyze(*photos);
        ASSERT_TRUE(photos->selection().contains(copy));
        row.change(copy);
        // Taken after the change, so the later comparison proves that the new picture was left as
        // it was, not merely that some file exists at the path.
        const auto changedSize = std::filesystem::file_size(copy);

        photos->deleteSelected();
        waitForDeletion(*photos);

        ASSERT_TRUE(exists(copy));
        EXPECT_EQ(std::filesystem::file_size(copy), changedSize);
        EXPECT_FALSE(exists(small));
        EXPECT_EQ(trashNames(), (std::vector<std::string>{"small.png"}));
        ASSERT_TRUE(photos->lastError().has_value());
        EXPECT_EQ(sounds.played.back(), SystemSound::partlyRefused);
    }
}

// Copies may go only while the photo kept in their place is still the one analyzed. Once it is
// gone or different, deleting them could remove the last good picture, so the whole group is held
// back.
TEST_F(PhotosFlowTest, AGroupWhoseKeptPhotoChangedIsLeftWholeAndTheMessageSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(const std::string& keeper)> change;
    };
    const std::vector<Case> cases = {
        {"the kept photo removed", [](const std::string& path) { std::filesystem::remove(path); }},
        {"the kept photo replaced by another picture",
         [](const std::string& path) {
             std::filesystem::remove(path);
             ASSERT_TRUE(test::drawLandscape(3, 800, 600).save(QString::fromStdString(path), "PNG"));
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        resetTrash();
        makeLibrary();
        auto photos = makePhotos();
        photos->prepare(history);
        analyze(*photos);
        ASSERT_EQ(photos->selection(), (PhotoIDSet{copy, small}));
        // The blurry shot is chosen too: a group without a kept photo is not held back.
        photos->toggleSelection(soft);
        // The change comes after the analysis and the selection, and the keeper itself is not
        // selected. The deletion must therefore check a file it was never asked to move.
        row.change(keeper);
        const auto softSize = static_cast<std::int64_t>(std::filesystem::file_size(soft));

        photos->deleteSelected();
        waitForDeletion(*photos);

        EXPECT_TRUE(exists(copy));
        EXPECT_TRUE(exists(small));
        EXPECT_FALSE(exists(soft));
        EXPECT_EQ(trashNames(), (std::vector<std::string>{"soft.png"}));
        // The reason is filled into the general sentence, and the full text is compared so that
        // the user learns why the copies stayed.
        EXPECT_EQ(photos->lastError(),
                  localizedFilled("Some photos were not deleted: %@",
                                  localizedText("The photo kept from its group was removed or changed after "
                                                "the analysis.")));
        EXPECT_NE(sounds.played.back(), SystemSound::succeeded);
        EXPECT_TRUE(photos->selection().contains(copy));
        // The two photos held back with their group could not be moved.
        EXPECT_EQ(photos->lastMove(),
                  std::optional(MoveOutcome{.moved = 1, .freedBytes = softSize, .failed = 2}));
    }
}

}  // namespace
}  // namespace novra
