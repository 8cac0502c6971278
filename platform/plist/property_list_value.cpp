/*
 * Looks up, sets and compares property list values. A dictionary is searched linearly through its
 * vector of pairs, and a pair is appended only when that search fails, which keeps each key
 * unique. stringForKey chains the kind check, the lookup and the text check.
 */
#include "platform/plist/property_list_value.h"

#include <algorithm>

namespace novra::plist {

const Value* Dictionary::find(std::string_view key) const {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [key](const auto& entry) { return entry.first == key; });
    return found == entries_.end() ? nullptr : &found->second;
}

void Dictionary::set(std::string key, Value value) {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&key](const auto& entry) { return entry.first == key; });
    if (found != entries_.end()) {
        found->second = std::move(value);
    } else {
        entries_.emplace_back(std::move(key), std::move(value));
    }
}

// Order counts: the same pairs set in another order compare unequal.
bool operator==(const Dictionary& lhs, const Dictionary& rhs) { return lhs.entries_ == rhs.entries_; }

// Kinds must match first, so integer 1 and real 1.0 differ.
bool operator==(const Value& lhs, const Value& rhs) { return lhs.storage_ == rhs.storage_; }

const std::string* stringForKey(const Value& dictionary, std::string_view key) {
    const Dictionary* entries = dictionary.asDictionary();
    if (entries == nullptr) {
        return nullptr;
    }
    const Value* value = entries->find(key);
    return value == nullptr ? nullptr : value->asString();
}

}  // namespace novra::plist
