#include "app/core/history/sqlite_connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace novra {
namespace {

std::vector<std::string> rows(SqliteConnection& db) {
    std::vector<std::string> found;
    auto select = db.prepare("SELECT id, note FROM entry ORDER BY id");
    while (select.step())
        found.push_back(std::to_string(select.int64At(0)) + ":" + select.optionalTextAt(1).value_or("NULL"));
    return found;
}

// A statement kept for the next entry must start each use afresh: no value of the last one bound, and no
// failure of the last one carried over; and the transactions around it go on working.
TEST(SqliteConnectionTest, AReusedStatementStartsEachUseAfresh) {
    test::TempDir dir;
    SqliteConnection db(dir / "store.sqlite3", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.execute("CREATE TABLE entry (id INTEGER PRIMARY KEY, note TEXT)");
    constexpr const char* kInsert = "INSERT INTO entry (id, note) VALUES (?, ?)";

    {
        SqliteTransaction transaction(db);
        db.reused(kInsert).bind(1, std::int64_t{1}).bind(2, std::string_view("first")).run();
        transaction.commit();
    }
    {
        // The note is not bound this time: it must not be the last one's.
        SqliteTransaction transaction(db);
        db.reused(kInsert).bind(1, std::int64_t{2}).run();
        transaction.commit();
    }
    {
        // A failed step (the id is taken), then the transaction rolled back.
        SqliteTransaction transaction(db);
        db.reused(kInsert).bind(1, std::int64_t{3}).bind(2, std::string_view("rolled back")).run();
        EXPECT_THROW(db.reused(kInsert).bind(1, std::int64_t{1}).run(), SqliteError);
    }
    {
        SqliteTransaction transaction(db);
        db.reused(kInsert).bind(1, std::int64_t{4}).bind(2, std::string_view("after the failure")).run();
        transaction.commit();
    }

    EXPECT_EQ(&db.reused(kInsert), &db.reused(kInsert));
    EXPECT_EQ(rows(db), (std::vector<std::string>{"1:first", "2:NULL", "4:after the failure"}));
}

}  // namespace
}  // namespace novra
