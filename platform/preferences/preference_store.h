#pragma once
// Typed key-value preferences, the stand-in for the system's user defaults.
//
// A value keeps its kind: asking for a kind the stored value does not have answers "absent", the same
// as a missing key. Arrays may mix kinds (as user defaults allow); `stringList` answers only when every
// element is a string, `arrayValue` gives the elements as they are.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

// A JSON file, read once when made and rewritten atomically (temporary file + rename, mode 0600) on
// every change. A file that cannot be parsed is moved aside as "<name>.corrupt-<time>" and the store
// starts empty; it is never silently overwritten.
class JsonPreferenceStore : public PreferenceStore {
public:
    explicit JsonPreferenceStore(std::string filePath);
    ~JsonPreferenceStore() override;

    std::optional<PreferenceValue> value(const std::string& key) const override;
    void set(const std::string& key, PreferenceValue value) override;
    void remove(const std::string& key) override;

    const std::string& filePath() const;
    // Reads the file again (another process may have written it).
    void reload();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The folder of the preference files: $XDG_CONFIG_HOME/novra, else ~/.config/novra.
std::string preferencesDirectory();

// The process-wide standard suite ("standard.json") and app-group suite ("group.veltrano.Novra.json").
// Tests may replace either with their own store; passing nullptr restores the file-backed one.
PreferenceStore& standardPreferences();
PreferenceStore& groupPreferences();
void setStandardPreferencesForTesting(std::shared_ptr<PreferenceStore> store);
void setGroupPreferencesForTesting(std::shared_ptr<PreferenceStore> store);

}  // namespace novra
