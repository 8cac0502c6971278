#pragma once
// The free space of the root volume, one point per local calendar day (the last reading of that day), at
// most the 30 newest days, oldest first: what the space widget draws its chart from.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/date.h"

namespace novra {

struct WidgetFreeSpaceHistory {
    struct Point {
        Date day;  // the start of a calendar day
        std::int64_t freeBytes = 0;

        friend bool operator==(const Point&, const Point&) = default;
    };

    static constexpr std::size_t kMaxPoints = 30;

    std::vector<Point> points;  // ascending by day

    friend bool operator==(const WidgetFreeSpaceHistory&, const WidgetFreeSpaceHistory&) = default;

    // The JSON text; none when a byte count is negative.
    std::optional<std::string> encode() const;
    // Strict: "points" must be there and every point must have both fields. None otherwise.
    static std::optional<WidgetFreeSpaceHistory> decode(std::string_view json);

    // The start of the calendar day that holds a date; none when the calendar cannot tell.
    using StartOfDay = std::function<std::optional<Date>(Date)>;

    // `points` with a reading of `freeBytes` at `date` added: a reading of the last point's day replaces
    // its bytes, one of an earlier day changes nothing, one of a later day appends a point and drops the
    // oldest beyond 30. A date whose day cannot be told changes nothing.
    static std::vector<Point> appendPoint(std::int64_t freeBytes, Date date, const StartOfDay& startOfDay,
                                          std::vector<Point> points);
};

// The start of the date's day in the process's time zone (TZ); on a day that begins inside a
// daylight-saving gap, the first moment of the day that exists.
std::optional<Date> localStartOfDay(Date date);

}  // namespace novra
