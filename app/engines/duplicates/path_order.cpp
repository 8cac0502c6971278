/*
 * Sorts paths by a key in which canonically equivalent spellings are the same text. ASCII paths
 * skip the conversion, as NFC leaves them unchanged; other well-formed paths go through ICU as
 * UTF-16 and back to UTF-8. Whenever conversion is not possible, the raw bytes serve as the key,
 * so each path has a place.
 */
#include "app/engines/duplicates/path_order.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace novra {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xC3 starts two bytes, while 0xFF or a stray
        // continuation byte gives 0 and is rejected.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::string pathOrderKey(std::string_view path) {
    if (isAscii(path) || !isValidUtf8(path)) return std::string(path);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(path);
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(path.data(), static_cast<int32_t>(path.size())));
    const icu::UnicodeString composed = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::string(path);
    std::string key;
    composed.toUTF8String(key);
    return key;
}

bool isAsciiPath(std::string_view path) { return isAscii(path); }

bool pathPrecedes(std::string_view a, std::string_view b) {
    // Both keys would equal their paths here, so comparing the views directly avoids building two
    // strings.
    if (isAscii(a) && isAscii(b)) return a < b;
    return pathOrderKey(a) < pathOrderKey(b);
}

}  // namespace novra
