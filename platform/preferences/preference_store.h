#pragma once
// Typed key-value preferences, the stand-in for the system's user defaults.
//
// A value keeps its kind: asking for a kind the stored value does not have answers "absent", the same
// as a missing key. Arrays may mix kinds (as user defaults allow); `stringList` answers only when every
// element is a string, `arrayValue` gives the elements as they are.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/time/date.h"

namespace novra {

struct PreferenceValue;
using PreferenceArray = std::vector<PreferenceValue>;
using PreferenceData = std::vector<std::uint8_t>;

struct PreferenceValue {
    std::variant<bool, std::int64_t, double, std::string, PreferenceArray, PreferenceData, Date> value;

    PreferenceValue(bool v) : value(v) {}
    PreferenceValue(std::int64_t v) : value(v) {}
    PreferenceValue(int v) : value(static_cast<std::int64_t>(v)) {}
    PreferenceValue(double v) : value(v) {}
    PreferenceValue(std::string v) : value(std::move(v)) {}
    PreferenceValue(const char* v) : value(std::string(v)) {}
    PreferenceValue(PreferenceArray v) : value(std::move(v)) {}
    PreferenceValue(PreferenceData v) : value(std::move(v)) {}
    PreferenceValue(Date v) : value(v) {}
    static PreferenceValue stringList(const std::vector<std::string>& items);

    friend bool operator==(const PreferenceValue&, const PreferenceValue&) = default;
};

// Thread-safe: every call may come from any thread.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual std::optional<PreferenceValue> value(const std::string& key) const = 0;
    virtual void set(const std::string& key, PreferenceValue value) = 0;
    virtual void remove(const std::string& key) = 0;
    // From now on changes stay in memory and no file is written again, for the rest of the process (the
    // file is about to be moved away for good). A store kept in memory anyway has nothing to stop.
    virtual void keepInMemoryOnly() {}
    // Undoes keepInMemoryOnly() when the file stayed after all: what changed meanwhile is written at
    // once, and every later change again.
    virtual void writeToFileAgain() {}

    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::int64_t> integerValue(const std::string& key) const;
    // A stored integer is also answered as a double; a stored double is never answered as an integer.
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
    std::optional<std::vector<std::string>> stringList(const std::string& key) const;
    std::optional<PreferenceArray> arrayValue(const std::string& key) const;
    std::optional<PreferenceData> dataValue(const std::string& key) const;
    std::optional<Date> dateValue(const std::string& key) const;
};

// Kept in memory only; for tests and as the fallback when no file can be used.
class MemoryPreferenceStore : public PreferenceStore {
public:
    std::optional<PreferenceValue> value(const std::string& key) const override;
    void set(const std::string& key, PreferenceValue value) override;
    void remove(const std::string& key) override;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, PreferenceValue>> values_;
};

// Raised when a preference file exists but cannot be used (unreadable, not a regular file, too large to
// hold in memory, or corrupt and impossible to set aside).
class PreferenceStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON object file, read once when made and rewritten atomically (temporary file in the same folder,
// fsync, rename; mode 0600; the folder is made with mode 0700 when missing) on every change.
//
// Kinds on disk: true/false, integers (int64), numbers with a fraction or exponent (doubles, always
// written with one, e.g. 1.0), strings, arrays, {"$data": "<base64>"}, {"$date": <seconds since 1970>}.
// Text that is not valid UTF-8 cannot be a JSON string and is kept losslessly as {"$string": "<base64>"}.
// Anything else (null, other objects, integers beyond int64, dates beyond ±9e9 s, arrays nested deeper
// than 64 or holding such a value) reads as absent; it is kept in the file unless overwritten.
// Non-finite doubles cannot be written and read as absent. Dates keep about a microsecond.
//
// A missing file is an empty store. A file that cannot be parsed, whose top level is not an object, or
// that holds more than kMaxFileBytes is moved aside as "<name>.corrupt-<unix time>" ("-2", "-3"…
// appended when that name is taken) and the store starts empty; it is never silently overwritten. When a
// write fails the change stays in memory and the failure is logged. Memory is never set aside by the
// size a file claims, and running out of it while reading counts as a file that cannot be read.
class JsonPreferenceStore : public PreferenceStore {
public:
    // Far above any real preference file (a few kilobytes, the widget documents included).
    static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

    // Throws PreferenceStoreError when the file exists but cannot be read or set aside.
    explicit JsonPreferenceStore(std::string filePath);
    ~JsonPreferenceStore() override;

    std::optional<PreferenceValue> value(const std::string& key) const override;
    void set(const std::string& key, PreferenceValue value) override;
    void remove(const std::string& key) override;
    // No write, and no reload, after this call (until writeToFileAgain()).
    void keepInMemoryOnly() override;
    void writeToFileAgain() override;

    const std::string& filePath() const;
    // Where the file was set aside when the store was made, or none when it was used (or missing).
    const std::optional<std::string>& setAsideAs() const;
    // Reads the file again (another process may have written it). When it cannot be read, the values
    // in memory stay and nothing is written until a later reload succeeds, so the file is never
    // replaced by a store that could not see it. Never throws.
    void reload();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The values of a preference file as they are at this moment, for a reader in another process: the file
// is read once, with the same kinds and limits as JsonPreferenceStore, and is never written, moved or set
// aside. None when the file exists but cannot be read, is too large or is no JSON object; a missing file
// reads as an empty store. Never throws.
std::shared_ptr<PreferenceStore> readPreferenceFile(const std::string& filePath);

// The folder of the preference files: $XDG_CONFIG_HOME/novra when that variable is an absolute path,
// else <home>/.config/novra ($HOME when absolute, else the password database's entry). Empty when no
// home folder is known.
std::string preferencesDirectory();

// The process-wide standard suite ("standard.json") and app-group suite ("group.veltrano.Novra.json")
// in preferencesDirectory(), opened on first use. When its file cannot be used the standard suite lives
// in memory, and the group suite is the standard suite. The references stay valid for the whole process.
// Tests may replace either with their own store; passing nullptr reopens the file-backed one on next use.
PreferenceStore& standardPreferences();
PreferenceStore& groupPreferences();
void setStandardPreferencesForTesting(std::shared_ptr<PreferenceStore> store);
void setGroupPreferencesForTesting(std::shared_ptr<PreferenceStore> store);

// A preference file a suite could not use when it was opened: set aside (`setAsideAs` names where it
// went, and the suite started empty), or left where it is while the suite lives in memory.
struct UnusablePreferenceFile {
    std::string path;
    std::optional<std::string> setAsideAs;

    friend bool operator==(const UnusablePreferenceFile&, const UnusablePreferenceFile&) = default;
};

// The files of the standard and group suites opened so far that could not be used, standard first, so
// the application can tell the user. A suite replaced for testing has none.
std::vector<UnusablePreferenceFile> unusablePreferenceFiles();

}  // namespace novra
