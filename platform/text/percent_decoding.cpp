/*
 * Decodes percent-encoded text in one left-to-right pass, giving up on the whole text at the first
 * malformed escape.
 */
#include "platform/text/percent_decoding.h"

namespace novra {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Both digits must exist before they are read: "%2" has size 2, and 0 + 2 >= 2 ends here.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a "/"; "%00" yields a zero byte.
        decoded.push_back(static_cast<char>(high * 16 + low));
        // Output is not rescanned, so "%2541" becomes "%41".
        i += 2;
    }
    return decoded;
}

}  // namespace novra
