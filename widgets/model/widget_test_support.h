#pragma once
// For the widgets' tests: a fixed time zone for the whole test, local dates, and documents to read.

#include <ctime>
#include <optional>
#include <string>

#include "app/core/language/localized.h"
#include "platform/time/date.h"
#include "tests/support/scoped_environment.h"

namespace novra::test {

// Holds TZ (a zone with daylight saving, so day arithmetic that assumed 24-hour days would show) and the
// English interface for the life of the object.
class FixedWidgetZone {
public:
    explicit FixedWidgetZone(const char* zone = "Europe/Berlin") : tz_("TZ", std::string(zone)) {
        ::tzset();
        applyLanguageBundle(AppLanguage::en);
    }
    ~FixedWidgetZone() { applyLanguageBundle(std::nullopt); }

private:
    // Destroyed after tz_ has restored the variable, so the process takes the old zone up again.
    struct ZoneReload {
        ~ZoneReload() { ::tzset(); }
    };
    ZoneReload reload_;
    ScopedEnvironment tz_;
};

// A local wall-clock moment in the current zone.
inline Date localDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

}  // namespace novra::test
