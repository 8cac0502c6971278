// A preference file: opening the store (a corrupt file is set aside), every typed reading of every key,
// then a change written back and read again.

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/preferences/preference_store.h"

namespace {

void readEverything(const novra::PreferenceStore& store, const std::string& key) {
    (void)store.value(key);
    (void)store.boolValue(key);
    (void)store.integerValue(key);
    (void)store.doubleValue(key);
    (void)store.stringValue(key);
    (void)store.stringList(key);
    (void)store.arrayValue(key);
    (void)store.dataValue(key);
    (void)store.dateValue(key);
}

// Dates keep only about a microsecond and non-finite numbers cannot be written; anything else must read
// back as it was written.
bool readsBackExactly(const novra::PreferenceValue& value) {
    if (std::holds_alternative<novra::Date>(value.value)) return false;
    if (const auto* number = std::get_if<double>(&value.value)) return std::isfinite(*number);
    if (const auto* array = std::get_if<novra::PreferenceArray>(&value.value)) {
        for (const novra::PreferenceValue& element : *array)
            if (!readsBackExactly(element)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    novra::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = novra::fuzz::scratchFolder() + "/preferences";
    const std::string path = folder + "/standard.json";
    novra::fuzz::resetFolder(folder);
    const std::string_view text = novra::fuzz::asText(data, size);
    novra::fuzz::writeFile(path, text);

    // The store has no listing of its keys; the harness finds them itself.
    std::vector<std::string> keys{"missing"};
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_object())
        for (const auto& [key, value] : document.items()) keys.push_back(key);

    novra::JsonPreferenceStore store(path);
    for (const std::string& key : keys) readEverything(store, key);

    // The first value found is written back under another key, and the file read again.
    for (const std::string& key : keys) {
        const std::optional<novra::PreferenceValue> value = store.value(key);
        if (!value) continue;
        store.set("written back", *value);
        store.reload();
        const std::optional<novra::PreferenceValue> again = store.value("written back");
        if (readsBackExactly(*value) && again != value) std::abort();
        break;
    }
    return 0;
}
