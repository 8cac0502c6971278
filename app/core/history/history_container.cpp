#include "app/core/history/history_container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "app/core/history/sqlite_connection.h"
#include "app/core/home/real_home.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

std::string describe(const std::string& problem, const std::string& path) {
    return problem + " (" + path + ")";
}

// The history names the user's files, so folders and the file made for it are private to the user.
void createParentFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw HistoryContainer::OpenError(describe(std::strerror(errno), folder));
    }
}

void createPrivateFileIfMissing(const std::string& path) {
    const UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid() && errno != EEXIST) {
        throw HistoryContainer::OpenError(describe(std::strerror(errno), path));
    }
}

std::optional<std::string> storedSchemaVersion(SqliteConnection& db) {
    auto select = db.prepare("SELECT value FROM history_meta WHERE key = 'schemaVersion'");
    if (!select.step()) return std::nullopt;
    return select.textAt(0);
}

// Timestamps are nanoseconds since 1970; sessionID is the canonical UUID text. AUTOINCREMENT: an id is
// never given twice, not even after the history was cleared, so a run that settles its pending entry by
// id can never reach an entry another run wrote since.
std::string activityRecordTable(std::string_view name) {
    return "CREATE TABLE IF NOT EXISTS " + std::string(name) +
           " ("
           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
           " timestamp INTEGER NOT NULL,"
           " path TEXT NOT NULL,"
           " mode TEXT NOT NULL,"
           " sizeInBytes INTEGER,"
           " outcome TEXT NOT NULL,"
           " detail TEXT,"
           " sessionID TEXT NOT NULL,"
           " originalPath TEXT)";
}

bool hasOriginalPaths(SqliteConnection& db) {
    auto columns = db.prepare("SELECT name FROM pragma_table_info('activity_record')");
    while (columns.step())
        if (columns.textAt(0) == "originalPath") return true;
    return false;
}

bool idsAreNeverReused(SqliteConnection& db) {
    auto select =
        db.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'activity_record'");
    return select.step() && select.textAt(0).find("AUTOINCREMENT") != std::string::npos;
}

// A file written before ids were kept unique: its entries move, ids and all, into a table that never
// gives an id twice. The schema version stays, as the entries read exactly as before.
void keepIdsFromNowOn(SqliteConnection& db) {
    db.execute("DROP TABLE IF EXISTS activity_record_unique");
    db.execute(activityRecordTable("activity_record_unique").c_str());
    db.execute(
        "INSERT INTO activity_record_unique (id, timestamp, path, mode, sizeInBytes, outcome, detail, "
        "sessionID)"
        " SELECT id, timestamp, path, mode, sizeInBytes, outcome, detail, sessionID FROM activity_record");
    db.execute("DROP TABLE activity_record");
    db.execute("ALTER TABLE activity_record_unique RENAME TO activity_record");
}

void createOrCheckSchema(SqliteConnection& db) {
    // Readers then never wait for the writer, and one screen's fetch never blocks another's insert.
    db.prepare("PRAGMA journal_mode = WAL").run();

    SqliteTransaction transaction(db);
    db.execute(
        "CREATE TABLE IF NOT EXISTS history_meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    if (auto version = storedSchemaVersion(db)) {
        if (*version != HistoryContainer::kSchemaVersion)
            throw SqliteError("unsupported history schema version \"" + *version + "\"");
    } else {
        db.prepare("INSERT INTO history_meta (key, value) VALUES ('schemaVersion', ?)")
            .bind(1, std::string_view(HistoryContainer::kSchemaVersion))
            .run();
    }
    db.execute(activityRecordTable("activity_record").c_str());
    if (!idsAreNeverReused(db)) keepIdsFromNowOn(db);
    // A file written before original paths were kept gets the column; its entries have none.
    if (!hasOriginalPaths(db)) db.execute("ALTER TABLE activity_record ADD COLUMN originalPath TEXT");
    db.execute("CREATE INDEX IF NOT EXISTS activity_record_timestamp ON activity_record (timestamp)");
    transaction.commit();
}

}  // namespace

HistoryContainer::HistoryContainer(std::string path) : path_(std::move(path)) {
    if (path_.empty() || path_.front() != '/') throw OpenError(describe("not an absolute path", path_));
    createParentFolders(path_);
    createPrivateFileIfMissing(path_);
    try {
        SqliteConnection db(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        createOrCheckSchema(db);
    } catch (const SqliteError& error) {
        throw OpenError(describe(error.what(), path_));
    }
}

std::string historyContainerPath(const char* xdgDataHome, const std::string& home) {
    std::string dataHome = xdgDataHome && xdgDataHome[0] == '/'
                               ? std::string(xdgDataHome)
                               : (home == "/" ? std::string() : home) + "/.local/share";
    while (dataHome.size() > 1 && dataHome.back() == '/') dataHome.pop_back();
    return (dataHome == "/" ? std::string() : dataHome) + "/novra/history.sqlite3";
}

std::string historyContainerPath() {
    return historyContainerPath(std::getenv("XDG_DATA_HOME"), processHomeDirectory());
}

std::shared_ptr<HistoryContainer> openHistoryContainerOrExit(
    const std::string& path, const std::function<void(const std::string& error)>& tellUser) {
    try {
        return std::make_shared<HistoryContainer>(path);
    } catch (const std::exception& error) {
        std::fputs("Could not create ModelContainer: ", stderr);
        std::fputs(error.what(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        if (tellUser) tellUser(error.what());
        std::exit(EXIT_FAILURE);
    }
}

}  // namespace novra
