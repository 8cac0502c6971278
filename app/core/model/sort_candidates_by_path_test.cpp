/*
 * Checks the order of leftover candidates on one small list that mixes letter case, numbers and a
 * repeated path.
 */
#include "app/core/model/sort_candidates_by_path.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// The reason serves as a label that tells two candidates with the same path apart after sorting.
Candidate candidateAt(std::string path, std::string reason = {}) {
    Candidate candidate{.id = Uuid::random(),
                        .path = std::move(path),
                        .sizeInBytes = std::nullopt,
                        .category = CleanCategoryID::orphansAppData(),
                        .reason = std::move(reason),
                        .protectionReason = std::nullopt,
                        .identity = std::nullopt};
    return candidate;
}

TEST(SortCandidatesByPathTest, SortsLikeAFileBrowserAndKeepsEqualPathsInOrder) {
    std::vector<Candidate> candidates{
        candidateAt("/h/Library/b10"),         candidateAt("/h/Library/B2"),
        candidateAt("/h/Library/a", "first"),  candidateAt("/h/Library/Zeta"),
        candidateAt("/h/Library/a", "second"),
    };
    sortCandidatesByPath(candidates);

    std::vector<std::string> order;
    for (const Candidate& c : candidates) order.push_back(c.path + (c.reason.empty() ? "" : " " + c.reason));
    // Plain byte order would put "B2" and "Zeta" before "a", and "b10" before a lowercase "b2".
    // Here case is ignored and 2 comes before 10, while "first" stays ahead of "second" because
    // their paths are equal.
    EXPECT_EQ(order, (std::vector<std::string>{"/h/Library/a first", "/h/Library/a second", "/h/Library/B2",
                                               "/h/Library/b10", "/h/Library/Zeta"}));
}

}  // namespace
}  // namespace novra
