#include "app/core/language/figure_in_sentence.h"

#include "app/core/language/byte_count_format.h"

namespace novra {

std::string isolatedFigure(std::string_view figure) {
    if (figure.empty()) return {};
    std::string text;
    text.reserve(figure.size() + kFirstStrongIsolate.size() + kPopDirectionalIsolate.size());
    text.append(kFirstStrongIsolate).append(figure).append(kPopDirectionalIsolate);
    return text;
}

std::string byteCountInSentence(std::int64_t bytes) { return isolatedFigure(formatByteCount(bytes)); }

std::string figureSeparator(AppLanguage language) { return language == AppLanguage::ar ? "\u060C " : ", "; }

std::string withoutIsolationMarks(std::string_view text) {
    std::string plain(text);
    // The left-to-right isolate (U+2066) is the one a path in a sentence takes.
    for (std::string_view mark : {kFirstStrongIsolate, std::string_view("\u2066"), kPopDirectionalIsolate}) {
        for (auto at = plain.find(mark); at != std::string::npos; at = plain.find(mark, at))
            plain.erase(at, mark.size());
    }
    return plain;
}

}  // namespace novra
