#pragma once
// Fills the placeholders of an interface text ("%@ freed", "%1$d of %2$d items removed.") without
// printf, so a translated text or a path can never act as a format.
//
// Understood: "%@" and "%s" (text), "%d", "%i", "%u", "%ld", "%lu", "%lld", "%llu" (integer), each also
// positional ("%2$@"), and "%%". A translation may reorder positional placeholders. Anything else
// after "%" is copied as it is. A text argument given for an integer placeholder, or an integer for a
// text placeholder, is written as it is (integers in decimal digits); a placeholder without an argument
// stays in the text unchanged.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace novra {

// Counts and sizes; characters and truth values are not numbers here.
template <typename T>
concept FormatInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

class FormatArgument {
public:
    FormatArgument(std::string_view text) : value_(std::string(text)) {}
    FormatArgument(const std::string& text) : value_(text) {}
    FormatArgument(const char* text) : value_(std::string(text ? text : "")) {}
    template <FormatInteger T>
    FormatArgument(T number) : value_(widened(number)) {}

    // The argument as the placeholder writes it.
    std::string text() const;

private:
    using Value = std::variant<std::string, std::int64_t, std::uint64_t>;

    template <FormatInteger T>
    static Value widened(T number) {
        if constexpr (std::is_signed_v<T>) {
            return static_cast<std::int64_t>(number);
        } else {
            return static_cast<std::uint64_t>(number);
        }
    }

    Value value_;
};

std::string formatText(std::string_view format, std::span<const FormatArgument> arguments);
std::string formatText(std::string_view format, std::initializer_list<FormatArgument> arguments);

}  // namespace novra
