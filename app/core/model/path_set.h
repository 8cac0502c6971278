#pragma once
// A set of standardised paths that answers, in logarithmic time, whether a path holds a member (a member
// at or below it) or is held by one (a member above it). What keeps each path of a scan offered once, and
// a removal run from moving a folder that holds something it must leave in place.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/model/candidate.h"

namespace novra {

class PathSet {
public:
    PathSet() = default;
    explicit PathSet(const std::vector<std::string>& paths);

    // Adds `path` in its standardised form.
    void insert(std::string_view path);
    bool empty() const { return paths_.empty(); }

    bool contains(std::string_view path) const;
    // A member equals `path` or lies below it.
    bool holdsAtOrBelow(std::string_view path) const;
    // A member lies above `path` (is one of its folders).
    bool holdsAbove(std::string_view path) const;

private:
    std::set<std::string, std::less<>> paths_;
};

// The candidates of `incoming`, in order, that share no bytes with a path already offered: each is left out
// when it is, lies above or lies below a path of `offered` or of an earlier kept item of `incoming`. Where
// two sources of findings are put together, so that each path is offered once and counted once.
std::vector<Candidate> withoutOverlaps(std::vector<Candidate> incoming,
                                       const std::vector<Candidate>& offered);
// The same against the paths of `offered` already gathered, which takes in the paths of the items kept: for
// a caller that gathers them as its findings arrive.
std::vector<Candidate> withoutOverlaps(std::vector<Candidate> incoming, PathSet& offered);

}  // namespace novra
