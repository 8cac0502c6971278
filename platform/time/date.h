#pragma once
// A moment in time, with the conversions the stored formats need (seconds since 1970 and since 2001).

#include <chrono>

namespace novra {

using Date = std::chrono::system_clock::time_point;

// Seconds between 1970-01-01 and 2001-01-01 (the reference date of the widget documents).
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

inline double secondsSince1970(Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

inline Date dateFromSecondsSince1970(double seconds) {
    return Date(std::chrono::round<Date::duration>(std::chrono::duration<double>(seconds)));
}

inline double secondsSince2001(Date date) { return secondsSince1970(date) - kSecondsFrom1970To2001; }

inline Date dateFromSecondsSince2001(double seconds) {
    return dateFromSecondsSince1970(seconds + kSecondsFrom1970To2001);
}

}  // namespace novra
