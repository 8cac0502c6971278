#include "app/core/safety/ai_data_protection.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <unordered_set>

#include "app/core/safety/safety_text.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/path_rules.h"

namespace novra::AIDataProtection {

namespace {

using safety_text::components;

struct SplitEntry {
    std::string_view entry;
    bool startsWithLibrary;
    std::vector<std::string> lowerPieces;
};

// Split once per process: the rules run for every proposed item of a scan.
const std::vector<SplitEntry>& splitEntries() {
    static const std::vector<SplitEntry> entries = [] {
        std::vector<SplitEntry> result;
        result.reserve(protectedEntries.size());
        for (std::string_view entry : protectedEntries) {
            SplitEntry split{entry, false, {}};
            const auto pieces = components(entry);
            split.startsWithLibrary = !pieces.empty() && pieces.front() == "Library";
            for (std::string_view piece : pieces) split.lowerPieces.push_back(unicodeLowercased(piece));
            result.push_back(std::move(split));
        }
        return result;
    }();
    return entries;
}

bool matches(const std::string& lowerPattern, const std::string& lowerName) {
    return fnmatch(lowerPattern.c_str(), lowerName.c_str(), 0) == 0;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool hasWildcard(std::string_view piece) { return piece.find_first_of("*?[") != std::string_view::npos; }

}  // namespace

std::optional<std::string_view> isProtected(std::string_view path, std::string_view home,
                                            bool forOwnedUninstall) {
    const std::string standardHome = fs::standardizePath(home);
    if (standardHome.empty()) return std::nullopt;
    const std::string lowerPath = unicodeLowercased(fs::standardizePath(path));
    const std::string lowerHome = unicodeLowercased(standardHome);
    if (!fs::isDescendant(lowerPath, lowerHome)) return std::nullopt;

    std::vector<std::string> rel;
    for (std::string_view piece : components(std::string_view(lowerPath).substr(lowerHome.size() + 1)))
        rel.emplace_back(piece);
    if (rel.empty()) return std::nullopt;

    for (const SplitEntry& entry : splitEntries()) {
        const std::size_t shared = std::min(rel.size(), entry.lowerPieces.size());
        bool allMatch = true;
        for (std::size_t i = 0; i < shared && allMatch; ++i) allMatch = matches(entry.lowerPieces[i], rel[i]);
        if (!allMatch) continue;
        const bool containsEntryPlace = rel.size() < entry.lowerPieces.size();
        if (containsEntryPlace && forOwnedUninstall && entry.startsWithLibrary) continue;
        return entry.entry;
    }
    return std::nullopt;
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
            if (!examined.insert(relative).second) continue;

            std::string literal = standardHome + "/" + relative;
            if (!exists(literal)) break;
            std::string resolved = fs::resolveSymlinks(literal);
            const std::string lowerResolved = unicodeLowercased(resolved);
            if (lowerResolved == unicodeLowercased(resolvedHome + "/" + relative)) continue;

            if (homeIsLink && fs::isDescendant(lowerResolved, lowerResolvedHome)) {
                std::string throughHome =
                    standardHome + std::string(droppingCodePoints(resolved, resolvedHomeLength));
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
