/*
 * Answers overlap questions between paths by keeping them standardised in an ordered set. Looking
 * below a path takes one ordered search, and looking above it takes one lookup per parent folder.
 * withoutOverlaps uses both to filter candidates, adding each kept path to the set so that it also
 * blocks later ones.
 */
#include "app/core/model/path_set.h"

#include <utility>

#include "platform/fs/path_rules.h"

namespace novra {

PathSet::PathSet(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) insert(path);
}

void PathSet::insert(std::string_view path) {
    std::string standard = fs::standardizePath(path);
    // A path that standardises to nothing is dropped, so the set never holds an empty member.
    if (!standard.empty()) paths_.insert(std::move(standard));
}

bool PathSet::contains(std::string_view path) const { return paths_.contains(fs::standardizePath(path)); }

bool PathSet::holdsAtOrBelow(std::string_view path) const {
    const std::string standard = fs::standardizePath(path);
    if (standard.empty()) return false;
    // The root needs its own answer: adding a slash would search for "//", which no standardised
    // member begins with.
    if (standard == "/") return !paths_.empty();
    if (paths_.contains(standard)) return true;
    // Members below `standard` sort right after "standard/"; siblings such as "standard-x" sort before it.
    const std::string folder = standard + '/';
    // Finds the first member not before "standard/"; if that one lacks the prefix, no member has
    // it.
    const auto next = paths_.lower_bound(folder);
    return next != paths_.end() && next->starts_with(folder);
}

bool PathSet::holdsAbove(std::string_view path) const {
    const std::string standard = fs::standardizePath(path);
    if (standard.empty() || standard == "/") return false;
    if (paths_.contains(std::string_view("/"))) return true;
    // Tries each parent but not the path itself: "/h/Logs/x" looks up "/h" and then "/h/Logs".
    // Starting at 1 skips the root, handled above.
    for (std::size_t slash = standard.find('/', 1); slash != std::string::npos;
         slash = standard.find('/', slash + 1)) {
        if (paths_.contains(std::string_view(standard).substr(0, slash))) return true;
    }
    return false;
}

std::vector<Candidate> withoutOverlaps(std::vector<Candidate> incoming,
                                       const std::vector<Candidate>& offered) {
    PathSet taken;
    for (const Candidate& candidate : offered) taken.insert(candidate.path);
    return withoutOverlaps(std::move(incoming), taken);
}

std::vector<Candidate> withoutOverlaps(std::vector<Candidate> incoming, PathSet& offered) {
    std::vector<Candidate> kept;
    kept.reserve(incoming.size());
    for (Candidate& candidate : incoming) {
        // The earlier item wins: once "/h/a/b" is kept, a later "/h/a" is left out.
        if (offered.holdsAtOrBelow(candidate.path) || offered.holdsAbove(candidate.path)) continue;
        // Must come before the move, which takes the path out of the candidate.
        offered.insert(candidate.path);
        kept.push_back(std::move(candidate));
    }
    return kept;
}

}  // namespace novra
