/*
 * Finds the date of a photo in its EXIF tags. exifCreationDate loads the file's EXIF data and
 * tries three date tags in order; tagText brings each out as plain text, and parseExifDateTime
 * checks its form and converts it, as UTC corrected by an offset or else as local time. A tag that
 * is missing or refused leaves the turn to the next one.
 */
#include "platform/photos/exif_date.h"

#include <libexif/exif-data.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>

namespace novra {

namespace {

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

std::string tagText(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->data == nullptr) return {};
    // ASCII entries end with a NUL that the size counts; a missing one must not run past the buffer.
    std::string text(reinterpret_cast<const char*>(entry->data), entry->size);
    if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
    return text;
}

// Does not check bounds: callers test the length of the text first.
bool allDigits(const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Needs a range that allDigits has accepted. "14" gives 1, then 1 * 10 + 4.
int number(const std::string& text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// Date counts nanoseconds in 64 bits, so it ends in April 2262; a later year (a wrong camera clock, a
// damaged file) would overflow the conversion.
bool fitsInDate(std::time_t seconds) {
    using Seconds = std::chrono::seconds;
    // Both bounds round inwards: the last moment is 9223372036.85 seconds after 1970, so
    // 9223372036 is the last whole second that fits.
    constexpr auto latest = std::chrono::floor<Seconds>(Date::max().time_since_epoch()).count();
    constexpr auto earliest = std::chrono::ceil<Seconds>(Date::min().time_since_epoch()).count();
    return seconds >= earliest && seconds <= latest;
}

}  // namespace

std::optional<Date> parseExifDateTime(const std::string& text, const std::string& offset) {
    // "2023:07:14 09:30:05"
    if (text.size() != 19 || text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    for (std::size_t from : {0u, 5u, 8u, 11u, 14u, 17u})
        if (!allDigits(text, from, from == 0 ? 4 : 2)) return std::nullopt;

    std::tm fields{};
    // Years count from 1900 and months from 0, so "2023:07" becomes 123 and 6. Years before 1900
    // turn negative and are refused below.
    fields.tm_year = number(text, 0, 4) - 1900;
    fields.tm_mon = number(text, 5, 2) - 1;
    fields.tm_mday = number(text, 8, 2);
    fields.tm_hour = number(text, 11, 2);
    fields.tm_min = number(text, 14, 2);
    fields.tm_sec = number(text, 17, 2);
    if (fields.tm_year < 0 || fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_mday < 1 ||
        fields.tm_mday > 31 || fields.tm_hour > 23 || fields.tm_min > 59 || fields.tm_sec > 60)
        return std::nullopt;
    // timegm and mktime normalise the fields in place: 31 February 2023 becomes 3 March. The day
    // as written is kept to notice that.
    const int day = fields.tm_mday;

    std::time_t seconds;
    const bool hasOffset = offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && offset[3] == ':' &&
                           allDigits(offset, 1, 2) && allDigits(offset, 4, 2);
    if (hasOffset) {
        seconds = timegm(&fields);
        // Local time less its offset is UTC: 09:30:05 at +02:00 loses 7200 seconds and becomes
        // 07:30:05.
        const int offsetSeconds = number(offset, 1, 2) * 3600 + number(offset, 4, 2) * 60;
        seconds -= offset[0] == '+' ? offsetSeconds : -offsetSeconds;
    } else {
        // Lets mktime find out whether summer time applied on that day; 0 would claim that it did
        // not.
        fields.tm_isdst = -1;
        seconds = std::mktime(&fields);
    }
    if (seconds == static_cast<std::time_t>(-1) || fields.tm_mday != day)
        return std::nullopt;  // e.g. 31 February
    // Tested after the offset is applied, since that can move a time across the limit.
    if (!fitsInDate(seconds)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

std::optional<Date> exifCreationDate(const std::string& path) {
    std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new_from_file(path.c_str()));
    if (!data) return std::nullopt;
    struct Source {
        ExifIfd ifd;
        ExifTag date;
        ExifTag offset;
    };
    constexpr std::array<Source, 3> sources{{
        {EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_OFFSET_TIME_ORIGINAL},
        {EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED, EXIF_TAG_OFFSET_TIME_DIGITIZED},
        {EXIF_IFD_0, EXIF_TAG_DATE_TIME, EXIF_TAG_OFFSET_TIME},
    }};
    for (const Source& source : sources) {
        const std::string text = tagText(data.get(), source.ifd, source.date);
        if (text.empty()) continue;
        // The offset tag is looked up in the EXIF directory even when the date itself comes from
        // IFD 0.
        if (auto date = parseExifDateTime(text, tagText(data.get(), EXIF_IFD_EXIF, source.offset)))
            return date;
    }
    return std::nullopt;
}

}  // namespace novra
