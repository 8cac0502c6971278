/*
 * Lowers ASCII letters byte by byte, so multi-byte UTF-8 characters pass through unchanged.
 */
#include "platform/text/ascii_lowercase.h"

namespace novra {

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

}  // namespace novra
