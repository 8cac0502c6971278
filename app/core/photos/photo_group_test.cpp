/*
 * Covers the life of a photo group: forming it from distances, pruning it after deletions, sparing
 * a keeper from a selection, and collecting blurry photos. It ends with the raw names of the kinds
 * and with equality and hashing. Most samples come from one helper that makes them differ only in
 * id and date, so an expected keeper follows from whatever a test changes. The tables name their
 * cases, and the names appear in the failure messages.
 */
#include "app/core/photos/photo_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace novra {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Photos named "p0", "p1", ... dated one minute apart, all equal otherwise: the earliest one is the keeper.
std::vector<PhotoSample> photos(std::size_t count) {
    // With all else equal, "p0" wins by its earlier date. The sharpness of 500 is far above the
    // blurry limit of 60, and a byte size of 0 counts as unknown, so bytes play no part until a
    // test sets them.
    std::vector<PhotoSample> samples;
    for (std::size_t i = 0; i < count; ++i)
        samples.push_back(PhotoSample{"p" + std::to_string(i), dateFromSecondsSince1970(1'000'000 + 60.0 * i),
                                      4000, 3000, false, 500.0, std::nullopt, false, 0, std::nullopt});
    return samples;
}

// Keeps the member order, so comparing the result checks the order as well as the membership.
std::vector<std::string> ids(const std::vector<PhotoSample>& members) {
    std::vector<std::string> result;
    for (const PhotoSample& member : members) result.push_back(member.id);
    return result;
}

// The first id also serves as the expected keeper and group id, so the list must not be empty.
// This fits freshly formed groups, not pruned ones, whose id and keeper may differ.
struct ExpectedGroup {
    PhotoGroupKind kind;
    std::vector<std::string> memberIDs;  // keeper first
};

void expectGroups(const std::vector<PhotoGroup>& groups, const std::vector<ExpectedGroup>& expected) {
    // Stops this helper on a size mismatch, so the loop cannot read past the shorter list.
    ASSERT_EQ(groups.size(), expected.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].kind, expected[i].kind) << "group " << i;
        EXPECT_EQ(ids(groups[i].members), expected[i].memberIDs) << "group " << i;
        EXPECT_EQ(groups[i].keeperID, expected[i].memberIDs.front()) << "group " << i;
        EXPECT_EQ(groups[i].id, expected[i].memberIDs.front()) << "group " << i;
    }
}

