/*
 * Keeps the operation history in an SQLite file. Each write takes the store's mutex, opens a
 * transaction on the lazily opened connection, changes rows and commits only after the file on
 * disk has been checked. Exceptions stop at the public methods, which turn them into false, no
 * value or an empty list. A map in memory links a run and path to the row of its pending entry,
 * and it changes only after a commit, so it does not run ahead of the file.
 */
#include "app/core/history/activity_store.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "app/core/history/sqlite_connection.h"
#include "app/core/language/localized.h"
#include "platform/log/logger.h"

namespace novra {

namespace {

const Logger& activityLog() {
    static const Logger logger("com.novra.app", "activity");
    return logger;
}

// The separator cannot occur in a UUID's text, so two different pairs of session and path never
// give the same key.
std::string pendingKey(const Uuid& sessionID, std::string_view path) {
    std::string key = sessionID.toString();
    key += '\x01';
    key += path;
    return key;
}

std::int64_t nanosecondsSince1970(Date date) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
}

// The cast drops what the clock's tick cannot hold; with nanosecond ticks a stored time comes back
// exactly.
Date dateFromNanosecondsSince1970(std::int64_t nanoseconds) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds(nanoseconds)));
}

// A history file moved, replaced or deleted under an open connection still takes writes (into the moved
// file, or into one no longer at the history's path) and reports them saved, and so does one overwritten in
// place, whose entries can never be read back: such a write must fail.
void commitToTheHistoryFile(SqliteConnection& db, SqliteTransaction& transaction, const std::string& path) {
    // Both checks come right before the commit, so a file changed while the rows were being
    // written is noticed too. Throwing here skips the commit, and the caller reports the write as
    // failed.
    if (db.fileHasMoved())
        throw SqliteError("the history file was moved, replaced or deleted (" + path + ")");
    if (!db.fileHeaderIsIntact())
        throw SqliteError("the history file was overwritten and is no longer a database (" + path + ")");
    transaction.commit();
}

// Gives false so that a catch block can log and answer in one statement. The tests compare this
// text word for word.
bool reportSaveFailure(const std::exception& error) {
    activityLog().fault(std::string("Falha ao salvar registro de atividade: ") + error.what());
    return false;
}

}  // namespace

ActivityStore::ActivityStore(std::shared_ptr<const HistoryContainer> container, TextLookup localize)
    : container_(std::move(container)), localize_(std::move(localize)) {}

ActivityStore::~ActivityStore() = default;

