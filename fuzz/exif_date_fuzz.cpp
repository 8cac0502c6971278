// When a photo was taken: the picture file as libexif reads it, then the date texts it holds. The first
// 25 bytes are also given to the date parser directly as date (19) and offset (6), which file
// mutations seldom reach.

#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/photos/exif_date.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = novra::fuzz::asText(data, size);
    const std::string path = novra::fuzz::scratchFolder() + "/photo.jpg";
    novra::fuzz::writeFile(path, bytes);
    (void)novra::exifCreationDate(path);

    const std::string date(bytes.substr(0, std::min<std::size_t>(19, bytes.size())));
    const std::string offset(bytes.substr(date.size(), 6));
    (void)novra::parseExifDateTime(date, offset);
    return 0;
}
