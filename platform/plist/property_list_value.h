#pragma once
// One value of a property list, whatever format it was read from: text, number, Boolean, date, data,
// array or dictionary. Plain data, freely copied; readers of outside files look values up and treat a
// value of the wrong kind as absent.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/time/date.h"

namespace novra::plist {

class Value;

using Array = std::vector<Value>;

struct Data {
    std::vector<std::uint8_t> bytes;

    friend bool operator==(const Data&, const Data&) = default;
};

// Keys in the order they were first read; setting a key again replaces its value in place.
class Dictionary {
public:
    // The value under `key`, or nullptr.
    const Value* find(std::string_view key) const;
    void set(std::string key, Value value);

    std::size_t size() const;
    bool empty() const;
    const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }

    friend bool operator==(const Dictionary&, const Dictionary&);

private:
    std::vector<std::pair<std::string, Value>> entries_;
};

class Value {
public:
    using Storage = std::variant<std::string, std::int64_t, double, bool, Date, Data, Array, Dictionary>;

    Value() : storage_(std::string()) {}
    // Implicit, so that arrays and dictionaries can be written out as literals.
    Value(std::string text) : storage_(std::move(text)) {}
    Value(const char* text) : storage_(std::string(text)) {}
    Value(std::int64_t number) : storage_(number) {}
    Value(double number) : storage_(number) {}
    Value(bool flag) : storage_(flag) {}
    Value(Date date) : storage_(date) {}
    Value(Data data) : storage_(std::move(data)) {}
    Value(Array array) : storage_(std::move(array)) {}
    Value(Dictionary dictionary) : storage_(std::move(dictionary)) {}

    const Storage& storage() const { return storage_; }

    // The value when it is of that kind, else nullptr.
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage_); }
    const double* asReal() const { return std::get_if<double>(&storage_); }
    const bool* asBool() const { return std::get_if<bool>(&storage_); }
    const Date* asDate() const { return std::get_if<Date>(&storage_); }
    const Data* asData() const { return std::get_if<Data>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }

    friend bool operator==(const Value&, const Value&);

private:
    Storage storage_;
};

// Defined once Value is complete: clang instantiates the vector's members here, and rejects them before.
inline std::size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }

// The text under `key` of a dictionary value, or nullptr when the value is no dictionary, the key is
// missing or its value is not text.
const std::string* stringForKey(const Value& dictionary, std::string_view key);

}  // namespace novra::plist
