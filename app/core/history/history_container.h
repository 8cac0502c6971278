#pragma once
// The operation history's file: an SQLite database created once at start and shared by every
// ActivityStore. Holding one means the file exists with the current schema; each store opens its own
// connection to it.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace novra {

class HistoryContainer {
public:
    // Why the history file could not be created or opened; the text names the file.
    class OpenError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static constexpr const char* kSchemaVersion = "1.0.0";

    // Creates the file (mode 0600, missing folders 0700) and its schema when absent, switches it to WAL
    // and checks that it holds schema version kSchemaVersion. Entry ids are never given twice; the entries
    // of a file written when they could be are kept, ids and all, in a table that never reuses one.
    // Throws OpenError otherwise.
    explicit HistoryContainer(std::string path);

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// "$XDG_DATA_HOME/novra/history.sqlite3", where XDG_DATA_HOME counts only when set and absolute and is
// otherwise "<home>/.local/share".
std::string historyContainerPath();
std::string historyContainerPath(const char* xdgDataHome, const std::string& home);

// For start-up: the container at `path`, or, when it cannot be created, "Could not create
// ModelContainer: <error>" on standard error, `tellUser` (when given) called with the error, and the end
// of the process (exit status 1).
std::shared_ptr<HistoryContainer> openHistoryContainerOrExit(
    const std::string& path = historyContainerPath(),
    const std::function<void(const std::string& error)>& tellUser = {});

}  // namespace novra
