#pragma once
// The JSON coding shared by the widget documents: dates as seconds since 2001-01-01, finite numbers only,
// absent optionals left out. Reading treats the documents as outside input: a value of the wrong kind, an
// integer beyond 64 bits, a negative byte count or a date out of range never decodes.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/date.h"

namespace novra::widget_json {

using Json = nlohmann::ordered_json;

// Far above any real widget document (a few kilobytes); a larger one reads as unreadable.
inline constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

// Parses a whole document; none when it is not JSON, is larger than kMaxDocumentBytes or cannot be held
// in memory.
std::optional<Json> parse(std::string_view text);
std::string dump(const Json& json);

// Dates keep a microsecond: a date read back equals the written one when it holds whole microseconds.
Json dateValue(Date date);

// One value, none when it is not of the kind.
std::optional<std::int64_t> count(const Json& json);  // an integer from 0 to the int64 maximum
std::optional<double> number(const Json& json);       // any finite number
std::optional<bool> flag(const Json& json);
std::optional<Date> date(const Json& json);
std::optional<std::string> text(const Json& json);
std::optional<std::vector<double>> numbers(const Json& json);  // a list of finite numbers

// Reads the fields of one object for strict decoding. A required field fails when it is missing, null or
// invalid; an optional one is absent when missing or null and fails when present and invalid. Any failure
// clears ok(); the values returned then are placeholders.
class FieldReader {
public:
    explicit FieldReader(const Json& object);

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    // The field's value when present and not null.
    const Json* present(const char* key) const;

    template <typename T>
    T required(const char* key, std::optional<T> (*parse)(const Json&)) {
        if (auto value = optional(key, parse)) return *value;
        ok_ = false;
        return T{};
    }

    template <typename T>
    std::optional<T> optional(const char* key, std::optional<T> (*parse)(const Json&)) {
        const Json* field = present(key);
        if (!field) return std::nullopt;
        auto value = parse(*field);
        if (!value) ok_ = false;
        return value;
    }

private:
    const Json* object_;
    bool ok_;
};

// Builds one object, keys in the order written. Non-finite numbers and negative counts cannot be
// written: they clear ok() and the document is not encoded.
class FieldWriter {
public:
    bool ok() const { return ok_; }
    Json& object() { return object_; }

    void count(const char* key, std::int64_t value);
    void count(const char* key, const std::optional<std::int64_t>& value);
    void number(const char* key, double value);
    void number(const char* key, const std::optional<double>& value);
    void numbers(const char* key, const std::vector<double>& values);
    void flag(const char* key, bool value) { object_[key] = value; }
    void date(const char* key, Date value) { object_[key] = dateValue(value); }
    void value(const char* key, Json value) { object_[key] = std::move(value); }
    // Merges a nested writer's state into this one.
    void nested(const char* key, FieldWriter&& inner);
    void fail() { ok_ = false; }

private:
    Json object_ = Json::object();
    bool ok_ = true;
};

}  // namespace novra::widget_json
