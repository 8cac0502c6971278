/*
 * Checks the selection helpers on small hand-made lists. The first test reads a selection back as
 * candidates and bytes, the second follows one selection through ticking, Select All twice and
 * unticking.
 */
#include "app/features/maintenance/model/candidate_selection.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// Each call draws a fresh random identifier, so tests must take identifiers from the list they
// built and not from a second call with the same path.
Candidate listed(const std::string& path, std::optional<std::int64_t> size,
                 std::optional<std::string> protection = std::nullopt) {
    return {.id = Uuid::random(),
            .path = path,
            .sizeInBytes = size,
            .category = CleanCategoryID::homebrewCache(),
            .reason = "",
            .protectionReason = std::move(protection),
            .identity = std::nullopt};
}

std::vector<std::string> paths(const std::vector<Candidate>& candidates) {
    std::vector<std::string> result;
    for (const Candidate& candidate : candidates) result.push_back(candidate.path);
    return result;
}

TEST(CandidateSelectionTest, TheTickedCandidatesInListedOrderAndTheirKnownBytes) {
    const std::vector<Candidate> list = {listed("/a", 100), listed("/b", std::nullopt), listed("/c", 20),
                                         listed("/d", 5)};
    // Selected out of order, and with an identifier that is no longer listed.
    const std::set<Uuid> selection = {list[2].id, list[1].id, list[0].id, Uuid::random()};
    EXPECT_EQ(paths(selectedCandidates(list, selection)), (std::vector<std::string>{"/a", "/b", "/c"}));
    // 100 for /a, nothing for /b of unknown size and 20 for /c make 120; the 5 of /d stays out
    // because it is not ticked.
    EXPECT_EQ(selectedBytes(list, selection), 120);
    EXPECT_TRUE(selectedCandidates(list, {}).empty());
    EXPECT_EQ(selectedBytes(list, {}), 0);
}

TEST(CandidateSelectionTest, SelectAllTogglesOverTheUnprotectedOnly) {
    const std::vector<Candidate> list = {listed("/a", 1), listed("/kept", 2, "In use"), listed("/c", 3)};
    const std::set<Uuid> selectable = selectableIDs(list);
    // The protected /kept at index 1 is the one left out.
    EXPECT_EQ(selectable, (std::set<Uuid>{list[0].id, list[2].id}));

    std::set<Uuid> selection = withSelected({}, list[0].id, true);
    EXPECT_EQ(selection, (std::set<Uuid>{list[0].id}));
    // {a} differs from {a, c}, so the first toggle fills the set; the second finds it equal and
    // empties it.
    selection = toggledSelectAll(selection, selectable);
    EXPECT_EQ(selection, selectable);
    selection = toggledSelectAll(selection, selectable);
    EXPECT_TRUE(selection.empty());

    selection = withSelected(selectable, list[2].id, false);
    EXPECT_EQ(selection, (std::set<Uuid>{list[0].id}));
    // Taking out an identifier that is already gone changes nothing.
    EXPECT_EQ(withSelected(selection, list[2].id, false), selection);
}

}  // namespace
}  // namespace novra
