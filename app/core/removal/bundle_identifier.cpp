/*
 * Checks an identifier in one pass, with a flag that tells whether the next character must open a
 * component.
 */
#include "app/core/removal/bundle_identifier.h"

namespace novra {

namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool isValidBundleIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier == "unknown") return false;
    std::size_t components = 0;
    bool atComponentStart = true;
    for (char c : identifier) {
        if (atComponentStart) {
            if (!isLetterOrDigit(c)) return false;
            ++components;
            atComponentStart = false;
        } else if (c == '.') {
            atComponentStart = true;
        } else if (!isLetterOrDigit(c) && c != '-') {
            return false;
        }
    }
    // A trailing dot leaves the flag set, so "com.example." fails despite its two components;
    // "com" fails with one.
    return !atComponentStart && components >= 2;
}

}  // namespace novra
