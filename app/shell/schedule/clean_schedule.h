#pragma once
// The automatic cleanup's schedule: its frequency and when the last automatic run started (or when the
// schedule was switched on), kept in the standard preferences, and the rule that says when a run is due.

#include <optional>

#include "app/settings/model/clean_frequency.h"
#include "platform/preferences/preference_store.h"
#include "platform/time/date.h"

namespace novra {

struct CleanDueCheck;

struct CleanSchedule {
    static constexpr const char* kFrequencyKey = "com.novra.autoCleanFrequency";
    // Floating-point seconds since 1970; removed while there is no last run.
    static constexpr const char* kLastRunKey = "com.novra.autoCleanLastRun";

    CleanFrequency frequency = CleanFrequency::off;
    std::optional<Date> lastRun;

    friend bool operator==(const CleanSchedule&, const CleanSchedule&) = default;

    // A missing or unknown frequency reads as off; a last run that is missing, not a number, or not
    // greater than 0 reads as none.
    static CleanSchedule load(const PreferenceStore& defaults);
    // Writes the frequency, and the last run or, when there is none, removes its key.
    void save(PreferenceStore& defaults) const;

    // Off: nothing. No last run, or one later than `now` (the clock was set back): the last run becomes
    // `now` and nothing runs, so the first run comes one full period later instead of never. Otherwise a
    // run is due once at least one period has passed (exactly one period is due); it starts with the
    // last run moved to `now`. Whether the runner is free is the caller's question.
    CleanDueCheck checkDue(Date now) const;

    // When the next run is expected: none while off; `now` plus one period without a last run or with
    // one in the future; `now` when one is due; else the last run plus one period.
    std::optional<Date> nextRunDate(Date now) const;
};

// What a due check decides: whether a run starts, and the schedule to store first, if any.
struct CleanDueCheck {
    bool runNow = false;
    std::optional<CleanSchedule> updated;

    friend bool operator==(const CleanDueCheck&, const CleanDueCheck&) = default;
};

}  // namespace novra
