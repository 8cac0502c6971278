/*
 * Fills a home Trash in a temporary folder, confirms its items, empties it through a `RemovalRun`
 * and then checks both the disk and the history. The items differ only in their .trashinfo:
 * readable, damaged or absent. All three must be deleted, and only the first may gain an original
 * path.
 */
#include "app/core/removal/trash_removal_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/removal/removal_test_fixture.h"
#include "platform/trash/trash_folder.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// The identity stays empty here because `emptyConfirmedTrash` fills it from the
// `ConfirmedTrashItem` before the run sees the candidate.
Candidate trashCandidate(const std::string& path) {
    return Candidate{.id = Uuid::random(),
                     .path = path,
                     .sizeInBytes = 4,
                     .category = CleanCategoryID::trashEmpty(),
                     .reason = "Item in the Trash",
                     .risk = RiskLevel::high,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::permanent,
                     .protectionReason = std::nullopt,
                     .identity = std::nullopt};
}

// Deleting confirmed Trash items for good records each under its place in the Trash, with the path its
// .trashinfo named before the deletion took both.
TEST(TrashRemovalRunTest, EachItemDeletedForGoodKeepsTheOriginalPathItsTrashInfoNamed) {
    struct Case {
        const char* name;          // in the Trash's files/
        const char* info;          // its .trashinfo; none: no file
        const char* originalPath;  // what the history keeps; none: nothing
    };
    // In the first case %20 is decoded to a space, and the name in the Trash differs from the
    // original one, so the path can't have come from the file name. In the second the escape %2
    // lacks a digit, so no path is kept.
    const Case cases[] = {
        {"com.example 5.editor", "[Trash Info]\nPath=/home/ana/.config/com.example%20editor\n",
         "/home/ana/.config/com.example editor"},
        {"damaged", "[Trash Info]\nPath=/home/ana/a%2\n", nullptr},
        {"no info", nullptr, nullptr},
    };
    test::TempDir dir;
    const TrashFolder trash = homeTrashFolder(dir.path(), nullptr);
    std::filesystem::create_directories(trash.filesPath());
    std::filesystem::create_directories(trash.infoPath());
    auto store = std::make_shared<ActivityStore>(std::make_shared<HistoryContainer>(dir / "history.sqlite3"));

    std::vector<ConfirmedTrashItem> confirmed;
    for (const Case& c : cases) {
        const std::string path = trash.filesPath() + "/" + c.name;
        std::ofstream(path) << "data";
        if (c.info) std::ofstream(trash.infoFilePath(c.name)) << c.info;
        // The identity is read after the write, since it includes the content stamp; the temporary
        // stream has closed the file by then.
        confirmed.push_back({trashCandidate(path), *readItemIdentity(path)});
    }
    RemovalRun run(test::coordinatorConfigurationIn(
                       dir.path(), trash, std::make_shared<SessionDeletionLog>(store, Uuid::random())),
                   {});
    const std::vector<OperationResult> results = emptyConfirmedTrash(run, confirmed);
    ASSERT_EQ(results.size(), std::size(cases));

    // The limit of 10 lies above the three entries expected, so a surplus entry would show in the
    // final count.
    const std::vector<ActivityRecordSnapshot> records = store->fetchSnapshots(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = trash.filesPath() + "/" + c.name;
        EXPECT_FALSE(std::filesystem::exists(path));
        const auto record =
            std::find_if(records.begin(), records.end(), [&](const ActivityRecordSnapshot& r) {
                // The outcome is compared as well as the path, so an entry for the same item with
                // another outcome doesn't satisfy the search.
                return r.path == path && r.outcome == "removedPermanently";
            });
        ASSERT_NE(record, records.end());
        EXPECT_EQ(record->originalPath,
                  c.originalPath ? std::optional<std::string>(c.originalPath) : std::nullopt);
        // Without an original path, the place in the Trash is what is shown.
        EXPECT_EQ(record->shownPath(), c.originalPath ? std::string(c.originalPath) : path);
    }
    EXPECT_EQ(records.size(), std::size(cases)) << "one entry per item: the pending ones were settled";
}

}  // namespace
}  // namespace novra
