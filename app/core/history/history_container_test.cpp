/*
 * Exercises creating, checking and upgrading the history database on real files, then the choice
 * of its path and the start-up exit. Each test that touches the disk works in its own temporary
 * folder and builds the starting state by hand or through raw SQLite. It then constructs the
 * container, whose constructor does all the schema work and closes its connection before
 * returning. Results are read back through separate connections or a store, so what is checked is
 * what reached the file.
 */
#include "app/core/history/history_container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/core/history/activity_store.h"
#include "app/core/history/sqlite_connection.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using ::testing::HasSubstr;

// Opens its own read-only connection for each query, so it sees only committed data and can't
// alter the file under test. The marker for a missing row keeps that case apart from an empty
// text.
std::string singleText(const std::string& databasePath, const char* sql) {
    SqliteConnection db(databasePath, SQLITE_OPEN_READONLY);
    auto statement = db.prepare(sql);
    return statement.step() ? statement.textAt(0) : std::string("<no row>");
}

// A failed stat is reported with the path, and the zeroed struct then yields 0 instead of garbage.
// The mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray one of
// these also breaks a comparison with 0700 or 0600.
mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(HistoryContainerTest, CreatesAPrivateWalFileWithVersionAndTimestampIndex) {
    test::TempDir dir;
    const std::string path = dir / "share/novra/history.sqlite3";
    HistoryContainer container(path);

    // Both missing parents are checked, because the constructor creates them one at a time and
    // each needs the private mode.
    EXPECT_EQ(permissionsOf(dir / "share"), 0700u);
    EXPECT_EQ(permissionsOf(dir / "share/novra"), 0700u);
    EXPECT_EQ(permissionsOf(path), 0600u);
    EXPECT_EQ(singleText(path, "SELECT value FROM history_meta WHERE key = 'schemaVersion'"), "1.0.0");
    // WAL mode is stored in the database file, which is why a fresh connection can still see it
    // after the constructor's own has closed.
    EXPECT_EQ(singleText(path, "PRAGMA journal_mode"), "wal");
    EXPECT_THAT(
        singleText(path,
                   "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'activity_record'"),
        HasSubstr("(timestamp)"));

    // Opening again accepts what the first open wrote.
    EXPECT_NO_THROW(HistoryContainer{path});
}

// Covers failures from different stages: creating folders, opening the database, reading it and
// comparing the version. All must surface as OpenError; a SqliteError that escaped would not be
// caught here and would fail the test.
TEST(HistoryContainerTest, RefusesWhatItCannotUseAndNamesTheProblem) {
    struct Case {
        const char* name;
        std::string relativePath;
        std::function<void(const test::TempDir&)> prepare;
        const char* expectedText;
    };
    // The first two cases get past an EEXIST that the constructor tolerates. A folder at the path
    // makes the exclusive create report EEXIST, so the refusal comes from SQLite. The file "data"
    // passes as an existing folder, and the mkdir of "data/novra" below it then fails.
    const Case cases[] = {
        {"a folder stands at the path", "history.sqlite3",
         [](const test::TempDir& d) { std::filesystem::create_directory(d / "history.sqlite3"); },
         "unable to open database file"},
        {"a file stands where a folder is needed", "data/novra/history.sqlite3",
         [](const test::TempDir& d) { std::ofstream(d / "data") << "x"; }, "Not a directory"},
        {"the file is not a database", "history.sqlite3",
         [](const test::TempDir& d) {
             // The file needs content: SQLite takes an empty file for a new database, which is
             // what the constructor relies on after creating one.
             std::ofstream(d / "history.sqlite3") << "just some text, long enough to be read";
         },
         "file is not a database"},
        {"the file holds another schema version", "history.sqlite3",
         [](const test::TempDir& d) {
             // The temporary container leaves a complete, valid file behind, so the changed
             // version is the only reason for the refusal.
             HistoryContainer{d / "history.sqlite3"};
             SqliteConnection db(d / "history.sqlite3", SQLITE_OPEN_READWRITE);
             db.execute("UPDATE history_meta SET value = '2.0.0' WHERE key = 'schemaVersion'");
         },
         "2.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since several use the same file name and would otherwise
        // meet each other's leftovers.
        test::TempDir dir;
        c.prepare(dir);
        try {
            HistoryContainer container(dir / c.relativePath);
            ADD_FAILURE() << "opened";
        } catch (const HistoryContainer::OpenError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.expectedText));
            // Only the folder's path is expected, as the error may name a parent rather than the
            // database: in the second case it names "data/novra".
            EXPECT_THAT(error.what(), HasSubstr(dir.path()));
        }
    }
    EXPECT_THROW(HistoryContainer("relative/history.sqlite3"), HistoryContainer::OpenError);
}

