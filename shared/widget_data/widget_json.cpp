/*
 * The JSON layer under the widget data: bounded parsing, converters that give none for a value of
 * the wrong type or range, and a reader and writer for object fields. Reader and writer remember a
 * failure in ok_, so callers can handle all fields in a row and ask once at the end. Dates travel
 * as seconds from the start of 2001 in UTC, with a fraction.
 */
#include "shared/widget_data/widget_json.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace novra::widget_json {

namespace {

using namespace std::chrono;

// Dates are nanoseconds in 64 bits (about ±9.2e9 s around 1970); farther ones cannot be held.
constexpr double kMaxSecondsFrom2001 = 8.0e9;

Date referenceDate() { return Date(duration_cast<Date::duration>(seconds(978307200))); }

}  // namespace

std::optional<Json> parse(std::string_view text) {
    if (text.size() > kMaxDocumentBytes) return std::nullopt;
    try {
        // With exceptions off, a syntax error comes back as a discarded value. Running out of
        // memory still throws, which is what the handlers below turn into none.
        Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (json.is_discarded()) return std::nullopt;
        return json;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return std::nullopt;
}

std::string dump(const Json& json) { return json.dump(); }

// Whole seconds and the fraction are converted apart so that large dates keep their fraction.
Json dateValue(Date date) {
    auto sinceReference = date - referenceDate();
    // Rounds down, so the fraction is never negative: 0.25 s before the reference gives -1 whole
    // second and 0.75, which add up to -0.25.
    auto whole = floor<seconds>(sinceReference);
    auto fraction = duration_cast<nanoseconds>(sinceReference - whole);
    return Json(static_cast<double>(whole.count()) + static_cast<double>(fraction.count()) / 1e9);
}

std::optional<std::int64_t> count(const Json& json) {
    // The unsigned case must come first, because is_number_integer is true for unsigned values
    // too, and one above the signed maximum would then turn negative. A number stored as floating
    // point, such as 3.0, is neither and gives none.
    if (json.is_number_unsigned()) {
        auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_integer()) {
        auto value = json.get<std::int64_t>();
        if (value < 0) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<double> number(const Json& json) {
    if (!json.is_number()) return std::nullopt;
    double value = json.get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<bool> flag(const Json& json) {
    if (!json.is_boolean()) return std::nullopt;
    return json.get<bool>();
}

std::optional<Date> date(const Json& json) {
    auto seconds2001 = number(json);
    // The limit is checked before any conversion to integers. At 8.0e9 the sum with the reference
    // is about 8.98e9 s from 1970, still within what a Date holds.
    if (!seconds2001 || std::fabs(*seconds2001) > kMaxSecondsFrom2001) return std::nullopt;
    double whole = std::floor(*seconds2001);
    // The fraction is rounded to whole microseconds, so finer digits do not survive a round trip.
    // For -0.25 the floor is -1 and this gives 750000.
    auto micro = std::llround((*seconds2001 - whole) * 1e6);
    return referenceDate() +
           duration_cast<Date::duration>(seconds(static_cast<std::int64_t>(whole)) + microseconds(micro));
}

std::optional<std::string> text(const Json& json) {
    if (!json.is_string()) return std::nullopt;
    return json.get<std::string>();
}

std::optional<std::vector<double>> numbers(const Json& json) {
    if (!json.is_array()) return std::nullopt;
    std::vector<double> values;
    values.reserve(json.size());
    for (const auto& element : json) {
        auto value = number(element);
        // One unusable element refuses the whole list, so positions never shift.
        if (!value) return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

// Keeps a pointer and no copy, so the JSON value must outlive the reader.
FieldReader::FieldReader(const Json& object) : object_(&object), ok_(object.is_object()) {}

const Json* FieldReader::present(const char* key) const {
    if (!object_->is_object()) return nullptr;
    auto it = object_->find(key);
    if (it == object_->end() || it->is_null()) return nullptr;
    return &*it;
}

void FieldWriter::count(const char* key, std::int64_t value) {
    // The negative value is still stored; it is the cleared ok_ that tells the caller to discard
    // the object.
    if (value < 0) ok_ = false;
    object_[key] = value;
}

void FieldWriter::count(const char* key, const std::optional<std::int64_t>& value) {
    if (value) count(key, *value);
}

void FieldWriter::number(const char* key, double value) {
    // JSON has no text for infinity or NaN; the library would write null, which the reader takes
    // for a missing field.
    if (!std::isfinite(value)) {
        ok_ = false;
        return;
    }
    object_[key] = value;
}

void FieldWriter::number(const char* key, const std::optional<double>& value) {
    if (value) number(key, *value);
}

void FieldWriter::numbers(const char* key, const std::vector<double>& values) {
    Json array = Json::array();
    for (double value : values) {
        if (!std::isfinite(value))
            ok_ = false;
        else
            array.push_back(value);
    }
    object_[key] = std::move(array);
}

void FieldWriter::nested(const char* key, FieldWriter&& inner) {
    // Lets a failure climb through each level of nesting. The inner writer is emptied by the move
    // and should not be used afterwards.
    if (!inner.ok_) ok_ = false;
    object_[key] = std::move(inner.object_);
}

}  // namespace novra::widget_json
