#pragma once
// When a photo was taken, as its EXIF data says.

#include <optional>
#include <string>

#include "platform/time/date.h"

namespace novra {

// DateTimeOriginal, else DateTimeDigitized, else DateTime of the file at `path`, read as local time unless
// the matching offset tag ("+02:00") says otherwise. Nothing when the file has no readable EXIF date.
std::optional<Date> exifCreationDate(const std::string& path);

// "YYYY:MM:DD HH:MM:SS" with an optional "+HH:MM"/"-HH:MM" offset; nothing for any other text, an
// impossible date or one beyond what Date holds (after 2262-04-11 23:47:16 UTC).
std::optional<Date> parseExifDateTime(const std::string& text, const std::string& offset);

}  // namespace novra