// Follows the move into an AUTOINCREMENT table. Gaps in the ids, NULLs and a quoted apostrophe
// would reveal renumbered or altered entries.
TEST(HistoryContainerTest, AFileWhoseIdsCouldBeReusedKeepsItsEntriesAndNeverReusesAnIdAgain) {
    test::TempDir dir;
    const std::string path = dir / "history.sqlite3";
    {
        // The table as files were first written: ids given again once the highest entry was deleted.
        SqliteConnection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.execute("CREATE TABLE history_meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
        db.execute("INSERT INTO history_meta (key, value) VALUES ('schemaVersion', '1.0.0')");
        db.execute(
            "CREATE TABLE activity_record (id INTEGER PRIMARY KEY, timestamp INTEGER NOT NULL,"
            " path TEXT NOT NULL, mode TEXT NOT NULL, sizeInBytes INTEGER, outcome TEXT NOT NULL,"
            " detail TEXT, sessionID TEXT NOT NULL)");
        db.execute("CREATE INDEX activity_record_timestamp ON activity_record (timestamp)");
        db.execute(
            "INSERT INTO activity_record VALUES"
            " (3, 10, '/home/u/a', 'trash', 4096, 'trashed', NULL, '6F9619FF-8B86-D011-B42D-00C04FC964FF'),"
            " (7, 20, '/home/u/it''s', 'permanent', NULL, 'pendingPermanent', 'pending',"
            " '6F9619FF-8B86-D011-B42D-00C04FC964FF'),"
            " (9, 30, '/home/u/b', 'trash', NULL, 'failed', 'busy', '6F9619FF-8B86-D011-B42D-00C04FC964FF')");
        // Leaves 7 as the highest id, so the move has only 3 and 7 to copy.
        db.execute("DELETE FROM activity_record WHERE id = 9");
    }

    HistoryContainer container(path);
    HistoryContainer again(path);  // a second open finds nothing more to do

    SqliteConnection db(path, SQLITE_OPEN_READWRITE);
    std::string rows;
    // NULLs become "-", so a NULL that turned into an empty text would show up in the comparison.
    auto select = db.prepare(
        "SELECT id, timestamp, path, mode, ifnull(sizeInBytes, '-'), outcome, ifnull(detail, '-'), sessionID"
        " FROM activity_record ORDER BY id");
    while (select.step()) {
        for (int column = 0; column < 8; ++column) rows += select.textAt(column) + (column < 7 ? "|" : "\n");
    }
    EXPECT_EQ(
        rows,
        "3|10|/home/u/a|trash|4096|trashed|-|6F9619FF-8B86-D011-B42D-00C04FC964FF\n"
        "7|20|/home/u/it's|permanent|-|pendingPermanent|pending|6F9619FF-8B86-D011-B42D-00C04FC964FF\n");
    EXPECT_EQ(singleText(path, "SELECT value FROM history_meta WHERE key = 'schemaVersion'"), "1.0.0");
    // Dropping the old table also drops its index, so finding the index here proves it was created
    // again after the move.
    EXPECT_THAT(
        singleText(path, "SELECT group_concat(name) FROM sqlite_master WHERE tbl_name = 'activity_record'"),
        HasSubstr("activity_record_timestamp"));

    // Once the highest entry is gone, the next entry still gets a new id.
    db.execute("DELETE FROM activity_record WHERE id = 7");
    // The copied ids set the sequence to 7, so this entry gets 8 though only 3 is left. Without
    // AUTOINCREMENT it would get 3 + 1 = 4.
    db.execute(
        "INSERT INTO activity_record (timestamp, path, mode, outcome, sessionID) VALUES (40, '/c', 'trash',"
        " 'trashed', '6F9619FF-8B86-D011-B42D-00C04FC964FF')");
    EXPECT_EQ(singleText(path, "SELECT max(id) FROM activity_record"), "8");
}

// This table already has AUTOINCREMENT, so opening it skips the move and only adds the missing
// column. The second open must notice the column, as adding it twice is an SQLite error.
TEST(HistoryContainerTest, AFileWrittenBeforeOriginalPathsWereKeptReadsAsBeforeAndKeepsThemFromNowOn) {
    test::TempDir dir;
    const std::string path = dir / "history.sqlite3";
    {
        SqliteConnection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.execute("CREATE TABLE history_meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
        db.execute("INSERT INTO history_meta (key, value) VALUES ('schemaVersion', '1.0.0')");
        db.execute(
            "CREATE TABLE activity_record (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp INTEGER NOT NULL,"
            " path TEXT NOT NULL, mode TEXT NOT NULL, sizeInBytes INTEGER, outcome TEXT NOT NULL,"
            " detail TEXT, sessionID TEXT NOT NULL)");
        db.execute(
            "INSERT INTO activity_record (timestamp, path, mode, sizeInBytes, outcome, detail, sessionID)"
            " VALUES (10, '/home/u/.local/share/Trash/files/a', 'permanent', 4096, 'removedPermanently', "
            "NULL,"
            " '6F9619FF-8B86-D011-B42D-00C04FC964FF')");
    }
    auto container = std::make_shared<HistoryContainer>(path);
    HistoryContainer again(path);
    ActivityStore store(container);
    std::vector<ActivityRecordSnapshot> records = store.fetchSnapshots(10);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, "/home/u/.local/share/Trash/files/a");
    EXPECT_EQ(records[0].originalPath, std::nullopt);

    // Stored times are nanoseconds, so 20 seconds is far later than the old entry's 10, and the
    // new entry is expected first in the next fetch.
    ActivityRecord kept{Date(std::chrono::seconds(20)),
                        "/home/u/.local/share/Trash/files/b",
                        "permanent",
                        1,
                        "removedPermanently",
                        std::nullopt,
                        Uuid::random(),
                        "/home/u/Notes/b.txt"};
    ASSERT_TRUE(store.insert(kept));
    records = store.fetchSnapshots(10);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].originalPath, std::optional<std::string>("/home/u/Notes/b.txt"));
    EXPECT_EQ(records[0].shownPath(), "/home/u/Notes/b.txt");
    // Without an original path, the shown path falls back to the stored one.
    EXPECT_EQ(records[1].shownPath(), "/home/u/.local/share/Trash/files/a");
}

