/*
 * Two syntax checks that scan the text once and stop at the first character or component that
 * breaks a rule. Neither depends on the locale, since letters and digits are compared as ASCII
 * ranges.
 */
#include "app/core/apps/bundle_identifier.h"

namespace novra {
namespace {

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool isValidBundleIdentifier(std::string_view text) {
    if (text.empty() || text == "unknown") {
        return false;
    }
    std::size_t components = 0;
    std::size_t start = 0;
    // The bound includes text.size() so that a trailing dot yields one last empty component:
    // "com.example." reaches start 12 with size 12 and is refused. Without such a dot, start ends
    // at size + 1.
    while (start <= text.size()) {
        std::size_t end = text.find('.', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view component = text.substr(start, end - start);
        if (component.empty() || !isAsciiLetterOrDigit(component.front())) {
            return false;
        }
        for (char c : component) {
            if (!isAsciiLetterOrDigit(c) && c != '-') {
                return false;
            }
        }
        ++components;
        start = end + 1;
    }
    return components >= 2;
}

bool isSafeDottedIdentifier(std::string_view text) {
    if (text.empty() || text.size() > 255 || text.find('.') == std::string_view::npos) {
        return false;
    }
    // Starting as if a dot came before makes a leading dot count as a doubled one.
    char previous = '.';
    for (char c : text) {
        if (!isAsciiLetterOrDigit(c) && c != '.' && c != '-') {
            return false;
        }
        if (c == '.' && previous == '.') {
            return false;
        }
        previous = c;
    }
    return previous != '.';
}

}  // namespace novra
