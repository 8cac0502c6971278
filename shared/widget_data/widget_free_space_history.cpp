/*
 * Stores the daily free space points as JSON and adds new readings to them. Encoding and decoding
 * are all or nothing: one bad point refuses the whole history. appendPoint works on a list passed
 * by value and returns the result, taking the day calculation as a function; localStartOfDay has
 * the matching signature and uses the process's time zone.
 */
#include "shared/widget_data/widget_free_space_history.h"

#include <ctime>

#include "shared/widget_data/widget_json.h"

namespace novra {

using namespace widget_json;

std::optional<std::string> WidgetFreeSpaceHistory::encode() const {
    FieldWriter writer;
    Json list = Json::array();
    for (const auto& point : points) {
        FieldWriter element;
        element.date("day", point.day);
        element.count("freeBytes", point.freeBytes);
        // The element's failure is handed over here because the array does not carry it to the
        // outer writer.
        if (!element.ok()) writer.fail();
        list.push_back(std::move(element.object()));
    }
    writer.value("points", std::move(list));
    if (!writer.ok()) return std::nullopt;
    return dump(writer.object());
}

std::optional<WidgetFreeSpaceHistory> WidgetFreeSpaceHistory::decode(std::string_view json) {
    auto document = parse(json);
    if (!document) return std::nullopt;
    FieldReader reader(*document);
    const Json* list = reader.present("points");
    // A text that is not an object, a missing "points" and a null one all end here, while an empty
    // list passes and gives an empty history.
    if (!reader.ok() || !list || !list->is_array()) return std::nullopt;
    WidgetFreeSpaceHistory history;
    history.points.reserve(list->size());
    for (const auto& element : *list) {
        FieldReader pointReader(element);
        Point point;
        point.day = pointReader.required("day", date);
        point.freeBytes = pointReader.required("freeBytes", count);
        if (!pointReader.ok()) return std::nullopt;
        history.points.push_back(point);
    }
    return history;
}

std::vector<WidgetFreeSpaceHistory::Point> WidgetFreeSpaceHistory::appendPoint(std::int64_t freeBytes,
                                                                               Date date,
                                                                               const StartOfDay& startOfDay,
                                                                               std::vector<Point> points) {
    auto day = startOfDay(date);
    if (!day) return points;
    if (!points.empty()) {
        // Just the last point is compared, which relies on the list being in ascending order. An
        // earlier day can turn up when the clock is set back.
        if (*day < points.back().day) return points;
        if (*day == points.back().day) {
            points.back().freeBytes = freeBytes;
            return points;
        }
    }
    points.push_back({*day, freeBytes});
    // Trims from the front, where the oldest points are. A list of 35 that gains one has 36, so
    // the first 6 go.
    if (points.size() > kMaxPoints) points.erase(points.begin(), points.end() - kMaxPoints);
    return points;
}

std::optional<Date> localStartOfDay(Date date) {
    // Flooring keeps a moment before 1970 in its own second: half a second before the epoch
    // becomes -1, where cutting off the fraction would give 0 and possibly the next day.
    std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return std::nullopt;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets the library choose the offset in force at midnight; one inside a gap moves to the gap's end.
    local.tm_isdst = -1;
    std::time_t start = std::mktime(&local);
    if (start == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(start);
}

}  // namespace novra
