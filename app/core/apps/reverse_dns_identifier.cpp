/*
 * Walks the text from dot to dot, refusing at the first component that breaks the grammar and
 * counting those that pass.
 */
#include "app/core/apps/reverse_dns_identifier.h"

namespace novra {
namespace {

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool isReverseDnsIdentifier(std::string_view text) {
    if (text.empty() || text == "unknown") {
        return false;
    }
    std::size_t components = 0;
    std::size_t start = 0;
    // `<=` gives a trailing dot its empty last component: in "a." the second start is 2, equal to
    // the size, and the empty piece is refused.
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

}  // namespace novra