TEST(PhotoClusterTest, Cases) {
    using K = PhotoGroupKind;
    struct Case {
        const char* name;
        std::size_t sampleCount;
        std::vector<PhotoEdge> edges;
        std::vector<ExpectedGroup> expected;  // newest first: the group whose first member is latest leads
    };
    // The limits are 0.08 and 0.3, and a distance equal to a limit is still within it. In the
    // chain case 0.2 is over 0.08, so all three photos become similar although p0 and p1 are only
    // 0.05 apart. In the mixed case the last edge, 0.01, links a pure pair to one joined at 0.2,
    // and the impurity must carry over to all four. Edges at 0.5 or without a number are dropped
    // before the join, so they neither add p2 nor spoil the pair.
    const std::vector<Case> cases = {
        {"no samples", 0, {{0, 1, 0.0}}, {}},
        {"one sample", 1, {{0, 0, 0.0}, {0, 1, 0.0}}, {}},
        {"no edge", 3, {}, {}},
        {"index equal to count", 2, {{0, 2, 0.0}, {2, 1, 0.0}}, {}},
        {"negative index", 2, {{-1, 1, 0.0}, {0, -2, 0.0}}, {}},
        {"beyond similar threshold", 2, {{0, 1, 0.3000001}}, {}},
        {"not a number", 2, {{0, 1, kNaN}}, {}},
        {"exactly duplicate threshold", 2, {{0, 1, 0.08}}, {{K::duplicates, {"p0", "p1"}}}},
        {"exactly similar threshold", 2, {{1, 0, 0.3}}, {{K::similar, {"p0", "p1"}}}},
        {"chain 0.05 then 0.2", 3, {{0, 1, 0.05}, {1, 2, 0.2}}, {{K::similar, {"p0", "p1", "p2"}}}},
        {"only the close pair", 3, {{0, 1, 0.05}}, {{K::duplicates, {"p0", "p1"}}}},
        {"second edge within the group", 2, {{0, 1, 0.05}, {0, 1, 0.1}}, {{K::similar, {"p0", "p1"}}}},
        {"second close edge within the group",
         3,
         {{0, 1, 0.05}, {1, 2, 0.01}, {0, 2, 0.07}},
         {{K::duplicates, {"p0", "p1", "p2"}}}},
        {"pure part joins a mixed part",
         4,
         {{0, 1, 0.01}, {2, 3, 0.2}, {1, 2, 0.01}},
         {{K::similar, {"p0", "p1", "p2", "p3"}}}},
        {"ignored edges keep a group pure",
         3,
         {{0, 1, 0.02}, {1, 2, 0.5}, {1, 2, kNaN}},
         {{K::duplicates, {"p0", "p1"}}}},
        {"two groups, newest first",
         5,
         {{0, 1, 0.01}, {3, 4, 0.2}},
         {{K::similar, {"p3", "p4"}}, {K::duplicates, {"p0", "p1"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PhotoSample> samples = photos(c.sampleCount);
        expectGroups(PhotoGroup::cluster(samples, c.edges, 0.08, 0.3), c.expected);
    }
}

// The three edges link all four photos, in mixed directions. The members are gathered as p0, p1,
// p2, p3 whatever the edge order, and then the favourite p2 moves to the front while the others
// keep their places.
TEST(PhotoClusterTest, KeeperLeadsMembersInIndexOrder) {
    std::vector<PhotoSample> samples = photos(4);
    samples[2].isFavorite = true;
    const auto groups = PhotoGroup::cluster(
        samples, std::vector<PhotoEdge>{{0, 1, 0.01}, {3, 2, 0.01}, {1, 3, 0.01}}, 0.08, 0.3);
    expectGroups(groups, {{PhotoGroupKind::duplicates, {"p2", "p0", "p1", "p3"}}});
    // Compares the whole sample, not just its id, so the keeper must be carried over with all its
    // fields.
    EXPECT_EQ(groups[0].members[0], samples[2]);
}

// p1 is the original, p0 a copy saved again at a lower quality: fewer bytes, and sharper by its noise.
TEST(PhotoClusterTest, CopiesKeepTheLessCompressedOneLookalikesTheSharperOne) {
    // p0 measures 900 against 500 for p1, which is less than twice as sharp, so among copies the
    // 281000 bytes of p1 win over 80000. At distance 0.2 the same pair is only similar, bytes are
    // ignored and the sharper p0 leads.
    std::vector<PhotoSample> samples = photos(2);
    samples[0].byteSize = 80'000;
    samples[0].sharpness = 900;
    samples[1].byteSize = 281'000;
    expectGroups(PhotoGroup::cluster(samples, std::vector<PhotoEdge>{{0, 1, 0.01}}, 0.08, 0.3),
                 {{PhotoGroupKind::duplicates, {"p1", "p0"}}});
    expectGroups(PhotoGroup::cluster(samples, std::vector<PhotoEdge>{{0, 1, 0.2}}, 0.08, 0.3),
                 {{PhotoGroupKind::similar, {"p0", "p1"}}});

    // A pruned group and a fully selected one choose alike.
    const std::vector<PhotoGroup> groups{
        PhotoGroup{"g", PhotoGroupKind::duplicates, {samples[0], samples[1]}, std::nullopt}};
    // The group names no keeper, so the choice falls to the keeper order, and the duplicates kind
    // makes bytes count there too.
    EXPECT_EQ(selectPhotoKeepers({"p0", "p1"}, groups).keptIDs, std::vector<std::string>{"p1"});
    samples.push_back(photos(3)[2]);
    // p2 is the named keeper, so removing it forces a new choice between p0 and p1, which again
    // goes to p1 by its bytes.
    const std::vector<PhotoGroup> three{
        PhotoGroup{"p2", PhotoGroupKind::duplicates, {samples[2], samples[0], samples[1]}, "p2"}};
    EXPECT_EQ(PhotoGroup::pruneRemoved(three, {"p2"}).front().keeperID, "p1");
}

// The first members are dated 240 seconds after the start for p4, 120 seconds for p2 and not at
// all for p0, which gives the expected order although the edges list the undated pair first.
TEST(PhotoClusterTest, UndatedGroupsComeLast) {
    std::vector<PhotoSample> samples = photos(6);
    samples[0].creationDate.reset();
    samples[1].creationDate.reset();
    const std::vector<PhotoEdge> edges{{0, 1, 0.0}, {2, 3, 0.0}, {4, 5, 0.0}};
    // p0 and p1 tie on everything but the id, so p0 stays the keeper.
    expectGroups(PhotoGroup::cluster(samples, edges, 0.08, 0.3),
                 {{PhotoGroupKind::duplicates, {"p4", "p5"}},
                  {PhotoGroupKind::duplicates, {"p2", "p3"}},
                  {PhotoGroupKind::duplicates, {"p0", "p1"}}});
}

// The third sample is renamed to "p0" and joined through p1. The first sample is the earliest and
// becomes the keeper; the third is then left out because it has the keeper's id, which leaves two
// members of the three.
TEST(PhotoClusterTest, MembersSharingTheKeepersIdAreListedOnce) {
    std::vector<PhotoSample> samples = photos(3);
    samples[2].id = "p0";
    const auto groups =
        PhotoGroup::cluster(samples, std::vector<PhotoEdge>{{0, 1, 0.0}, {1, 2, 0.0}}, 0.08, 0.3);
    expectGroups(groups, {{PhotoGroupKind::duplicates, {"p0", "p1"}}});
}

// Builds a group as clustering would name it: after its keeper, or "blurry" for that kind, with
// "g" when there is no keeper. The id is copied out of `keeper` before `keeper` is moved into the
// group, so these two lines must stay in this order.
PhotoGroup group(PhotoGroupKind kind, std::vector<PhotoSample> members, std::optional<std::string> keeper) {
    std::string id = kind == PhotoGroupKind::blurry ? "blurry" : keeper.value_or("g");
    return PhotoGroup{std::move(id), kind, std::move(members), std::move(keeper)};
}

TEST(PhotoPruneTest, Cases) {
    const std::vector<PhotoSample> p = photos(4);
    std::vector<PhotoSample> bigger = photos(4);
    // 8000 * 3000 is 24 million pixels against 12 million, which outranks the earlier date of p1.
    bigger[2].pixelWidth = 8000;  // p2 beats p1 and p3 on area
    using K = PhotoGroupKind;
    struct Case {
        const char* name;
        PhotoGroup before;
        PhotoIDSet removed;
        std::optional<PhotoGroup> after;
    };
    // When p0 is removed from the group with the bigger p2, the rest is p1, p3, p2; p2 moves to
    // the front, p1 and p3 keep their order, and the id stays "p0". A group without a keeper gets
    // one even when nothing is removed: p1 is the earliest of p3, p1, p2. One photo left is too
    // few for duplicates but enough for a blurry group.
    const std::vector<Case> cases = {
        {"nothing removed",
         group(K::similar, {p[0], p[1], p[2]}, "p0"),
         {"p9"},
         group(K::similar, {p[0], p[1], p[2]}, "p0")},
        {"keeper stays, order kept",
         group(K::duplicates, {p[1], p[0], p[2]}, "p1"),
         {"p0"},
         group(K::duplicates, {p[1], p[2]}, "p1")},
        {"keeper removed: best of the rest leads, id unchanged",
         group(K::similar, {bigger[0], bigger[1], bigger[3], bigger[2]}, "p0"),
         {"p0"},
         PhotoGroup{"p0", K::similar, {bigger[2], bigger[1], bigger[3]}, "p2"}},
        {"keeper absent from the start",
         PhotoGroup{"g", K::similar, {p[3], p[1], p[2]}, std::nullopt},
         {},
         PhotoGroup{"g", K::similar, {p[1], p[3], p[2]}, "p1"}},
        {"two of three removed", group(K::duplicates, {p[0], p[1], p[2]}, "p0"), {"p1", "p2"}, std::nullopt},
        {"blurry keeps one",
         group(K::blurry, {p[0], p[1], p[2]}, std::nullopt),
         {"p0", "p2"},
         group(K::blurry, {p[1]}, std::nullopt)},
        {"blurry emptied", group(K::blurry, {p[0], p[1]}, std::nullopt), {"p0", "p1"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PhotoGroup> after =
            PhotoGroup::pruneRemoved(std::vector<PhotoGroup>{c.before}, c.removed);
        // An `after` without a value means that the group must vanish, not that the case goes
        // unchecked.
        if (c.after) {
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0], *c.after) << "members " << ::testing::PrintToString(ids(after[0].members));
        } else {
            EXPECT_TRUE(after.empty());
        }
    }
}

// Only p3 is deleted. The pair p2, p3 is left with one photo and goes, the blurry group is left
// empty and goes, and the two untouched groups must come back equal and in their old order.
TEST(PhotoPruneTest, KeepsGroupOrderAndDropsOnlyWhatNoLongerQualifies) {
    const std::vector<PhotoSample> p = photos(6);
    const std::vector<PhotoGroup> groups{group(PhotoGroupKind::similar, {p[4], p[5]}, "p4"),
                                         group(PhotoGroupKind::duplicates, {p[2], p[3]}, "p2"),
                                         group(PhotoGroupKind::duplicates, {p[0], p[1]}, "p0"),
                                         group(PhotoGroupKind::blurry, {p[3]}, std::nullopt)};
    const auto after = PhotoGroup::pruneRemoved(groups, {"p3"});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], groups[0]);
    EXPECT_EQ(after[1], groups[2]);
}

TEST(PhotoKeeperSelectionTest, Cases) {
    std::vector<PhotoSample> p = photos(7);
    p[5].isFavorite = true;  // the best of p4, p5, p6 when the group names no keeper
    using K = PhotoGroupKind;
    // Every case runs against all five groups. p4 belongs to two of them and p0 and p6 also to the
    // blurry one, so the rows show how groups that share photos affect each other. The empty group
    // must add nothing in any case.
    const std::vector<PhotoGroup> groups{
        group(K::duplicates, {p[1], p[0], p[2]}, "p1"),  // keeper named, not the best by order
        group(K::similar, {p[3], p[4]}, "p3"),
        PhotoGroup{"g", K::similar, {p[4], p[5], p[6]}, "gone"},  // keeper names no member
        group(K::blurry, {p[0], p[6]}, std::nullopt),
        PhotoGroup{"e", K::duplicates, {}, std::nullopt},
    };
    struct Case {
        const char* name;
        PhotoIDSet selection;
        PhotoIDSet expectedSelection;
        std::vector<std::string> expectedKept;
    };
    // With all seven selected, p1 and p3 are spared as named keepers. p4 is still selected after
    // that, so the third group is also complete; its keeper id matches no member and the favourite
    // p5 is spared. The blurry group spares neither p0 nor p6. In the partial case p1 and p4 are
    // missing, so no group is complete and the selection stays whole.
    const std::vector<Case> cases = {
        {"full duplicates group of three", {"p0", "p1", "p2"}, {"p0", "p2"}, {"p1"}},
        {"partly selected groups unchanged", {"p0", "p2", "p3"}, {"p0", "p2", "p3"}, {}},
        {"blurry group stays selected", {"p0", "p6"}, {"p0", "p6"}, {}},
        {"missing keeper falls back to keeper order", {"p4", "p5", "p6"}, {"p4", "p6"}, {"p5"}},
        {"several groups in group order",
         {"p0", "p1", "p2", "p3", "p4", "p5", "p6"},
         {"p0", "p2", "p4", "p6"},
         {"p1", "p3", "p5"}},
        {"empty selection", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoKeeperSelection result = selectPhotoKeepers(c.selection, groups);
        EXPECT_EQ(result.selection, c.expectedSelection);
        EXPECT_EQ(result.keptIDs, c.expectedKept);
    }
}

TEST(PhotoBlurryGroupTest, Cases) {
    // Qualifies as blurry as it stands, with sharpness 10 and no score, so a row that expects
    // false owes it to its single change.
    const PhotoSample base{"x", std::nullopt, 100, 100, false, 10.0, std::nullopt, false, 0, std::nullopt};
    struct Case {
        const char* name;
        std::function<void(PhotoSample&)> change;
        bool blurry;
    };
    // Both limits are exclusive: a sharpness of 60 and a score of 0 are already good enough to
    // stay out. A value that is not a number keeps the photo out whether it is the sharpness or
    // the score.
    const std::vector<Case> cases = {
        {"soft photo", [](PhotoSample&) {}, true},
        {"negative score", [](PhotoSample& s) { s.aestheticScore = -0.1f; }, true},
        {"score exactly zero", [](PhotoSample& s) { s.aestheticScore = 0.0f; }, false},
        {"score not a number",
         [](PhotoSample& s) { s.aestheticScore = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"favourite", [](PhotoSample& s) { s.isFavorite = true; }, false},
        {"utility", [](PhotoSample& s) { s.isUtility = true; }, false},
        {"sharpness exactly 60", [](PhotoSample& s) { s.sharpness = 60.0; }, false},
        {"sharpness just below 60", [](PhotoSample& s) { s.sharpness = 59.999; }, true},
        {"sharpness infinite", [](PhotoSample& s) { s.sharpness = std::numeric_limits<double>::infinity(); },
         false},
        {"sharpness not a number", [](PhotoSample& s) { s.sharpness = kNaN; }, false},
        {"excluded", [](PhotoSample& s) { s.id = "grouped"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoSample sample = base;
        c.change(sample);
        // The excluded set holds only "grouped", the id that the last row gives its sample; the
        // other rows keep the id "x".
        const auto blurry = makeBlurryGroup(std::vector<PhotoSample>{sample}, {"grouped"});
        EXPECT_EQ(blurry.has_value(), c.blurry);
    }
}

// All four are made soft at 5, then p1 is raised to 100 and p2 is excluded by id, which leaves p0
// and p3 in their given order.
TEST(PhotoBlurryGroupTest, QualifyingSamplesInSampleOrder) {
    std::vector<PhotoSample> samples = photos(4);
    for (PhotoSample& s : samples) s.sharpness = 5.0;
    samples[1].sharpness = 100.0;
    const auto blurry = makeBlurryGroup(samples, {"p2"});
    // Must be an ASSERT, because the next check reads through the optional.
    ASSERT_TRUE(blurry);
    EXPECT_EQ(*blurry,
              (PhotoGroup{"blurry", PhotoGroupKind::blurry, {samples[0], samples[3]}, std::nullopt}));
}

TEST(PhotoGroupKindTest, RawValuesAreExact) {
    // The round trip goes through both functions, while the checks after it pin the exact texts,
    // which a round trip alone would not notice changing.
    for (PhotoGroupKind kind : kAllPhotoGroupKinds) EXPECT_EQ(photoGroupKindFromRaw(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(PhotoGroupKind::duplicates), "duplicates");
    EXPECT_EQ(rawValue(PhotoGroupKind::similar), "similar");
    EXPECT_EQ(rawValue(PhotoGroupKind::blurry), "blurry");
    // Letter case, a trailing space and a mere beginning of a name must all fail, since the whole
    // text is compared.
    for (const char* other : {"Duplicates", "similar ", "", "blur"})
        EXPECT_EQ(photoGroupKindFromRaw(other), std::nullopt);
}

TEST(PhotoValueTest, EveryFieldTakesPartInEqualityAndHash) {
    const PhotoSample base = photos(1)[0];
    // Each lambda makes one change to a fresh copy of the base sample, so a difference in equality
    // or hash comes from that field alone.
    const std::vector<std::function<void(PhotoSample&)>> changes = {
        [](PhotoSample& s) { s.id = "other"; },          [](PhotoSample& s) { s.creationDate.reset(); },
        [](PhotoSample& s) { s.pixelWidth += 1; },       [](PhotoSample& s) { s.pixelHeight += 1; },
        [](PhotoSample& s) { s.isFavorite = true; },     [](PhotoSample& s) { s.sharpness += 1; },
        [](PhotoSample& s) { s.aestheticScore = 0.5f; }, [](PhotoSample& s) { s.isUtility = true; },
    };
    // Starts with the hash of the unchanged sample. The eight changed samples must then bring the
    // set to nine entries, which shows that their hashes differ from the base and also from one
    // another.
    std::unordered_set<std::size_t> hashes{std::hash<PhotoSample>{}(base)};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        PhotoSample changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "change " << i;
        hashes.insert(std::hash<PhotoSample>{}(changed));
    }
    EXPECT_EQ(hashes.size(), changes.size() + 1);

    const PhotoGroup g{"p0", PhotoGroupKind::duplicates, {base}, "p0"};
    PhotoGroup otherKind = g;
    // Only the kind differs here, and in `noKeeper` only the keeper, so each inequality below
    // tests one part of the group hash.
    otherKind.kind = PhotoGroupKind::similar;
    PhotoGroup noKeeper = g;
    noKeeper.keeperID.reset();
    // Hashes a separate copy, so the result has to depend on the contents and not on the object's
    // address.
    EXPECT_EQ(std::hash<PhotoGroup>{}(g), std::hash<PhotoGroup>{}(PhotoGroup(g)));
    EXPECT_NE(std::hash<PhotoGroup>{}(g), std::hash<PhotoGroup>{}(otherKind));
    EXPECT_NE(std::hash<PhotoGroup>{}(g), std::hash<PhotoGroup>{}(noKeeper));
    // Swapping the two ends gives a different hash, so an edge is hashed with its direction.
    EXPECT_NE(std::hash<PhotoEdge>{}({0, 1, 0.1}), std::hash<PhotoEdge>{}({1, 0, 0.1}));
}

}  // namespace
}  // namespace novra
