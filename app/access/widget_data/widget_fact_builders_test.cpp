/*
 * Checks the builders directly, without a store: small helpers make candidates, tools, photos and
 * duplicate groups, and each test compares the returned fact or sum with figures worked out by
 * hand. The inputs concentrate on the edges, namely ties, unknown sizes, empty lists, excluded
 * entries and sums beyond the 64-bit maximum. The helpers fill in what the builders read and leave
 * much of the rest at fixed or default values.
 */
#include "app/access/widget_data/widget_fact_builders.h"

#include <gtest/gtest.h>

#include <limits>

namespace novra {
namespace {

using Facts = WidgetFacts;
// The value at which sums are held, used both as input and as expected result.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// A fixed date, so a fact's measuredAt can be compared exactly.
const Date kWhen = Date(std::chrono::seconds(1'700'000'000));

// Only the size varies between cases; nullopt stands for a size that was not measured.
Candidate sized(std::optional<std::int64_t> bytes) {
    Candidate candidate{
        Uuid::random(), "/home/u/.cache/x", std::nullopt, {},          {}, RiskLevel::low, false,
        false,          RemovalMode::trash, std::nullopt, std::nullopt};
    candidate.path = "/home/u/.cache/x";
    candidate.sizeInBytes = bytes;
    return candidate;
}

// The title is what the builder reports as the top item; the rule's id plays no part in the
// result.
CleanCategoryGroup group(const std::string& title, std::vector<std::optional<std::int64_t>> sizes) {
    CleanRule rule;
    rule.id = "user." + title;
    rule.title = title;
    std::vector<Candidate> candidates;
    for (auto size : sizes) candidates.push_back(sized(size));
    return {rule, candidates};
}

// Goes through cleanResultsFact, so cleanTotalsFact, which it calls, is covered by the same table.
TEST(WidgetFactBuildersTest, CleanFactSumsKnownSizesAndNamesTheLargestGroup) {
    struct Case {
        const char* name;
        std::vector<CleanCategoryGroup> groups;
        std::int64_t bytes;
        std::optional<std::string> top;
        std::optional<std::int64_t> topBytes;
    };
    // In the first case the groups sum to 5, 9 and 9: the total is 23, and Caches wins over Mail
    // by coming earlier. In the saturating case Logs is held at the maximum, Caches only equals
    // it, and so Logs stays on top.
    const Case cases[] = {
        {"the first of two largest wins",
         {group("Logs", {5}), group("Caches", {4, 5}), group("Mail", {9})},
         23,
         "Caches",
         9},
        {"unknown sizes add nothing",
         {group("Logs", {std::nullopt, 3}), group("Caches", {std::nullopt})},
         3,
         "Logs",
         3},
        {"all empty: the first group", {group("Logs", {}), group("Caches", {std::nullopt})}, 0, "Logs", 0},
        {"a later larger group beats an empty first",
         {group("Logs", {}), group("Caches", {1})},
         1,
         "Caches",
         1},
        {"sums saturate", {group("Logs", {kMax, 1}), group("Caches", {kMax})}, kMax, "Logs", kMax},
        {"no groups", {}, 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.name);
        auto fact = cleanResultsFact(c.groups, kWhen);
        EXPECT_EQ(fact.category, Facts::Category::clean);
        EXPECT_EQ(fact.recoverableBytes, c.bytes);
        // Turns the expected title into the same optional type as the fact's top item, so absence
        // and value are checked by one comparison.
        EXPECT_EQ(fact.topItem, c.top ? std::optional(Facts::TopItem::label(*c.top)) : std::nullopt);
        EXPECT_EQ(fact.topItemBytes, c.topBytes);
        EXPECT_FALSE(fact.isEstimate);
        EXPECT_EQ(fact.measuredAt, kWhen);
    }
}

// Passing hasTarget as false leaves the targets empty, which makes the builder skip the entry
// whatever its size.
AIDataEntry entry(AIDataCategory category, std::optional<std::int64_t> bytes, bool hasTarget = true) {
    AIDataEntry result;
    result.category = category;
    result.sizeInBytes = bytes;
    if (hasTarget) result.targets = {"/home/u/.tool/cache"};
    return result;
}

// The name is what the fact reports, so a test can expect the string it passed.
AIToolScanResult tool(const std::string& name, std::vector<AIDataEntry> entries) {
    AIToolScanResult result;
    result.tool.id = name;
    result.tool.name = name;
    result.entries = std::move(entries);
    return result;
}

TEST(WidgetFactBuildersTest, AIDataFactCountsOnlyRemovableMeasuredEntries) {
    // Alpha contributes only 5: its 100 bytes are protected, its 50 have no target and its history
    // has no size. Beta and Gamma add 7 each, giving 19, and Beta wins the tie by coming first.
    auto mixed = aiDataResultsFact(
        {tool("Alpha",
              {entry(AIDataCategory::cache, 5), entry(AIDataCategory::protectedData, 100),
               entry(AIDataCategory::models, 50, /*hasTarget=*/false), entry(AIDataCategory::history, {})}),
         tool("Beta", {entry(AIDataCategory::history, 7)}),
         tool("Gamma", {entry(AIDataCategory::models, 7)})},
        kWhen);
    EXPECT_EQ(mixed.category, Facts::Category::aiData);
    EXPECT_EQ(mixed.recoverableBytes, 19);
    EXPECT_EQ(mixed.topItem, Facts::TopItem::label("Beta"));
    EXPECT_EQ(mixed.topItemBytes, 7);
    EXPECT_FALSE(mixed.isEstimate);

    // A tool with nothing countable must leave the top item absent rather than appear with 0
    // bytes.
    auto onlyProtected =
        aiDataResultsFact({tool("Alpha", {entry(AIDataCategory::protectedData, 100)})}, kWhen);
    EXPECT_EQ(onlyProtected.recoverableBytes, 0);
    EXPECT_EQ(onlyProtected.topItem, std::nullopt);
    EXPECT_EQ(onlyProtected.topItemBytes, std::nullopt);
}

// A photo of `bytes` in a file of 1600 x 1200 pixels: the pixels never weigh anything.
PhotoSample photo(const std::string& id, std::int64_t bytes) {
    PhotoSample sample;
    sample.id = id;
    sample.pixelWidth = 1600;
    sample.pixelHeight = 1200;
    sample.byteSize = bytes;
    return sample;
}

PhotoGroup photoGroup(PhotoGroupKind kind, std::vector<PhotoSample> members,
                      std::optional<std::string> keeper) {
    // The group's id is copied from the keeper before the keeper is moved: braces evaluate their
    // elements from left to right. With parentheses the order would not be guaranteed.
    return PhotoGroup{keeper.value_or("blurry"), kind, std::move(members), std::move(keeper)};
}

TEST(WidgetFactBuildersTest, PhotosFactLeavesKeepersOutAndNamesTheKindThatFreesMost) {
    // The keeper k is left out, so 79'000 + 81'000 + 80'000 gives 240'000 over 3 photos.
    auto similar = photosFact(
        {photoGroup(PhotoGroupKind::similar,
                    {photo("k", 79'000), photo("a", 79'000), photo("b", 81'000), photo("c", 80'000)}, "k")},
        kWhen);
    EXPECT_EQ(similar.category, Facts::Category::photos);
    EXPECT_EQ(similar.recoverableBytes, 240'000);
    EXPECT_EQ(similar.topItem, Facts::TopItem::photos(Facts::PhotoKind::similar, 3));
    EXPECT_EQ(similar.topItemBytes, 240'000);
    EXPECT_FALSE(similar.isEstimate);

    // The blurry group has no keeper, so all its photos count; a keeper id matching no member spares none.
    auto mixed = photosFact({photoGroup(PhotoGroupKind::duplicates, {photo("k", 10), photo("a", 20)}, "k"),
                             photoGroup(PhotoGroupKind::blurry, {photo("x", 3000), photo("y", 4000)}, {}),
                             photoGroup(PhotoGroupKind::duplicates, {photo("p", 5), photo("q", 7)}, "gone")},
                            kWhen);
    // Two groups of duplicates merge into 3 photos and 32 bytes: 20 from the first, where k is
    // kept, and 5 + 7 from the second. The blurry kind has only 2 photos but 7000 bytes, so it
    // shows that bytes decide, not the number of photos.
    EXPECT_EQ(mixed.recoverableBytes, 20 + 5 + 7 + 3000 + 4000);
    EXPECT_EQ(mixed.topItem, Facts::TopItem::photos(Facts::PhotoKind::blurry, 2));
    EXPECT_EQ(mixed.topItemBytes, 7000);

    // Members whose size is unknown still make their kind the top item.
    auto unknown =
        photosFact({photoGroup(PhotoGroupKind::duplicates, {photo("k", 0), photo("a", 0)}, "k")}, kWhen);
    // One removable photo of unknown size gives a total of 0 yet a count of 1, and the count is
    // what lets the kind compete.
    EXPECT_EQ(unknown.recoverableBytes, 0);
    EXPECT_EQ(unknown.topItem, Facts::TopItem::photos(Facts::PhotoKind::duplicates, 1));

    // A group holding nothing but its keeper has no removable photo, so its kind does not compete
    // and no top item is set.
    auto none = photosFact({photoGroup(PhotoGroupKind::similar, {photo("k", 10)}, "k")}, kWhen);
    EXPECT_EQ(none.recoverableBytes, 0);
    EXPECT_EQ(none.topItem, std::nullopt);
    EXPECT_EQ(none.topItemBytes, std::nullopt);
}

TEST(WidgetFactBuildersTest, PhotoFileBytesAddsTheFilesSizesAndNeverWraps) {
    EXPECT_EQ(photoFileBytes({}), 0);
    EXPECT_EQ(photoFileBytes({photo("a", 79'000), photo("b", 353'000)}), 432'000);
    // The negative size must be skipped, not subtracted: adding it would give 5 instead of 10.
    EXPECT_EQ(photoFileBytes({photo("a", -5), photo("b", 0), photo("c", 10)}), 10);
    EXPECT_EQ(photoFileBytes({photo("a", kMax), photo("b", 1)}), kMax);
}

// The files are default-made, since the builder uses only their number and the size of one copy.
DuplicateGroup duplicates(std::size_t files, std::int64_t size) {
    DuplicateGroup group;
    group.sizeInBytes = size;
    group.files.resize(files);
    return group;
}

TEST(WidgetFactBuildersTest, DuplicatesFactCountsTheSpareCopies) {
    // The spare copies are 2 × 10 + 1 × 7 = 27. The group without files adds no bytes, though it
    // still counts among the 3 groups.
    auto fact = duplicateGroupsFact({duplicates(3, 10), duplicates(2, 7), duplicates(0, 50)}, kWhen);
    EXPECT_EQ(fact.category, Facts::Category::duplicates);
    EXPECT_EQ(fact.recoverableBytes, 27);
    EXPECT_EQ(fact.topItem, Facts::TopItem::duplicateGroups(3));
    EXPECT_EQ(fact.topItemBytes, std::nullopt);
    EXPECT_FALSE(fact.isEstimate);

    // Two spare copies of the maximum size overflow the product itself, so this reaches the limit
    // in the multiplication rather than in the sum.
    EXPECT_EQ(duplicateGroupsFact({duplicates(3, kMax)}, kWhen).recoverableBytes, kMax);
    auto none = duplicateGroupsFact({}, kWhen);
    EXPECT_EQ(none.recoverableBytes, 0);
    EXPECT_EQ(none.topItem, std::nullopt);
}

TEST(WidgetFactBuildersTest, FreedBytesCountTrashedAndRemovedItemsOfKnownSize) {
    auto result = [](OperationOutcome outcome, std::optional<std::int64_t> size) {
        return OperationResult{sized(size), std::move(outcome), kWhen};
    };
    // Each size has its own decimal place, so a wrongly counted outcome would show in the sum.
    // Only 10 and 5 count; the trashed item without a size adds nothing.
    EXPECT_EQ(freedBytes({result(OperationOutcome::trashed(), 10),
                          result(OperationOutcome::removedPermanently(), 5),
                          result(OperationOutcome::trashed(), std::nullopt),
                          result(OperationOutcome::skippedMissing(), 100),
                          result(OperationOutcome::refusedProtected("no"), 1000),
                          result(OperationOutcome::failed("io"), 10000)}),
              15);
    EXPECT_EQ(freedBytes({}), 0);
    // Two items at the maximum would wrap if they were added plainly.
    EXPECT_EQ(
        freedBytes({result(OperationOutcome::trashed(), kMax), result(OperationOutcome::trashed(), kMax)}),
        kMax);
}

TEST(WidgetFactBuildersTest, TrashSizeOnlyFromAnExactUsableReading) {
    struct Case {
        bool trustworthy, readable, approximate, kept;
    };
    // One reading passes all three conditions; each of the others breaks exactly one, so no
    // condition can hide behind another.
    for (auto c : {Case{true, true, false, true}, Case{false, true, false, false},
                   Case{true, false, false, false}, Case{true, true, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.trustworthy << c.readable << c.approximate);
        // The item count comes first here and the byte total second, while TrashSize takes them
        // the other way round. The different values 4 and 4096 reveal a swap.
        TrashScanner::Summary summary{4, 4096, c.trustworthy, c.readable, c.approximate};
        auto trash = trashSizeFact(summary, kWhen);
        EXPECT_EQ(trash, c.kept ? std::optional(Facts::TrashSize{4096, 4, kWhen}) : std::nullopt);
    }
}

}  // namespace
}  // namespace novra
