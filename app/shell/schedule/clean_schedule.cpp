/*
 * Turns the stored preferences into a schedule and back, and works out from plain date arithmetic
 * when a run is due. `checkDue` stores nothing itself: its caller has to save the schedule it
 * returns.
 */
#include "app/shell/schedule/clean_schedule.h"

#include <chrono>
#include <cmath>
#include <string>

namespace novra {

CleanSchedule CleanSchedule::load(const PreferenceStore& defaults) {
    CleanSchedule schedule;
    if (const auto raw = defaults.stringValue(kFrequencyKey)) {
        schedule.frequency = cleanFrequencyFromRaw(*raw).value_or(CleanFrequency::off);
    }
    // The 0 used for a missing value fails the check below and so leaves no last run.
    const double seconds = defaults.doubleValue(kLastRunKey).value_or(0.0);
    // A stored value beyond what a date can hold is as foreign as a string.
    if (std::isfinite(seconds) && seconds > 0 && seconds < 9e9) {
        schedule.lastRun = dateFromSecondsSince1970(seconds);
    }
    return schedule;
}

void CleanSchedule::save(PreferenceStore& defaults) const {
    defaults.set(kFrequencyKey, std::string(rawValue(frequency)));
    if (lastRun) {
        defaults.set(kLastRunKey, secondsSince1970(*lastRun));
    } else {
        defaults.remove(kLastRunKey);
    }
}

CleanDueCheck CleanSchedule::checkDue(Date now) const {
    const auto every = period(frequency);
    if (!every) return {};
    CleanSchedule moved = *this;
    moved.lastRun = now;
    if (!lastRun || *lastRun > now) return {false, moved};
    // Strictly less: daily, 23 hours ago stops here, while exactly 24 hours ago is due.
    if (now - *lastRun < *every) return {};
    return {true, moved};
}

std::optional<Date> CleanSchedule::nextRunDate(Date now) const {
    const auto every = period(frequency);
    if (!every) return std::nullopt;
    if (!lastRun || *lastRun > now) return now + *every;
    const Date next = *lastRun + *every;
    // An overdue run is expected now, not at a date already past.
    return now >= next ? now : next;
}

}  // namespace novra
