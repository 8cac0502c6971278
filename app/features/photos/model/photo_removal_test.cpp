// Deleting photos through the remover on a fixture home: each picture file goes to the Trash with one
// history record naming its path and real size; the protected exceptions, a file gone before its turn and
// a history that stops taking records each leave the photos they concern in place.

#include "app/features/photos/model/photo_removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/core/history/sqlite_connection.h"
#include "app/core/safety/user_whitelist_store.h"
#include "platform/photos/folder_photo_library.h"
#include "platform/photos/photo_library_access.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra {
namespace {

// Runs deletions over a folder of three pictures with a FolderPhotoLibrary and an on-disk history,
// so a test can compare the report, the Trash and the saved records.
class PhotoRemovalTest : public test::MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        // Granted before each test; the test of a refused permission overrides it afterwards.
        preferences->set(PhotoLibraryAccess::kPreferenceKey, "authorized");
    }

    // Three picture files of different sizes (the library goes by the name, not the content).
    void makePictures() {
        // Table rows reuse the same three paths, so pictures an earlier row left in place must not
        // carry over.
        std::filesystem::remove_all(root);
        a = tree.file("Pictures/a.jpg", {.size = 3000});
        b = tree.file("Pictures/b.jpg", {.size = 2000});
        c = tree.file("Pictures/c.jpg", {.size = 1000});
    }

    // Each call logs under a new random session. The stop token is empty, so no stop is ever
    // requested here.
    PhotoRemovalReport remove(const std::vector<std::string>& ids) {
        const PhotoLibraryMaker makeLibrary = [this](PhotoFileMover mover) {
            return std::unique_ptr<PhotoLibrary>(
                std::make_unique<FolderPhotoLibrary>(*preferences, root, std::move(mover)));
        };
        auto log =
            std::make_shared<SessionDeletionLog>(std::make_shared<ActivityStore>(history), Uuid::random());
        // One blurry group: no photo has to stay.
        PhotoRemovalBatch batch{.photos = {}, .staying = {}, .needsKeeper = false};
        // The identity is read at this moment, so a change a row makes beforehand does not look
        // like a change since the analysis.
        for (const std::string& id : ids) batch.photos.push_back(PhotoFile{id, fs::entryIdentity(id)});
        return removePhotosThroughRemover({batch}, makeLibrary, log, {}, *preferences);
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    // Evaluated when the fixture is constructed, before SetUp, so home must already have its value
    // by then.
    std::string root = home + "/Pictures";
    std::string a, b, c;
};

// Each row prepares one situation, deletes a, b and c in a single batch and compares the report,
// the Trash and the history with what the row expects.
TEST_F(PhotoRemovalTest, EachPhotoEndsAsTheRemoverDecidedWithItsOwnRecord) {
    struct Expected {
        std::string name;
        std::string outcome;
        std::int64_t size;
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        std::vector<std::string> trashed;  // file names
        std::vector<Expected> records;     // in order
        std::int64_t freed;
        bool historyFailed;
        std::size_t failures;
    };
    // The paths are still empty while this table is built. The lambdas capture by reference and
    // read them only when called, so a row's step has to run after makePictures.
    const std::vector<Case> cases = {
        {"every photo goes",
         [] {},
         {"a.jpg", "b.jpg", "c.jpg"},
         {{"a.jpg", "trashed", 3000}, {"b.jpg", "trashed", 2000}, {"c.jpg", "trashed", 1000}},
         6000,
         false,
         0},
        {"a file gone before the deletion is neither counted nor recorded",
         [&] { std::filesystem::remove(b); },
         {"a.jpg", "c.jpg"},
         {{"a.jpg", "trashed", 3000}, {"c.jpg", "trashed", 1000}},
         4000,
         false,
         0},
        {"a protected exception keeps its photo with a refused record",
         [&] { UserWhitelistStore::save({b}, *preferences); },
         {"a.jpg", "c.jpg"},
         {{"a.jpg", "trashed", 3000}, {"b.jpg", "refusedProtected", 2000}, {"c.jpg", "trashed", 1000}},
         4000,
         false,
         1},
        {"a history failing on the second record leaves the rest in place",
         [&] {
             // The trigger lets the first insert through, as the table is then empty, and aborts
             // the second. So a.jpg is moved and recorded, b.jpg is moved but its record fails,
             // and c.jpg is refused as the one failure. The freed size still counts both moved
             // files: 3000 + 2000 = 5000.
             SqliteConnection(history->path(), SQLITE_OPEN_READWRITE)
                 .execute(
                     "CREATE TRIGGER second_record BEFORE INSERT ON activity_record "
                     "WHEN (SELECT count(*) FROM activity_record) > 0 "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
         },
         {"a.jpg", "b.jpg"},
         {{"a.jpg", "trashed", 3000}},
         5000,
         true,
         1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        resetTrash();
        // Clears the exception saved by an earlier row, which would otherwise keep b.jpg in place
        // in the row after it.
        UserWhitelistStore::save({}, *preferences);
        std::filesystem::remove(history->path());
        // The trigger row needs an empty table to start from, and the record comparison expects
        // only this row's entries.
        history = std::make_shared<HistoryContainer>(dir / "history.sqlite3");
        makePictures();
        row.before();

        const PhotoRemovalReport report = remove({a, b, c});

        std::vector<std::string> trashedNames;
        for (const std::string& id : report.trashedIDs)
            trashedNames.push_back(std::filesystem::path(id).filename().string());
        // Compared unsorted, because the report must keep the request order; the Trash listing
        // below is compared with a sorted copy instead.
        EXPECT_EQ(trashedNames, row.trashed);
        std::vector<std::string> inTrash = trashNames();
        std::vector<std::string> expectedInTrash = row.trashed;
        std::sort(expectedInTrash.begin(), expectedInTrash.end());
        EXPECT_EQ(inTrash, expectedInTrash);
        EXPECT_EQ(report.freedBytes, row.freed);
        EXPECT_EQ(report.historyFailed, row.historyFailed);
        EXPECT_EQ(report.failures.size(), row.failures);

        std::vector<ActivityRecordSnapshot> entries = records();
        std::reverse(entries.begin(), entries.end());  // oldest first
        // Stops the test on a mismatch, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(entries.size(), row.records.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The record has to name the original place of the picture, not where it lies in the
            // Trash.
            EXPECT_EQ(entries[i].path, root + "/" + row.records[i].name);
            EXPECT_EQ(entries[i].outcome, row.records[i].outcome);
            EXPECT_EQ(entries[i].sizeInBytes, row.records[i].size);
            EXPECT_EQ(entries[i].mode, "trash");
        }
    }
}

// The refusal shows up as one failure for the photo, while the file stays and the history remains
// empty.
TEST_F(PhotoRemovalTest, WithoutPermissionNothingIsTouched) {
    makePictures();
    preferences->set(PhotoLibraryAccess::kPreferenceKey, "denied");
    const PhotoRemovalReport report = remove({a});
    EXPECT_TRUE(report.trashedIDs.empty());
    EXPECT_EQ(report.failures.size(), 1u);
    EXPECT_TRUE(exists(a));
    EXPECT_TRUE(records().empty());
}

}  // namespace
}  // namespace novra
