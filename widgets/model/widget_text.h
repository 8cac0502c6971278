#pragma once
// The short texts of the desktop widgets (byte counts, changes, percentages, ages, spoken values, the
// lines about facts) and the colour levels of their readings. Every figure may be missing or extreme: a
// missing one reads "—" on screen and "unavailable" when spoken, a percentage beyond the 64-bit range
// counts as missing, and no computation overflows.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/date.h"
#include "shared/widget_data/widget_facts.h"
#include "shared/widget_data/widget_snapshot.h"

namespace novra {

inline constexpr char kWidgetEmDash[] = "\u2014";
// Before an estimated byte count: almost-equal sign and a thin space.
inline constexpr char kEstimateMark[] = "\u2248\u2009";

struct WidgetByteText {
    std::string number;
    std::string unit;
    friend bool operator==(const WidgetByteText&, const WidgetByteText&) = default;
};

// Every byte count of the widgets: file style, decimal units, zero spelled out, in the number locale.
std::string widgetBytes(std::int64_t bytes);
// The count split into the large number and the small unit at its last white space ("—" and no unit when
// missing; the whole text when it has no white space).
WidgetByteText widgetByteText(std::optional<std::int64_t> bytes);
WidgetByteText splitWidgetByteText(const std::string& formatted);
// The size of a change with "+" or the minus sign U+2212 (none for 0).
std::string widgetSignedByteText(std::int64_t delta);

// The whole number a percentage rounds to (halves away from zero); none when missing, not finite or
// beyond the 64-bit range.
std::optional<std::int64_t> roundedPercent(std::optional<double> percent);
std::string widgetPercentText(std::optional<double> percent);
std::string spokenPercentText(std::optional<double> percent);
// "84 percent used", or "unavailable".
std::string spokenUsedPercentText(std::optional<double> percent);

// The age of the data: "just now", "%lld min ago", "%lld h ago", "%lld d ago", or "no data" for the distant
// past, a future date or 30 days and more.
std::string widgetAgeText(Date date, Date now);

// The snapshot is older than 600 s at `now`.
bool isStale(const WidgetSnapshot& snapshot, Date now);
// (total − free) ÷ total clamped to 0…1, when total is at least 1 and free is known.
std::optional<double> diskUsedFraction(const WidgetSnapshot& snapshot);
// "75% used", or "—" without a used fraction.
std::string usedPercentText(const WidgetSnapshot& snapshot);
// The free number's spoken value: free bytes, the used share, what can be recovered.
std::string spaceSpokenValue(const WidgetSnapshot& snapshot);
// "<bytes> free", or "unavailable"; with what can be recovered.
std::string freeBytesText(const WidgetSnapshot& snapshot);
std::string freeSpaceSpokenText(const WidgetSnapshot& snapshot);

// A weekly change that lost 10 GB or more.
bool isFastDrop(std::optional<std::int64_t> weeklyChange);
std::string spaceTrendSpokenValue(std::optional<std::int64_t> weeklyChange);

// The colour a reading is drawn in under full colour.
enum class ReadingLevel { normal, warning, critical };
ReadingLevel diskFillLevel(std::optional<double> usedFraction);  // warning from 0.8, critical above 0.9
ReadingLevel loadPercentLevel(std::optional<double> percent);    // warning from 70, critical from 90
ReadingLevel batteryLevel(std::optional<double> percent, bool charging);  // warning to 30, critical to 15

std::string batterySymbolName(std::optional<double> percent, bool charging);

// The facts lines and the recoverable list.
std::string categoryTitle(WidgetFacts::Category category);
std::string categorySymbolName(WidgetFacts::Category category);
std::string categoryRoute(WidgetFacts::Category category);
std::string topItemText(const WidgetFacts::TopItem& item);
std::string factBytesText(const WidgetFacts::CategoryFact& fact);
std::string lastCleanupText(const WidgetFacts::LastCleanup& cleanup, Date now, const std::string& locale);
std::string trashSizeText(const WidgetFacts::TrashSize& trash);

// The ICU locale of the interface language, for the relative dates inside interface sentences.
std::string widgetInterfaceLocale();

}  // namespace novra
