/*
 * Checks how EXIF date texts are parsed and which of a file's dates is chosen. The first test
 * feeds texts and offsets to parseExifDateTime; the second writes JPEG files with chosen EXIF
 * fields and reads them back through exifCreationDate. Two helpers build the expected dates, one
 * in UTC and one in the machine's own time zone, so no zone is fixed in the tests.
 */
#include "platform/photos/exif_date.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/photos/photo_test_exif.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

Date utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return std::chrono::system_clock::from_time_t(timegm(&fields));
}

// For texts without a usable offset. Summer time is left for mktime to decide, just as the parser
// leaves it, so both agree in any zone.
Date local(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&fields));
}

TEST(ExifDateTest, ParsesTheExifForm) {
    struct Case {
        const char* text;
        const char* offset;
        std::optional<Date> expected;
    };
    // The offset is taken away from the written time: 09:30:05 at -05:30 is 15:00:05 UTC. At the
    // end of the range the result in UTC counts: 00:30 on 12 April at +01:00 is still 23:30 on the
    // 11th and fits, while 23:30 on the 11th at -01:00 is 00:30 on the 12th and does not.
    const Case cases[] = {
        {"2023:07:14 09:30:05", "+02:00", utc(2023, 7, 14, 7, 30, 5)},
        {"2023:07:14 09:30:05", "-05:30", utc(2023, 7, 14, 15, 0, 5)},
        {"2023:07:14 09:30:05", "", local(2023, 7, 14, 9, 30, 5)},
        {"2023:07:14 09:30:05", "02:00", local(2023, 7, 14, 9, 30, 5)},  // malformed offset: local time
        {"2024:02:29 00:00:00", "+00:00", utc(2024, 2, 29, 0, 0, 0)},
        {"2023:02:31 10:00:00", "+00:00", std::nullopt},
        {"2023:13:01 10:00:00", "", std::nullopt},
        {"2023:07:14 24:00:00", "", std::nullopt},
        {"0000:00:00 00:00:00", "", std::nullopt},  // what cameras write when they know no date
        {"2023-07-14 09:30:05", "", std::nullopt},
        {"2023:07:14 09:30", "", std::nullopt},
        {"2023:07:14 09:30:0x", "", std::nullopt},
        {"", "", std::nullopt},
        // Date ends at 2262-04-11 23:47:16.85 UTC; later years come from wrong clocks or damaged files.
        {"2262:04:11 23:47:16", "+00:00", utc(2262, 4, 11, 23, 47, 16)},
        {"2262:04:11 23:47:17", "+00:00", std::nullopt},
        {"2262:04:12 00:30:00", "+01:00", utc(2262, 4, 11, 23, 30, 0)},
        {"2262:04:11 23:30:00", "-01:00", std::nullopt},
        {"9999:12:31 23:59:59", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseExifDateTime(c.text, c.offset), c.expected) << c.text << " " << c.offset;
}

TEST(ExifDateTest, ReadsTheBestDateOfAFile) {
    test::TempDir folder;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    struct Case {
        const char* name;
        test::ExifFields fields;
        std::optional<Date> expected;
    };
    // The first file holds two dates and must give the original one, 07:08:09 at +01:00, so
    // 06:08:09 UTC. In the third the original is all zeros, which the parser refuses, so the file
    // date takes its place.
    const Case cases[] = {
        {"original with offset",
         {"2021:05:06 07:08:09", "+01:00", "2022:01:01 00:00:00", {}},
         utc(2021, 5, 6, 6, 8, 9)},
        {"file date when no original", {"", "", "2022:01:01 12:00:00", {}}, local(2022, 1, 1, 12, 0, 0)},
        {"unknown original falls back",
         {"0000:00:00 00:00:00", "", "2022:01:01 12:00:00", {}},
         local(2022, 1, 1, 12, 0, 0)},
        {"no date at all", {"", "", "", 1}, std::nullopt},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = folder / ("p" + std::to_string(index++) + ".jpg");
        ASSERT_TRUE(test::saveJpegWithExif(image, path, c.fields)) << c.name;
        EXPECT_EQ(exifCreationDate(path), c.expected) << c.name;
    }
    // A picture saved without EXIF fields and a path with nothing behind it both give no date.
    ASSERT_TRUE(image.save(QString::fromStdString(folder / "plain.png")));
    EXPECT_EQ(exifCreationDate(folder / "plain.png"), std::nullopt);
    EXPECT_EQ(exifCreationDate(folder / "missing.jpg"), std::nullopt);
}

}  // namespace
}  // namespace novra
