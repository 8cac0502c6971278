#pragma once
// What the widgets compute from the documents: the free-space trend window and weekly change, the
// categories worth listing, the wording of a past date and the vertical range of the trend chart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/date.h"
#include "shared/widget_data/widget_facts.h"
#include "shared/widget_data/widget_free_space_history.h"
#include "widgets/model/widget_calendar.h"

namespace novra {

using FreeSpacePoints = std::vector<WidgetFreeSpaceHistory::Point>;

// The points on or after the start of today minus `days` days, in stored order; every point when the
// calendar cannot tell that day.
FreeSpacePoints pointsForLastDays(const FreeSpacePoints& points, int days, Date now,
                                  const WidgetCalendar& calendar);

// The newest point's bytes minus those of the first point inside the same window, when that first point
// lies on an earlier day; none otherwise (so a change needs two days inside the window). Saturates
// instead of overflowing.
std::optional<std::int64_t> changeOverDays(const FreeSpacePoints& points, int days, Date now,
                                           const WidgetCalendar& calendar);

// Facts older than this many seconds at `now` are not listed.
inline constexpr double kFreshFactSeconds = 604'800;

// The categories with something to recover measured within the last 7 days (a future date counts as
// fresh), largest first (ties keep their stored order), at most `limit`.
std::vector<WidgetFacts::CategoryFact> rankedCategories(const WidgetFacts& facts, std::size_t limit,
                                                        Date now);

// `date` relative to `now` in full words in the ICU locale `locale` ("3 hours ago", "yesterday"); a
// date later than one minute before `now` reads as one minute ago.
std::string relativeAgeText(Date date, Date now, const std::string& locale);

// The sum of byte counts, held at the 64-bit maximum instead of overflowing.
std::int64_t saturatingByteSum(std::int64_t a, std::int64_t b);

// The vertical range of the free-space trend: the points' range padded by a quarter of its span and at
// least 1 GB each way, never below 0; 0…1 without points.
struct TrendDomain {
    double lower = 0;
    double upper = 1;
    friend bool operator==(const TrendDomain&, const TrendDomain&) = default;
};
TrendDomain freeTrendDomain(const FreeSpacePoints& points);

}  // namespace novra
