/*
 * Checks both halves of the conversion from entry to candidate. One test fills in the entry's
 * fields and expects them unchanged in the candidate; the other gives a path alone and looks at
 * the defaults and at the values the conversion sets itself.
 */
#include "app/ui/tasks/trash_candidate.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(TrashCandidateTest, TheEntrysFactsAndIdentityReachTheCandidate) {
    const fs::EntryIdentity identity(fs::FileIdentity{.device = 41, .inode = 977}, fs::EntryKind::directory);
    // Risk and the rebuildable flag differ from their defaults (moderate, false), so a field the
    // conversion forgot would show.
    const Candidate candidate = trashCandidateFor(ReviewedEntry{.path = "/home/u/code/p/target",
                                                                .sizeInBytes = 4096,
                                                                .identity = identity,
                                                                .category = CleanCategoryID{"projects"},
                                                                .reason = "Build artifact",
                                                                .risk = RiskLevel::low,
                                                                .isRebuildable = true});
    EXPECT_EQ(candidate.path, "/home/u/code/p/target");
    EXPECT_EQ(candidate.sizeInBytes, 4096);
    // Asserted first because the next line dereferences the optional.
    ASSERT_TRUE(candidate.identity.has_value());
    EXPECT_EQ(*candidate.identity, identity);
    EXPECT_EQ(candidate.category.rawValue, "projects");
    EXPECT_EQ(candidate.reason, "Build artifact");
    EXPECT_EQ(candidate.risk, RiskLevel::low);
    EXPECT_TRUE(candidate.isRebuildable);
}

TEST(TrashCandidateTest, EveryCandidateGoesToTheTrashUnprotectedWithoutAdministratorAndAFreshID) {
    const ReviewedEntry entry{.path = "/home/u/a.bin"};
    // Passing the named entry copies it, so the second call starts from the same intact path.
    const Candidate first = trashCandidateFor(entry);
    const Candidate second = trashCandidateFor(entry);
    EXPECT_EQ(first.removalMode, RemovalMode::trash);
    EXPECT_FALSE(first.requiresAdmin);
    EXPECT_FALSE(first.protectionReason.has_value());
    EXPECT_FALSE(first.identity.has_value());
    EXPECT_FALSE(first.sizeInBytes.has_value());
    EXPECT_EQ(first.risk, RiskLevel::moderate);
    // Equal input gives different ids, so the id is not derived from the path.
    EXPECT_NE(first.id, second.id);
}

}  // namespace
}  // namespace novra
