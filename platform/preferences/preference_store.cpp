/*
 * Narrows the one general lookup, value(), to typed answers, and implements the store that lives
 * in a vector. Each typed getter calls the virtual value() once and works on the copy it gets
 * back, so a subclass supplies only the lookup and the changes. The in-memory store searches its
 * pairs linearly under one mutex and hands out copies, so no caller keeps a reference into the
 * vector once the lock is released.
 */
#include "platform/preferences/preference_store.h"

#include <algorithm>

namespace novra {

namespace {

// Matches the exact alternative without converting, so a missing key and a value of another kind
// both end as nullopt.
template <typename T>
std::optional<T> as(const std::optional<PreferenceValue>& stored) {
    if (!stored) return std::nullopt;
    if (const T* v = std::get_if<T>(&stored->value)) return *v;
    return std::nullopt;
}

}  // namespace

PreferenceValue PreferenceValue::stringList(const std::vector<std::string>& items) {
    PreferenceArray array;
    array.reserve(items.size());
    for (const auto& item : items) array.emplace_back(item);
    return PreferenceValue(std::move(array));
}

std::optional<bool> PreferenceStore::boolValue(const std::string& key) const { return as<bool>(value(key)); }

std::optional<std::int64_t> PreferenceStore::integerValue(const std::string& key) const {
    return as<std::int64_t>(value(key));
}

std::optional<double> PreferenceStore::doubleValue(const std::string& key) const {
    auto stored = value(key);
    // Both attempts use the same fetched copy: a stored 3 answers 3.0, while 2.5 falls through to
    // the double. Integers beyond 2^53 may be rounded.
    if (auto integer = as<std::int64_t>(stored)) return static_cast<double>(*integer);
    return as<double>(stored);
}

std::optional<std::string> PreferenceStore::stringValue(const std::string& key) const {
    return as<std::string>(value(key));
}

std::optional<std::vector<std::string>> PreferenceStore::stringList(const std::string& key) const {
    auto array = as<PreferenceArray>(value(key));
    if (!array) return std::nullopt;
    std::vector<std::string> strings;
    strings.reserve(array->size());
    for (const auto& element : *array) {
        const auto* text = std::get_if<std::string>(&element.value);
        // One element of another kind rejects the whole list: ["a", 1] answers none, not ["a"]. An
        // empty array answers an empty list.
        if (!text) return std::nullopt;
        strings.push_back(*text);
    }
    return strings;
}

std::optional<PreferenceArray> PreferenceStore::arrayValue(const std::string& key) const {
    return as<PreferenceArray>(value(key));
}

std::optional<PreferenceData> PreferenceStore::dataValue(const std::string& key) const {
    return as<PreferenceData>(value(key));
}

std::optional<Date> PreferenceStore::dateValue(const std::string& key) const { return as<Date>(value(key)); }

std::optional<PreferenceValue> MemoryPreferenceStore::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it =
        std::find_if(values_.begin(), values_.end(), [&](const auto& entry) { return entry.first == key; });
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryPreferenceStore::set(const std::string& key, PreferenceValue value) {
    std::lock_guard lock(mutex_);
    auto it =
        std::find_if(values_.begin(), values_.end(), [&](const auto& entry) { return entry.first == key; });
    // Replacing in place keeps each key unique, which value() relies on when it stops at the first
    // match.
    if (it == values_.end())
        values_.emplace_back(key, std::move(value));
    else
        it->second = std::move(value);
}

void MemoryPreferenceStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    std::erase_if(values_, [&](const auto& entry) { return entry.first == key; });
}

}  // namespace novra
