/*
 * Expands the placeholders of a text in one pass from left to right. formatText copies the text up
 * to each '%', lets parsePlaceholder judge what follows, and appends the chosen argument through
 * FormatArgument::text. Inserted text goes straight to the result and is not scanned again, so a
 * '%' inside an argument stays literal.
 */
#include "app/core/language/text_format.h"

#include <charconv>
#include <optional>

namespace novra {

namespace {

struct Placeholder {
    std::optional<std::size_t> position;  // 1-based, when written as "%N$"
    std::size_t length = 0;               // characters from the '%' through the conversion
};

// Recognises a placeholder at the start of `rest`, which begins just after a '%'.
std::optional<Placeholder> parsePlaceholder(std::string_view rest) {
    Placeholder placeholder;
    std::size_t i = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
    if (i > 0) {
        // Digits count only as a position: "%5d" has no '$' after the 5 and is rejected, which
        // leaves it in the text.
        if (i >= rest.size() || rest[i] != '$') return std::nullopt;
        std::size_t position = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + i, position);
        // A number too large for size_t is an error here, and 0 is refused because formatText
        // subtracts 1 to get the index.
        if (error != std::errc() || end != rest.data() + i || position == 0) return std::nullopt;
        placeholder.position = position;
        ++i;
    }
    if (i < rest.size() && (rest[i] == '@' || rest[i] == 's')) {
        // i counts characters after the '%', so add the '%' and the conversion itself: "%1$@" has
        // i = 2 and length 4.
        placeholder.length = i + 2;
        return placeholder;
    }
    std::size_t longs = 0;
    while (longs < 2 && i < rest.size() && rest[i] == 'l') {
        ++longs;
        ++i;
    }
    if (i < rest.size() && (rest[i] == 'd' || rest[i] == 'i' || rest[i] == 'u')) {
        placeholder.length = i + 2;
        return placeholder;
    }
    return std::nullopt;
}

}  // namespace

std::string FormatArgument::text() const {
    if (const auto* number = std::get_if<std::int64_t>(&value_)) return std::to_string(*number);
    if (const auto* number = std::get_if<std::uint64_t>(&value_)) return std::to_string(*number);
    return std::get<std::string>(value_);
}

std::string formatText(std::string_view format, std::span<const FormatArgument> arguments) {
    std::string result;
    result.reserve(format.size());
    std::size_t nextSequential = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            result.append(format.substr(i));
            break;
        }
        result.append(format.substr(i, percent - i));
        const std::string_view rest = format.substr(percent + 1);
        if (!rest.empty() && rest.front() == '%') {
            result.push_back('%');
            i = percent + 2;
            continue;
        }
        const auto placeholder = parsePlaceholder(rest);
        if (!placeholder) {
            result.push_back('%');
            // Step over the '%' alone, so the characters after it are still searched for
            // placeholders.
            i = percent + 1;
            continue;
        }
        // Positional placeholders leave the counter alone: in "%2$@ %@" the second one takes the
        // first argument.
        const std::size_t index = placeholder->position ? *placeholder->position - 1 : nextSequential++;
        if (index < arguments.size()) {
            result.append(arguments[index].text());
        } else {
            result.append(format.substr(percent, placeholder->length));
        }
        i = percent + placeholder->length;
    }
    return result;
}

std::string formatText(std::string_view format, std::initializer_list<FormatArgument> arguments) {
    // The span only views the caller's list, which outlives this call; the result owns its
    // characters.
    return formatText(format, std::span<const FormatArgument>(arguments.begin(), arguments.size()));
}

}  // namespace novra
