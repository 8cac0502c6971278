/*
 * Wraps figures, names and paths in invisible Unicode isolates, so that surrounding text of the
 * other direction does not reorder them, and strips those marks again. Names and paths first have
 * their own direction controls replaced, because a control inside could close the isolate early.
 */
#include "app/core/language/figure_in_sentence.h"

#include "app/core/language/byte_count_format.h"

namespace novra {

std::string isolatedFigure(std::string_view figure) {
    // Nothing in gives nothing out, so callers never get a pair of marks around no text.
    if (figure.empty()) return {};
    std::string text;
    text.reserve(figure.size() + kFirstStrongIsolate.size() + kPopDirectionalIsolate.size());
    text.append(kFirstStrongIsolate).append(figure).append(kPopDirectionalIsolate);
    return text;
}

std::string byteCountInSentence(std::int64_t bytes) { return isolatedFigure(formatByteCount(bytes)); }

std::string figureSeparator(AppLanguage language) { return language == AppLanguage::ar ? "\u060C " : ", "; }

namespace {

// Whether `text` holds at `at` a direction control: U+202A…U+202E (E2 80 AA…AE) or U+2066…U+2069
// (E2 81 A6…A9).
bool directionControlAt(std::string_view text, std::size_t at) {
    // The length check comes first, since three bytes are read. The casts matter where char is
    // signed and 0xE2 would be negative.
    if (at + 3 > text.size() || static_cast<unsigned char>(text[at]) != 0xE2) return false;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::string withInertDirectionControls(std::string_view name) {
    std::string text;
    text.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        if (directionControlAt(name, at)) {
            // The replacement character also takes three bytes, so the reserved length still fits.
            text.append("\uFFFD");
            at += 3;
        } else {
            text.push_back(name[at++]);
        }
    }
    return text;
}

std::string isolatedName(std::string_view name) { return isolatedFigure(withInertDirectionControls(name)); }

std::string isolatedPath(std::string_view path) {
    if (path.empty()) return {};
    // Forces left to right instead of following the first strong letter, so a path that starts
    // with an Arabic folder name keeps its order.
    return std::string("\u2066") + withInertDirectionControls(path) + std::string(kPopDirectionalIsolate);
}

std::string withoutIsolationMarks(std::string_view text) {
    std::string plain(text);
    // The left-to-right isolate (U+2066) is the one a path in a sentence takes.
    for (std::string_view mark : {kFirstStrongIsolate, std::string_view("\u2066"), kPopDirectionalIsolate}) {
        // The search resumes at the same position, because erasing moves the following text there
        // and it may be another mark.
        for (auto at = plain.find(mark); at != std::string::npos; at = plain.find(mark, at))
            plain.erase(at, mark.size());
    }
    return plain;
}

}  // namespace novra
