/*
 * Moves a date by calendar days in the process's time zone through localtime_r and mktime, and
 * pairs that with localStartOfDay as the default calendar.
 */
#include "widgets/model/widget_calendar.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "shared/widget_data/widget_free_space_history.h"

namespace novra {

WidgetCalendar WidgetCalendar::local() { return {localStartOfDay, localAddingDays}; }

std::optional<Date> localAddingDays(Date date, int days) {
    using namespace std::chrono;
    const auto whole = floor<seconds>(date);
    // std::tm holds whole seconds only, so the rest is put aside and added back at the end.
    const auto fraction = date - whole;
    const std::time_t time = system_clock::to_time_t(time_point_cast<system_clock::duration>(whole));
    std::tm parts{};
    if (!localtime_r(&time, &parts)) return std::nullopt;
    parts.tm_mday += days;
    // mktime turns 32 March into 1 April and, with -1 here, works out daylight saving for the new
    // day. The clock time therefore stays the same even when a day has 23 or 25 hours.
    parts.tm_isdst = -1;
    const std::time_t moved = std::mktime(&parts);
    if (moved == static_cast<std::time_t>(-1)) return std::nullopt;
    return system_clock::from_time_t(moved) + fraction;
}

}  // namespace novra
