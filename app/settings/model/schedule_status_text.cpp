/*
 * Writes a one-line status about a past or coming cleanup, with dates formatted by ICU and sizes
 * by the number locale. A DateTextLocale carries both locales and the time zone through the calls.
 */
#include "app/settings/model/schedule_status_text.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <memory>

#include "app/core/language/byte_count_format.h"
#include "app/ui/text/localized_text.h"

namespace novra {

DateTextLocale dateTextLocale(AppLanguage language) {
    std::string interface(rawValue(language));
    for (char& c : interface) {
        // ICU's locale names separate their parts with an underscore: "zh-Hans" becomes "zh_Hans".
        if (c == '-') c = '_';
    }
    return {interface, systemFormattingLocale(), {}};
}

QString abbreviatedDateTime(Date date, const DateTextLocale& locale) {
    const icu::Locale where(locale.interfaceLocale.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, where));
    // ICU answers null when it cannot build the format; the date is then empty text.
    if (!format) return {};
    // The format takes ownership of the new zone. Without this call it keeps ICU's default zone.
    if (!locale.timeZone.empty())
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(locale.timeZone)));
    // UDate counts milliseconds since the Unix epoch, so finer parts are cut off.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(millis), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

QString scheduleStatusText(const std::optional<LastAutoCleanRun>& lastRun, const std::optional<Date>& nextRun,
                           const DateTextLocale& locale) {
    // A run that handled no items falls through to the next run's date.
    if (lastRun && lastRun->itemCount > 0) {
        return localizedText("Last run: %1$@ freed on %2$@.",
                             {formatByteCount(lastRun->bytesFreed, locale.numberLocale),
                              abbreviatedDateTime(lastRun->date, locale).toStdString()});
    }
    if (!nextRun) return {};
    return localizedFilled("Next run: %@.", abbreviatedDateTime(*nextRun, locale));
}

}  // namespace novra
