/*
 * Lowers UTF-8 text and counts or skips its code points. Everything beyond ASCII is decoded by
 * nextCodePoint, so an invalid sequence is one unit in all three functions, and a count taken on a
 * text also fits its lowered form. Byte offsets do not carry over in that way, since a lowered
 * letter may take more or fewer bytes.
 */
#include "app/core/text/lowercase.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace novra {

namespace {

// Decodes the code point starting at `index`, moving `index` past it; negative for an invalid sequence.
UChar32 nextCodePoint(std::string_view text, std::size_t& index) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto position = static_cast<std::int32_t>(index);
    const auto length = static_cast<std::int32_t>(text.size());
    UChar32 codePoint = 0;
    // Needs `index` below the text's length, and offsets that fit in 32 signed bits. It moves on
    // by at least one byte even for an invalid sequence, which is what ends the callers' loops.
    U8_NEXT(bytes, position, length, codePoint);
    index = static_cast<std::size_t>(position);
    return codePoint;
}

}  // namespace

std::string unicodeLowercased(std::string_view text) {
    // Paths are mostly ASCII: lowered in place up to the first other byte, the rest code point by code point.
    std::string result(text);
    std::size_t index = 0;
    for (; index < result.size(); ++index) {
        const auto byte = static_cast<unsigned char>(result[index]);
        if (byte >= 0x80) break;
        if (byte >= 'A' && byte <= 'Z') result[index] = static_cast<char>(byte + ('a' - 'A'));
    }
    if (index == result.size()) return result;
    // Cuts off the copied tail, which is appended again from `text` at the same index: "AÉ" keeps
    // "a" and goes on at byte 1.
    result.resize(index);
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x80) {
            result.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A'))
                                                        : static_cast<char>(byte));
            ++index;
            continue;
        }
        const std::size_t start = index;
        const UChar32 codePoint = nextCodePoint(text, index);
        if (codePoint < 0) {
            result.append(text.substr(start, index - start));
            continue;
        }
        std::uint8_t encoded[U8_MAX_LENGTH];
        std::int32_t length = 0;
        // Encoded afresh because the length can change: U+0130 takes two bytes, its simple lower
        // case "i" one.
        U8_APPEND_UNSAFE(encoded, length, u_tolower(codePoint));
        result.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
    }
    return result;
}

std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < text.size(); ++count) nextCodePoint(text, index);
    return count;
}

std::string_view droppingCodePoints(std::string_view text, std::size_t count) {
    std::size_t index = 0;
    // Stopping at the end keeps `index` within the text, so a count that is too large gives an
    // empty view.
    for (std::size_t dropped = 0; dropped < count && index < text.size(); ++dropped)
        nextCodePoint(text, index);
    return text.substr(index);
}

}  // namespace novra
