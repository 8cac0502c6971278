#pragma once
// The automatic cleanup's status line in the General pane: what the last unattended run of this process
// freed and when, or when the next run is due.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "app/core/language/app_language.h"
#include "platform/time/date.h"

namespace novra {

// The summary of the last unattended run that reached its removals.
struct LastAutoCleanRun {
    Date date;
    std::int64_t itemCount = 0;
    std::int64_t bytesFreed = 0;
};

// Where dates and sizes are written for: the interface language's ICU locale ("de", "zh_Hans"), the
// locale of numbers ("de_DE"), and the time zone ("Europe/Berlin"; empty: the system's).
struct DateTextLocale {
    std::string interfaceLocale;
    std::string numberLocale;
    std::string timeZone;
};

// Dates in `language`, numbers in the system's number locale, the system's time zone.
DateTextLocale dateTextLocale(AppLanguage language);

// `date` as an abbreviated date with a short time ("Dec 16, 2026, 9:05 PM").
QString abbreviatedDateTime(Date date, const DateTextLocale& locale);

// "Last run: 1.5 MB freed on …." after a run that handled items; else "Next run: …." when a run is
// scheduled (`nextRun`); else empty.
QString scheduleStatusText(const std::optional<LastAutoCleanRun>& lastRun, const std::optional<Date>& nextRun,
                           const DateTextLocale& locale);

}  // namespace novra
