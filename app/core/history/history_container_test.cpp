#include "app/core/history/history_container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/core/history/sqlite_connection.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using ::testing::HasSubstr;

std::string singleText(const std::string& databasePath, const char* sql) {
    SqliteConnection db(databasePath, SQLITE_OPEN_READONLY);
    auto statement = db.prepare(sql);
    return statement.step() ? statement.textAt(0) : std::string("<no row>");
}

mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(HistoryContainerTest, CreatesAPrivateWalFileWithVersionAndTimestampIndex) {
    test::TempDir dir;
    const std::string path = dir / "share/novra/history.sqlite3";
    HistoryContainer container(path);

    EXPECT_EQ(permissionsOf(dir / "share"), 0700u);
    EXPECT_EQ(permissionsOf(dir / "share/novra"), 0700u);
    EXPECT_EQ(permissionsOf(path), 0600u);
    EXPECT_EQ(singleText(path, "SELECT value FROM history_meta WHERE key = 'schemaVersion'"), "1.0.0");
    EXPECT_EQ(singleText(path, "PRAGMA journal_mode"), "wal");
    EXPECT_THAT(
        singleText(path,
                   "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'activity_record'"),
        HasSubstr("(timestamp)"));

    // Opening again accepts what the first open wrote.
    EXPECT_NO_THROW(HistoryContainer{path});
}

TEST(HistoryContainerTest, RefusesWhatItCannotUseAndNamesTheProblem) {
    struct Case {
        const char* name;
        std::string relativePath;
        std::function<void(const test::TempDir&)> prepare;
        const char* expectedText;
    };
    const Case cases[] = {
        {"a folder stands at the path", "history.sqlite3",
         [](const test::TempDir& d) { std::filesystem::create_directory(d / "history.sqlite3"); },
         "unable to open database file"},
        {"a file stands where a folder is needed", "data/novra/history.sqlite3",
         [](const test::TempDir& d) { std::ofstream(d / "data") << "x"; }, "Not a directory"},
        {"the file is not a database", "history.sqlite3",
         [](const test::TempDir& d) {
             std::ofstream(d / "history.sqlite3") << "just some text, long enough to be read";
         },
         "file is not a database"},
        {"the file holds another schema version", "history.sqlite3",
         [](const test::TempDir& d) {
             HistoryContainer{d / "history.sqlite3"};
             SqliteConnection db(d / "history.sqlite3", SQLITE_OPEN_READWRITE);
             db.execute("UPDATE history_meta SET value = '2.0.0' WHERE key = 'schemaVersion'");
         },
         "2.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        c.prepare(dir);
        try {
            HistoryContainer container(dir / c.relativePath);
            ADD_FAILURE() << "opened";
        } catch (const HistoryContainer::OpenError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.expectedText));
            EXPECT_THAT(error.what(), HasSubstr(dir.path()));
        }
    }
    EXPECT_THROW(HistoryContainer("relative/history.sqlite3"), HistoryContainer::OpenError);
}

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
    const Case cases[] = {
        {"/srv/data", "/home/ana", "/srv/data/novra/history.sqlite3"},
        {"/srv/data/", "/home/ana", "/srv/data/novra/history.sqlite3"},
        {"relative/data", "/home/ana", "/home/ana/.local/share/novra/history.sqlite3"},
        {"", "/home/ana", "/home/ana/.local/share/novra/history.sqlite3"},
        {nullptr, "/home/ana", "/home/ana/.local/share/novra/history.sqlite3"},
        {nullptr, "/", "/.local/share/novra/history.sqlite3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(historyContainerPath(c.xdgDataHome, c.home), c.expected)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " " << c.home;
    }
}

}  // namespace
}  // namespace novra