// Call with the mutex held: the connection is opened without SQLite's own locking, so the mutex is
// what keeps two threads off it. If opening throws, the pointer stays empty and the next call
// tries again.
SqliteConnection& ActivityStore::connection() {
    // Without SQLITE_OPEN_CREATE: a history file that vanished is an error, not a new empty file.
    if (!connection_)
        connection_ = std::make_unique<SqliteConnection>(container_->path(),
                                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    return *connection_;
}

// Runs inside the caller's transaction and does not commit. The row id is left out of the column
// list, so SQLite assigns it.
void ActivityStore::insertRow(const ActivityRecord& record) {
    connection()
        .reused(
            "INSERT INTO activity_record (timestamp, path, mode, sizeInBytes, outcome, detail, sessionID,"
            " originalPath) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, nanosecondsSince1970(record.timestamp))
        .bind(2, std::string_view(record.path))
        .bind(3, std::string_view(record.mode))
        .bind(4, record.sizeInBytes)
        .bind(5, std::string_view(record.outcome))
        .bind(6, record.detail)
        .bind(7, std::string_view(record.sessionID.toString()))
        .bind(8, record.originalPath)
        .run();
}

bool ActivityStore::recordPendingPermanent(const std::string& path, RemovalMode mode,
                                           std::optional<std::int64_t> sizeInBytes, const Uuid& sessionID,
                                           std::optional<std::string> originalPath) {
    // The mutex is not recursive: the public methods take it themselves and so must not call one
    // another, while the private helpers rely on it being held already.
    std::lock_guard lock(mutex_);
    // The translated text itself is stored, so an entry keeps the language it was written in when
    // the interface language changes later.
    std::string detail =
        localize_ ? localize_(kPendingPermanentDetailKey) : localized(kPendingPermanentDetailKey);
    ActivityRecord record{std::chrono::system_clock::now(),
                          path,
                          std::string(rawValue(mode)),
                          sizeInBytes,
                          kPendingPermanentOutcome,
                          detail,
                          sessionID,
                          std::move(originalPath)};
    try {
        SqliteTransaction transaction(connection());
        insertRow(record);
        // Read straight after the insert, because the next insert on this connection would change
        // it.
        std::int64_t rowID = connection().lastInsertRowID();
        commitToTheHistoryFile(connection(), transaction, container_->path());
        // Remembered only once the commit has succeeded, so the map never points to a row that was
        // not saved.
        pendingIntents_[pendingKey(sessionID, path)] = rowID;
        return true;
    } catch (const std::exception& error) {
        return reportSaveFailure(error);
    }
}

bool ActivityStore::recordSessionStart(const Uuid& sessionID) {
    std::lock_guard lock(mutex_);
    try {
        SqliteTransaction transaction(connection());
        connection()
            .reused("INSERT OR REPLACE INTO history_meta (key, value) VALUES ('lastSessionStart', ?)")
            .bind(1, std::string_view(sessionID.toString()))
            .run();
        commitToTheHistoryFile(connection(), transaction, container_->path());
        return true;
    } catch (const std::exception& error) {
        return reportSaveFailure(error);
    }
}

bool ActivityStore::insert(const ActivityRecord& record) {
    std::lock_guard lock(mutex_);
    try {
        SqliteTransaction transaction(connection());
        insertRow(record);
        commitToTheHistoryFile(connection(), transaction, container_->path());
        return true;
    } catch (const std::exception& error) {
        return reportSaveFailure(error);
    }
}

bool ActivityStore::recordOutcome(const Candidate& candidate, const OperationOutcome& outcome,
                                  const Uuid& sessionID, std::optional<std::string> originalPath) {
    std::lock_guard lock(mutex_);
    ActivityRecord record =
        ActivityRecord::fromOutcome(std::chrono::system_clock::now(), candidate.path, candidate.removalMode,
                                    candidate.sizeInBytes, outcome, sessionID, std::move(originalPath));
    std::optional<std::string> settledKey;
    std::optional<std::int64_t> pendingRowID;
    // Only a completed permanent removal settles the pending entry. With the pending entry in row
    // 7, a failure adds row 8 and leaves 7 remembered; a later success deletes 7 and adds row 9.
    if (outcome.kind == OperationOutcome::Kind::removedPermanently) {
        settledKey = pendingKey(sessionID, candidate.path);
        if (auto found = pendingIntents_.find(*settledKey); found != pendingIntents_.end())
            pendingRowID = found->second;
    }
    try {
        SqliteTransaction transaction(connection());
        // Only this run's pending entry of this path, should its id ever name another entry.
        if (pendingRowID)
            connection()
                .reused(
                    "DELETE FROM activity_record WHERE id = ? AND sessionID = ? AND path = ? AND outcome = ?")
                .bind(1, *pendingRowID)
                .bind(2, std::string_view(sessionID.toString()))
                .bind(3, std::string_view(candidate.path))
                .bind(4, std::string_view(kPendingPermanentOutcome))
                .run();
        // If the delete matched no row, for example because another store cleared the history, the
        // final entry is still added.
        insertRow(record);
        commitToTheHistoryFile(connection(), transaction, container_->path());
        // Forgotten only after the commit; erasing earlier would leave a retry with no row to
        // settle when the save fails.
        if (pendingRowID) pendingIntents_.erase(*settledKey);
        return true;
    } catch (const std::exception& error) {
        return reportSaveFailure(error);
    }
}

std::optional<std::size_t> ActivityStore::clearHistory() {
    std::lock_guard lock(mutex_);
    try {
        SqliteTransaction transaction(connection());
        connection().prepare("DELETE FROM activity_record").run();
        // The count belongs to the latest change on the connection, so it is read before anything
        // else runs.
        auto deleted = static_cast<std::size_t>(connection().changes());
        commitToTheHistoryFile(connection(), transaction, container_->path());
        // This empties only this store's map. Another store may still remember a deleted row,
        // which is why settling also matches session, path and outcome.
        pendingIntents_.clear();
        return deleted;
    } catch (const std::exception& error) {
        activityLog().fault(std::string("Falha ao limpar o histórico: ") + error.what());
        return std::nullopt;
    }
}

std::vector<ActivityRecordSnapshot> ActivityStore::fetchSnapshots(std::size_t limit) {
    std::lock_guard lock(mutex_);
    std::vector<ActivityRecordSnapshot> snapshots;
    try {
        auto select = connection().prepare(
            "SELECT timestamp, path, mode, sizeInBytes, outcome, detail, sessionID, originalPath"
            " FROM activity_record"
            " ORDER BY timestamp DESC, id DESC LIMIT ?");
        // SQLite takes a negative LIMIT as no limit. The largest 64-bit size would turn into -1
        // without the cap; with it, the query gets 9223372036854775807.
        auto cappedLimit = static_cast<std::int64_t>(
            std::min<std::size_t>(limit, static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())));
        select.bind(1, cappedLimit);
        while (select.step()) {
            // A row whose session is not a UUID was not written here; it is left out rather than guessed.
            auto sessionID = Uuid::fromString(select.textAt(6));
            // A skipped row has already counted towards the limit, so fewer entries than asked for
            // may come back.
            if (!sessionID) continue;
            // Columns are numbered from 0 in the order of the SELECT list, while bound parameters
            // start at 1; changing that list means renumbering these reads.
            ActivityRecord record{dateFromNanosecondsSince1970(select.int64At(0)),
                                  select.textAt(1),
                                  select.textAt(2),
                                  select.optionalInt64At(3),
                                  select.textAt(4),
                                  select.optionalTextAt(5),
                                  *sessionID,
                                  select.optionalTextAt(7)};
            snapshots.push_back(ActivityRecordSnapshot::of(record));
        }
    } catch (const std::exception&) {
        // Rows read before the error are dropped, so the caller gets the whole result or nothing.
        snapshots.clear();
    }
    return snapshots;
}

}  // namespace novra