// EXPECT_EXIT runs the call in a child process and matches its standard error, so the exit doesn't
// end the test run. The second pattern also fixes the order: the printed line comes first, then
// the callback's text, with nothing after it.
TEST(HistoryContainerDeathTest, StartUpEndsTheProcessWhenTheFileCannotBeCreated) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "taken");
    EXPECT_EXIT(openHistoryContainerOrExit(dir / "taken"), ::testing::ExitedWithCode(1),
                "^Could not create ModelContainer: unable to open database file \\(.*/taken\\)");
    // The user is told too, with the same error, before the end.
    EXPECT_EXIT(openHistoryContainerOrExit(
                    dir / "taken",
                    [](const std::string& error) { std::fprintf(stderr, "told: %s\n", error.c_str()); }),
                ::testing::ExitedWithCode(1), "\ntold: unable to open database file \\(.*/taken\\)\n$");
}

TEST(HistoryContainerPathTest, UsesAnAbsoluteDataHomeElseTheHomeFolder) {
    struct Case {
        const char* xdgDataHome;
        std::string home;
        std::string expected;
    };
    // Trailing slashes are dropped before the suffix is added; relative, empty and unset values
    // all fall back to the home folder. A home of "/" counts as empty, which gives "/.local/share"
    // and not "//.local/share".
    const Case cases[] = {
        {"/srv/data", "/home/ana", "/srv/data/novra/history.sqlite3"},
        {"/srv/data/", "/home/ana", "/srv/data/novra/history.sqlite3"},
        {"relative/data", "/home/ana", "/home/ana/.local/share/novra/history.sqlite3"},
        {"", "/home/ana", "/home/ana/.local/share/novra/history.sqlite3"},
        {nullptr, "/home/ana", "/home/ana/.local/share/novra/history.sqlite3"},
        {nullptr, "/", "/.local/share/novra/history.sqlite3"},
    };
    for (const Case& c : cases) {
        // The failure text tells an unset variable from an empty one.
        EXPECT_EQ(historyContainerPath(c.xdgDataHome, c.home), c.expected)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " " << c.home;
    }
}

}  // namespace
}  // namespace novra
