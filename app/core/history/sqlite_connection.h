#pragma once
// A thin owner of one SQLite connection and its prepared statements for the history files. Values are
// only ever bound, never spliced into SQL text, because paths may hold quotes and newlines.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace novra {

// A failed SQLite call; the text is SQLite's own message.
class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteStatement;

class SqliteConnection {
public:
    // Opens the database file at `path` with `flags` (SQLITE_OPEN_*); throws SqliteError when it cannot.
    SqliteConnection(const std::string& path, int flags);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs SQL text without parameters (schema, pragmas, transaction control); throws SqliteError.
    void execute(const char* sql);
    SqliteStatement prepare(std::string_view sql);
    // The statement of `sql`, prepared on its first use and kept with the connection for the next ones:
    // for the statements written once per entry. Handed out reset, with no value bound.
    SqliteStatement& reused(std::string_view sql);
    // Number of rows the last INSERT, UPDATE or DELETE changed.
    std::int64_t changes() const;
    std::int64_t lastInsertRowID() const;
    // False when the file at the path the connection was opened with is still the file it holds open;
    // true when it was moved away, replaced, deleted or turned into something else, or SQLite cannot tell.
    bool fileHasMoved() const;
    // True when the file the connection holds open still begins with SQLite's header ("SQLite format 3"
    // and a NUL), read from the file itself; false when it was overwritten in place, cut short or cannot
    // be read.
    bool fileHeaderIsIntact() const;

private:
    friend class SqliteStatement;
    friend class SqliteTransaction;
    // Throws the connection's latest error.
    [[noreturn]] void fail() const;

    sqlite3* db_ = nullptr;
    // Finalized before the connection closes.
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> statements_;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement& operator=(SqliteStatement&&) = delete;

    // Parameters are numbered from 1.
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, const std::optional<std::int64_t>& value);
    SqliteStatement& bind(int index, const std::optional<std::string>& text);

    // Advances to the next row: true while there is one, false when done; throws SqliteError.
    bool step();
    // Runs a statement that returns no rows to completion.
    void run();

    // Columns are numbered from 0.
    bool isNull(int column) const;
    std::int64_t int64At(int column) const;
    std::string textAt(int column) const;
    std::optional<std::int64_t> optionalInt64At(int column) const;
    std::optional<std::string> optionalTextAt(int column) const;

private:
    friend class SqliteConnection;

    SqliteConnection* connection_;
    sqlite3_stmt* statement_;
};

// An immediate (write-locking) transaction that is rolled back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteConnection& connection_;
    bool open_ = true;
};

}  // namespace novra
