/*
 * Derives what the widgets show from the stored data: points and change within a window of days,
 * the largest fresh categories, ages in words, byte sums and the value range of a chart. Both
 * window functions get their start from windowStart but differ when it cannot be told:
 * pointsForLastDays returns all points, changeOverDays no value. Byte differences and sums stop at
 * the limits of the 64-bit range instead of overflowing.
 */
#include "widgets/model/widget_data_helpers.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace novra {

namespace {

// Counts back from the start of today, so the window also includes today: 7 days on 10 April start
// at 3 April and span eight calendar days.
std::optional<Date> windowStart(int days, Date now, const WidgetCalendar& calendar) {
    if (!calendar.startOfDay || !calendar.addingDays) return std::nullopt;
    const auto today = calendar.startOfDay(now);
    if (!today) return std::nullopt;
    return calendar.addingDays(*today, -days);
}

double secondsBetween(Date earlier, Date later) {
    return secondsSince1970(later) - secondsSince1970(earlier);
}

}  // namespace

FreeSpacePoints pointsForLastDays(const FreeSpacePoints& points, int days, Date now,
                                  const WidgetCalendar& calendar) {
    const auto start = windowStart(days, now, calendar);
    if (!start) return points;
    FreeSpacePoints kept;
    for (const auto& point : points) {
        if (point.day >= *start) kept.push_back(point);
    }
    return kept;
}

std::optional<std::int64_t> changeOverDays(const FreeSpacePoints& points, int days, Date now,
                                           const WidgetCalendar& calendar) {
    if (points.empty()) return std::nullopt;
    const auto start = windowStart(days, now, calendar);
    if (!start) return std::nullopt;
    // Relies on points sorted by day: the first match is then the oldest in the window, and back()
    // the newest.
    const auto first = std::find_if(points.begin(), points.end(),
                                    [&](const WidgetFreeSpaceHistory::Point& p) { return p.day >= *start; });
    if (first == points.end()) return std::nullopt;
    const auto& last = points.back();
    // A lone point has nothing to be compared with, so the answer is no value, not a change of 0.
    if (!(first->day < last.day)) return std::nullopt;
    std::int64_t change = 0;
    // Newest minus oldest, so shrinking free space is negative: from 131 GB to 123 GB gives -8 GB.
    if (__builtin_sub_overflow(last.freeBytes, first->freeBytes, &change)) {
        return last.freeBytes < first->freeBytes ? std::numeric_limits<std::int64_t>::min()
                                                 : std::numeric_limits<std::int64_t>::max();
    }
    return change;
}

std::vector<WidgetFacts::CategoryFact> rankedCategories(const WidgetFacts& facts, std::size_t limit,
                                                        Date now) {
    std::vector<WidgetFacts::CategoryFact> kept;
    for (const auto& fact : facts.categories) {
        // A fact exactly kFreshFactSeconds old still counts; one with nothing to recover is
        // dropped however new it is.
        if (fact.recoverableBytes > 0 && secondsBetween(fact.measuredAt, now) <= kFreshFactSeconds)
            kept.push_back(fact);
    }
    // Stable, so equal sizes keep their stored order. The cut to `limit` has to follow the sort,
    // or large facts late in the list would be lost.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.recoverableBytes > b.recoverableBytes; });
    if (kept.size() > limit) kept.resize(limit);
    return kept;
}

std::string relativeAgeText(Date date, Date now, const std::string& locale) {
    double ago = secondsBetween(date, now);
    // Written as a negation so that a NaN age becomes one minute as well.
    if (!(ago >= 60)) ago = 60;  // also a date in the future
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // The largest unit that counts at least one.
    static constexpr Step steps[] = {
        {365.0 * 86'400, UDAT_REL_UNIT_YEAR}, {30.0 * 86'400, UDAT_REL_UNIT_MONTH},
        {7.0 * 86'400, UDAT_REL_UNIT_WEEK},   {86'400, UDAT_REL_UNIT_DAY},
        {3'600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE}};
    Step chosen = steps[5];
    // Relies on the steps running from largest to smallest. An age of 176,400 seconds is below a
    // week but above a day, and 2.04 days are floored to 2.
    for (const Step& step : steps) {
        if (ago >= step.seconds) {
            chosen = step;
            break;
        }
    }
    const double count = std::min(std::floor(ago / chosen.seconds), 1e9);

    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(locale.c_str()), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    // A negative offset means the past. This overload prefers a word where the language has one:
    // in English -1 day reads "yesterday", -2 days "2 days ago".
    formatter.format(-count, chosen.unit, text, status);
    if (U_FAILURE(status)) return {};
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::int64_t saturatingByteSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum can overflow only when both operands have the same sign, so the sign of `a` tells
        // which limit was passed.
        return a < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    return sum;
}

TrendDomain freeTrendDomain(const FreeSpacePoints& points) {
    if (points.empty()) return {};
    double lo = static_cast<double>(points.front().freeBytes);
    double hi = lo;
    for (const auto& point : points) {
        lo = std::min(lo, static_cast<double>(point.freeBytes));
        hi = std::max(hi, static_cast<double>(point.freeBytes));
    }
    // A quarter of the spread, but at least 1 GB, so a flat history still gets a range of some
    // height: a constant 123 GB gives 122 to 124 GB, while 123 to 131 GB gives 121 to 133 GB. The
    // lower end stops at zero.
    const double pad = std::max(0.25 * (hi - lo), 1e9);
    return {std::max(lo - pad, 0.0), hi + pad};
}

}  // namespace novra
