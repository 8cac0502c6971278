#pragma once
// The calendar the widgets count days in: the local one (TZ) unless a test gives another.

#include <functional>
#include <optional>

#include "platform/time/date.h"

namespace novra {

struct WidgetCalendar {
    // The start of the day holding a date; none when it cannot be told.
    std::function<std::optional<Date>(Date)> startOfDay;
    // The same time of day `days` days later (earlier when negative); none when it cannot be told.
    std::function<std::optional<Date>(Date, int)> addingDays;

    static WidgetCalendar local();
};

// `date` moved by `days` calendar days in the process's time zone, keeping its time of day where it exists.
std::optional<Date> localAddingDays(Date date, int days);

}  // namespace novra
