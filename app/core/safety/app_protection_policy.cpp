/*
 * Answers whether an identifier, file name or temporary path belongs to software that must be
 * kept. Input is lower-cased and compared with the fixed lists of the class, by whole name, prefix
 * or substring depending on the list. `isProtectedIdentifier` starts with the checks valid in
 * every context and returns early as the context gets more lenient.
 */
#include "app/core/safety/app_protection_policy.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "app/core/safety/safety_text.h"
#include "app/core/text/lowercase.h"

namespace novra {

namespace {

// Built once, on first use. The list has capitals, as in `com.apple.Safari`, so both sides must be
// lower-cased for the lookup to match.
const std::unordered_set<std::string>& lowerProtectedAppIdentifiers() {
    static const std::unordered_set<std::string> identifiers = [] {
        std::unordered_set<std::string> result;
        for (std::string_view identifier : AppProtectionPolicy::protectedAppIdentifiers)
            result.insert(unicodeLowercased(identifier));
        return result;
    }();
    return identifiers;
}

// Plain substring search: `text` must already be in lower case, like the needles.
template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::string_view needle) { return text.find(needle) != std::string_view::npos; });
}

}  // namespace

bool AppProtectionPolicy::isProtectedApp(std::string_view bundleIdentifier) {
    if (bundleIdentifier.empty()) return false;
    if (lowerProtectedAppIdentifiers().contains(unicodeLowercased(bundleIdentifier))) return true;
    return hasSystemStateToken(bundleIdentifier);
}

bool AppProtectionPolicy::hasSystemStateToken(std::string_view text) {
    if (text.empty()) return false;
    return containsAny(unicodeLowercased(text), systemStateTokens);
}

bool AppProtectionPolicy::isSecurityAgent(std::string_view bundleIdentifier) {
    if (bundleIdentifier.empty()) return false;
    const std::string lower = unicodeLowercased(bundleIdentifier);
    return std::any_of(
        securityAgentIdentifiers.begin(), securityAgentIdentifiers.end(), [&](std::string_view agent) {
            // The dot keeps the match on a name boundary: `com.jamf.management` is below
            // `com.jamf`, `com.jamfx` is not. The size is tested before the character is read.
            return lower == agent ||
                   (lower.starts_with(agent) && lower.size() > agent.size() && lower[agent.size()] == '.');
        });
}

bool AppProtectionPolicy::isProtectedIdentifier(std::string_view name, RemovalContext context) {
    if (name.empty()) return false;
    if (isProtectedApp(name)) return true;
    if (context == RemovalContext::uninstall) return false;
    const std::string lower = unicodeLowercased(name);
    if (std::any_of(vendorPrefixes.begin(), vendorPrefixes.end(),
                    [&](std::string_view prefix) { return lower.starts_with(prefix); }))
        return true;
    if (context == RemovalContext::userSelection) return false;
    return containsAny(lower, sensitiveNameWords);
}

bool AppProtectionPolicy::isProtectedTemporaryPath(std::string_view path) {
    // The agent's name may stand anywhere in the path, but the folder prefix is compared in exact
    // case.
    if ((path.starts_with("/private/var/folders/") || path.starts_with("/var/folders/")) &&
        containsAny(unicodeLowercased(path), securityAgentIdentifiers))
        return true;
    const auto pieces = safety_text::components(path);
    std::string lastThree;
    // With five components the loop starts at index 2; with three or fewer it starts at 0 and
    // takes them all.
    for (std::size_t i = pieces.size() > 3 ? pieces.size() - 3 : 0; i < pieces.size(); ++i) {
        if (!lastThree.empty()) lastThree += '/';
        lastThree += pieces[i];
    }
    return hasSystemStateToken(lastThree);
}

}  // namespace novra
