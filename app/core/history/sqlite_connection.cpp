#include "app/core/history/sqlite_connection.h"

#include <cstring>
#include <utility>

namespace novra {

namespace {
constexpr int kBusyTimeoutMilliseconds = 5000;
}

SqliteConnection::SqliteConnection(const std::string& path, int flags) {
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(message);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Several stores share the file; a writer waits for another's transaction instead of failing at once.
    sqlite3_busy_timeout(db_, kBusyTimeoutMilliseconds);
    // In write-ahead mode a commit then survives a crash of the process without waiting for the disk at each
    // record; only a power cut may lose the last ones (the log is synced at each checkpoint).
    sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
}

SqliteConnection::~SqliteConnection() {
    statements_.clear();
    sqlite3_close_v2(db_);
}

void SqliteConnection::fail() const { throw SqliteError(sqlite3_errmsg(db_)); }

void SqliteConnection::execute(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

SqliteStatement SqliteConnection::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        fail();
    return SqliteStatement(*this, statement);
}

SqliteStatement& SqliteConnection::reused(std::string_view sql) {
    auto found = statements_.find(std::string(sql));
    if (found == statements_.end())
        found = statements_.emplace(std::string(sql), std::make_unique<SqliteStatement>(prepare(sql))).first;
    SqliteStatement& statement = *found->second;
    // A statement that failed last time reports that error again on reset; it is ready all the same.
    sqlite3_reset(statement.statement_);
    sqlite3_clear_bindings(statement.statement_);
    return statement;
}

std::int64_t SqliteConnection::changes() const { return sqlite3_changes64(db_); }

std::int64_t SqliteConnection::lastInsertRowID() const { return sqlite3_last_insert_rowid(db_); }

bool SqliteConnection::fileHasMoved() const {
    int moved = 1;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return true;
    return moved != 0;
}

bool SqliteConnection::fileHeaderIsIntact() const {
    // The header SQLite itself never rewrites: the first 16 bytes of every database file.
    static constexpr char kHeader[16] = "SQLite format 3";
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    char header[sizeof kHeader] = {};
    // Read past the page cache, from the file's own descriptor: a short read is an error here too.
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return false;
    return std::memcmp(header, kHeader, sizeof header) == 0;
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement)
    : connection_(&connection), statement_(statement) {}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : connection_(other.connection_), statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        connection_->fail();
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) connection_->fail();
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::int64_t>& value) {
    if (value) return bind(index, *value);
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) connection_->fail();
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& text) {
    if (text) return bind(index, std::string_view(*text));
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) connection_->fail();
    return *this;
}

bool SqliteStatement::step() {
    switch (sqlite3_step(statement_)) {
        case SQLITE_ROW:
            return true;
        case SQLITE_DONE:
            return false;
        default:
            connection_->fail();
    }
}

void SqliteStatement::run() {
    while (step()) {
    }
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::int64At(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SqliteStatement::textAt(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::optional<std::int64_t> SqliteStatement::optionalInt64At(int column) const {
    if (isNull(column)) return std::nullopt;
    return int64At(column);
}

std::optional<std::string> SqliteStatement::optionalTextAt(int column) const {
    if (isNull(column)) return std::nullopt;
    return textAt(column);
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : connection_(connection) {
    connection_.reused("BEGIN IMMEDIATE").run();
}

SqliteTransaction::~SqliteTransaction() {
    // A failed COMMIT may leave the transaction open; rolling back is the only way out either way.
    if (open_) sqlite3_exec(connection_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
    connection_.reused("COMMIT").run();
    open_ = false;
}

}  // namespace novra
