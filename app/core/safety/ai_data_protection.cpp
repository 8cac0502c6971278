/*
 * Decides whether a path under the home is, lies in or contains the place of a protected entry,
 * and whether a file name matches a protected pattern. isProtected standardises and lowercases its
 * arguments for isProtectedLowered, which compares them piece by piece with entries split once and
 * kept. symlinkAliases looks at the disk instead and lists where links lead from those places,
 * which a comparison of text cannot see.
 */
#include "app/core/safety/ai_data_protection.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "app/core/safety/safety_text.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/path_rules.h"

namespace novra::AIDataProtection {

namespace {

using safety_text::components;

// The two lists run in parallel, one element per piece. `entry` keeps the original spelling, and
// that is what a match returns.
struct SplitEntry {
    std::string_view entry;
    bool startsWithLibrary;
    std::vector<std::string> lowerPieces;
    std::vector<bool> pieceHasWildcard;  // a piece without one matches by equality alone
};

// symlinkAliases stops at such a piece, because it names no single place on disk.
bool hasWildcard(std::string_view piece) { return piece.find_first_of("*?[") != std::string_view::npos; }

// Split once per process: the rules run for every proposed item of a scan.
const std::vector<SplitEntry>& splitEntries() {
    static const std::vector<SplitEntry> entries = [] {
        std::vector<SplitEntry> result;
        result.reserve(protectedEntries.size());
        for (std::string_view entry : protectedEntries) {
            SplitEntry split{entry, false, {}, {}};
            const auto pieces = components(entry);
            split.startsWithLibrary = !pieces.empty() && pieces.front() == "Library";
            for (std::string_view piece : pieces) {
                split.lowerPieces.push_back(unicodeLowercased(piece));
                // fnmatch also reads a backslash as an escape.
                split.pieceHasWildcard.push_back(piece.find_first_of("*?[\\") != std::string_view::npos);
            }
            result.push_back(std::move(split));
        }
        return result;
    }();
    return entries;
}

// Counts pieces, not slashes: "a//b/" has 2. isProtectedLowered skips empty pieces in the same
// way, so both depths can be compared.
constexpr std::size_t deepestEntry() {
    std::size_t deepest = 0;
    for (std::string_view entry : protectedEntries) {
        std::size_t pieces = 0;
        bool inPiece = false;
        for (char c : entry) {
            if (c == '/') {
                inPiece = false;
            } else if (!inPiece) {
                inPiece = true;
                ++pieces;
            }
        }
        deepest = std::max(deepest, pieces);
    }
    return deepest;
}

// More pieces than the longest entry has: telling "as deep as the entry" from "deeper" needs no more.
constexpr std::size_t kComparedDepth = deepestEntry() + 1;

// Both arguments must be lowercase already, as fnmatch without flags tells case apart. Without
// FNM_PERIOD a wildcard also matches a leading dot.
bool matches(const std::string& lowerPattern, const std::string& lowerName) {
    return fnmatch(lowerPattern.c_str(), lowerName.c_str(), 0) == 0;
}

// stat follows links, so a link whose target is gone counts as absent.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::optional<std::string_view> isProtected(std::string_view path, std::string_view home,
                                            bool forOwnedUninstall, bool* holdsOnly) {
    const std::string standardHome = fs::standardizePath(home);
    if (standardHome.empty()) return std::nullopt;
    return isProtectedLowered(unicodeLowercased(fs::standardizePath(path)), unicodeLowercased(standardHome),
                              forOwnedUninstall, holdsOnly);
}

// The caller must have standardised and lowercased both paths. `holdsOnly` may be null and is
// written only along with a result: false when the path is an entry's place or lies in it, true
// when it merely contains one.
std::optional<std::string_view> isProtectedLowered(std::string_view lowerPath, std::string_view lowerHome,
                                                   bool forOwnedUninstall, bool* holdsOnly) {
    if (lowerHome.empty() || !fs::isDescendant(lowerPath, lowerHome)) return std::nullopt;

    std::array<std::string_view, kComparedDepth> rel;
    std::size_t depth = 0;
    const std::string_view below = lowerPath.substr(lowerHome.size() + 1);
    // For "/home/u/a//b" under "/home/u", `below` is "a//b": the empty piece is skipped, a and b
    // give depth 2, and start = 5 lies past the 4 characters and ends the loop.
    for (std::size_t start = 0; start <= below.size() && depth < rel.size();) {
        std::size_t end = below.find('/', start);
        if (end == std::string_view::npos) end = below.size();
        if (end > start) rel[depth++] = below.substr(start, end - start);
        start = end + 1;
    }
    if (depth == 0) return std::nullopt;

    std::string name;                      // fnmatch wants a terminated string
    std::optional<std::string_view> held;  // the first entry whose place the path only contains
    const auto pieceMatches = [&](const SplitEntry& entry, std::size_t i) {
        if (!entry.pieceHasWildcard[i]) return entry.lowerPieces[i] == rel[i];
        name.assign(rel[i]);
        return matches(entry.lowerPieces[i], name);
    };
    for (const SplitEntry& entry : splitEntries()) {
        // Against an entry of 3 pieces, a path of depth 2 is compared on 2 and can only contain
        // the place; one of depth 4 is compared on 3 and lies in it.
        const std::size_t shared = std::min(depth, entry.lowerPieces.size());
        bool allMatch = true;
        for (std::size_t i = 0; i < shared && allMatch; ++i) allMatch = pieceMatches(entry, i);
        if (!allMatch) continue;
        const bool containsEntryPlace = depth < entry.lowerPieces.size();
        // An owned uninstall may take a folder above a Library place; the place itself and what
        // lies in it stay protected.
        if (containsEntryPlace && forOwnedUninstall && entry.startsWithLibrary) continue;
        if (!containsEntryPlace) {
            if (holdsOnly) *holdsOnly = false;
            return entry.entry;
        }
        // Not returned yet, because a later entry may have the path at or in its place, and that
        // result takes precedence.
        if (!held) held = entry.entry;
    }
    if (held && holdsOnly) *holdsOnly = true;
    return held;
}

bool isProtectedFileName(std::string_view name) {
    const std::string lowerName = unicodeLowercased(name);
    for (std::string_view pattern : protectedFileNamePatterns) {
        if (matches(unicodeLowercased(pattern), lowerName)) return true;
    }
    return false;
}

std::vector<SymlinkAlias> symlinkAliases(std::string_view home) {
    const std::string standardHome = fs::standardizePath(home);
    if (standardHome.empty()) return {};
    const std::string resolvedHome = fs::resolveSymlinks(standardHome);
    const bool homeIsLink = resolvedHome != standardHome;
    const std::string lowerResolvedHome = unicodeLowercased(resolvedHome);
    const std::size_t resolvedHomeLength = codePointCount(resolvedHome);

    std::unordered_set<std::string> examined;
    std::vector<SymlinkAlias> aliases;
    for (std::string_view entry : protectedEntries) {
        std::string relative;
        for (std::string_view piece : components(entry)) {
            if (hasWildcard(piece)) break;
            if (!relative.empty()) relative += '/';
            relative += piece;
            // Entries can share leading folders, and each such folder is examined once; `continue`
            // still goes on to the deeper pieces.
            if (!examined.insert(relative).second) continue;

            std::string literal = standardHome + "/" + relative;
            if (!exists(literal)) break;
            std::string resolved = fs::resolveSymlinks(literal);
            const std::string lowerResolved = unicodeLowercased(resolved);
            // Equal paths mean that no link below the home was involved, even when the home itself
            // is one. Below a linked folder the deeper pieces differ as well and get aliases of
            // their own.
            if (lowerResolved == unicodeLowercased(resolvedHome + "/" + relative)) continue;

            // With "/home/u" linked to "/data/u" and "/home/u/x" to "/data/u/y", dropping the 7
            // code points of "/data/u" leaves "/y", so "/home/u/y" is listed beside "/data/u/y".
            if (homeIsLink && fs::isDescendant(lowerResolved, lowerResolvedHome)) {
                std::string throughHome =
                    standardHome + std::string(droppingCodePoints(resolved, resolvedHomeLength));
                // `literal` is copied here and moved in the next line; the other way round this
                // alias would get a moved-from string.
                aliases.push_back({std::move(resolved), literal});
                aliases.push_back({std::move(throughHome), std::move(literal)});
            } else {
                aliases.push_back({std::move(resolved), std::move(literal)});
            }
        }
    }
    return aliases;
}

}  // namespace novra::AIDataProtection
