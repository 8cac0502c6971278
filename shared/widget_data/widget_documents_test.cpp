/*
 * Checks the JSON form of the three widget documents against tables of literal texts and
 * hand-built values, in both directions. The snapshot and the history are all or nothing: one bad
 * value makes the document unreadable. The facts instead lose just the broken part. Further tests
 * cover how the history gathers one point a day and the size above which no document is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "shared/widget_data/widget_facts.h"
#include "shared/widget_data/widget_free_space_history.h"
#include "shared/widget_data/widget_json.h"
#include "shared/widget_data/widget_snapshot.h"

namespace novra {
namespace {

using namespace std::chrono;
using Json = nlohmann::json;

// 2001-01-01 plus the given seconds, the documents' own reference date.
Date at2001(double seconds) {
    // 978307200 is the Unix time of 2001-01-01 00:00 UTC. The given seconds are cut to whole
    // microseconds before they are added, so 700000000.25 adds 700,000,000,250,000 microseconds
    // and a negative value gives a date before 2001.
    return Date(duration_cast<Date::duration>(std::chrono::seconds(978307200) +
                                              duration_cast<microseconds>(duration<double>(seconds))));
}

// Collects only the top-level keys, in a set, so that the order in which they were written does
// not matter. Text that is not JSON throws and fails the test.
std::set<std::string> keysOf(const std::string& text) {
    std::set<std::string> keys;
    const Json document = Json::parse(text);
    for (const auto& [key, value] : document.items()) keys.insert(key);
    return keys;
}

// Sets every field, so a field that encoding or decoding forgets shows up as an inequality. The
// fractions 12.5, 61.25 and .25 are exact in binary and can be compared without tolerance.
WidgetSnapshot fullSnapshot() {
    WidgetSnapshot s;
    s.freeBytes = 120'000'000'000;
    s.totalBytes = 500'000'000'000;
    s.recoverableBytes = 4'000'000;
    s.cpuPercent = 12.5;
    s.ramPercent = 61.25;
    s.batteryPercent = 80;
    s.batteryIsCharging = true;
    s.cpuSamples = {10, 12.5};
    s.ramSamples = {60};
    s.updatedAt = at2001(700'000'000.25);
    return s;
}

// --- the snapshot ---

struct SnapshotCase {
    const char* name;
    const char* json;
    std::optional<WidgetSnapshot> expected;
};

// The smallest readable snapshot: the optional fields stay unset and both sample lists stay empty.
WidgetSnapshot minimalSnapshot(double updatedAt) {
    WidgetSnapshot s;
    s.recoverableBytes = 0;
    s.updatedAt = at2001(updatedAt);
    return s;
}

// Uses the date 5, so a JSON case compared with this value must have "updatedAt":5.
WidgetSnapshot withFree(std::int64_t free) {
    WidgetSnapshot s = minimalSnapshot(5);
    s.freeBytes = free;
    return s;
}

TEST(WidgetSnapshotTest, DecodesOnlyCompleteWellTypedDocuments) {
    // 9223372036854775807 is the largest signed 64-bit number and is kept, while
    // 18446744073709551615 fits only an unsigned one and must be refused instead of wrapping to
    // -1. 1e400 is too large for a double. 1e19 is a fine double, but as seconds it exceeds even a
    // signed 64-bit count, which ends near 9.2e18.
    const SnapshotCase cases[] = {
        {"every field",
         R"({"freeBytes":120000000000,"totalBytes":500000000000,"recoverableBytes":4000000,"cpuPercent":12.5,
             "ramPercent":61.25,"batteryPercent":80,"batteryIsCharging":true,"cpuSamples":[10,12.5],
             "ramSamples":[60],"updatedAt":700000000.25})",
         fullSnapshot()},
        {"required fields only, empty samples",
         R"({"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":5})", minimalSnapshot(5)},
        {"null optionals are absent",
         R"({"freeBytes":null,"cpuPercent":null,"batteryIsCharging":null,"recoverableBytes":0,"cpuSamples":[],
             "ramSamples":[],"updatedAt":5})",
         minimalSnapshot(5)},
        {"keys in any order, unknown keys ignored",
         R"({"updatedAt":-10.5,"extra":[1],"ramSamples":[],"cpuSamples":[],"recoverableBytes":0})",
         minimalSnapshot(-10.5)},
        {"largest 64-bit byte count",
         R"({"freeBytes":9223372036854775807,"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         withFree(9223372036854775807)},
        {"no updatedAt", R"({"recoverableBytes":0,"cpuSamples":[],"ramSamples":[]})", std::nullopt},
        {"no cpuSamples", R"({"recoverableBytes":0,"ramSamples":[],"updatedAt":5})", std::nullopt},
        {"null required value", R"({"recoverableBytes":null,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"date as text", R"({"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":"2024-01-01"})",
         std::nullopt},
        {"bytes as text",
         R"({"freeBytes":"5","recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"bytes with a fraction",
         R"({"freeBytes":5.5,"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"bytes beyond 64 bits",
         R"({"freeBytes":18446744073709551615,"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"bytes beyond any integer",
         R"({"freeBytes":1e30,"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"negative bytes", R"({"recoverableBytes":-1,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"infinite percentage",
         R"({"cpuPercent":1e400,"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"NaN percentage",
         R"({"cpuPercent":NaN,"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"a sample of another kind",
         R"({"recoverableBytes":0,"cpuSamples":[1,"2"],"ramSamples":[],"updatedAt":5})", std::nullopt},
        {"samples not a list", R"({"recoverableBytes":0,"cpuSamples":3,"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"flag as number",
         R"({"batteryIsCharging":1,"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":5})",
         std::nullopt},
        {"date too far for the clock",
         R"({"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":1e19})", std::nullopt},
        {"a list", "[]", std::nullopt},
        {"not JSON", "{\"recoverableBytes\":0,", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole optionals, so a refused document must be nullopt and not a snapshot with
        // some fields filled in.
        EXPECT_EQ(WidgetSnapshot::decode(c.json), c.expected);
    }
}

TEST(WidgetSnapshotTest, EncodesListedKeysAndReadsBackEqual) {
    WidgetSnapshot full = fullSnapshot();
    auto text = full.encode();
    ASSERT_TRUE(text);
    EXPECT_EQ(WidgetSnapshot::decode(*text), full);
    // Reading the raw number shows that the date is written as seconds since 2001; a round trip
    // alone would also pass with another reference date.
    EXPECT_EQ(Json::parse(*text)["updatedAt"], 700000000.25);

    auto minimal = minimalSnapshot(5).encode();
    ASSERT_TRUE(minimal);
    // Unset optionals must be left out altogether, not written as null.
    EXPECT_EQ(keysOf(*minimal),
              (std::set<std::string>{"recoverableBytes", "cpuSamples", "ramSamples", "updatedAt"}));
    // Empty lists are still written, because decoding refuses a snapshot that has no "cpuSamples"
    // key.
    EXPECT_EQ(Json::parse(*minimal)["cpuSamples"], Json::array());
}

TEST(WidgetSnapshotTest, DatesReadBackToTheMicrosecond) {
    // Covers the reference date itself, a single microsecond, and dates before 2001; the last
    // value lies half a second before the Unix epoch. Near 760,000,000 neighbouring doubles are
    // about 0.12 microseconds apart, close enough together to tell microseconds from each other.
    for (double seconds : {0.0, 0.000001, -86400.75, 760'000'000.123456, -978'307'200.5}) {
        SCOPED_TRACE(seconds);
        WidgetSnapshot s = minimalSnapshot(seconds);
        auto text = s.encode();
        ASSERT_TRUE(text);
        EXPECT_EQ(WidgetSnapshot::decode(*text), s);
    }
}

TEST(WidgetSnapshotTest, ValuesThatCannotBeReadBackAreNotEncoded) {
    // Each function spoils one field. JSON has no NaN or infinity, and nlohmann writes them as
    // null: a null percentage would read back as absent, and a null sample would make the document
    // unreadable.
    const std::pair<const char*, void (*)(WidgetSnapshot&)> cases[] = {
        {"NaN percentage", [](WidgetSnapshot& s) { s.cpuPercent = std::nan(""); }},
        {"infinite percentage", [](WidgetSnapshot& s) { s.batteryPercent = INFINITY; }},
        {"NaN sample", [](WidgetSnapshot& s) { s.ramSamples.push_back(std::nan("")); }},
        {"negative bytes", [](WidgetSnapshot& s) { s.freeBytes = -1; }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        // Each case starts from a fresh full snapshot, so the one spoiled field is the only
        // possible reason for the failure.
        WidgetSnapshot s = fullSnapshot();
        spoil(s);
        EXPECT_EQ(s.encode(), std::nullopt);
    }
}

// --- the free-space history ---

TEST(WidgetFreeSpaceHistoryTest, DecodesOnlyCompletePoints) {
    using Point = WidgetFreeSpaceHistory::Point;
    // One bad point makes the whole history unreadable, and "points" itself is required, so {}
    // fails while an empty list is a valid history. The first case swaps the keys of its second
    // point to show that their order is free, and expects the points in the order written.
    const std::pair<const char*, std::optional<WidgetFreeSpaceHistory>> cases[] = {
        {R"({"points":[{"day":86400,"freeBytes":7},{"freeBytes":9,"day":172800}]})",
         WidgetFreeSpaceHistory{{Point{at2001(86400), 7}, Point{at2001(172800), 9}}}},
        {R"({"points":[]})", WidgetFreeSpaceHistory{}},
        {R"({})", std::nullopt},
        {R"({"points":null})", std::nullopt},
        {R"({"points":{"day":0,"freeBytes":1}})", std::nullopt},
        {R"({"points":[{"day":0}]})", std::nullopt},
        {R"({"points":[{"day":"today","freeBytes":1}]})", std::nullopt},
        {R"({"points":[{"day":0,"freeBytes":99999999999999999999}]})", std::nullopt},
        {R"({"points":[{"day":0,"freeBytes":-3}]})", std::nullopt},
        {R"({"points":[{"day":1e500,"freeBytes":3}]})", std::nullopt},
        {R"([{"day":0,"freeBytes":1}])", std::nullopt},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(WidgetFreeSpaceHistory::decode(json), expected);
    }
    // Only the round trip is checked here; the spelling of the keys is pinned by the literal texts
    // above.
    WidgetFreeSpaceHistory history{{Point{at2001(86400), 7}}};
    auto text = history.encode();
    ASSERT_TRUE(text);
    EXPECT_EQ(WidgetFreeSpaceHistory::decode(*text), history);
}

// Days of 86,400 s counted from 2001-01-01, so the cases read as day numbers.
std::optional<Date> dayOf(Date date) {
    // The difference is rounded down to whole days: day 3 plus 80,000 s is 339,200 s, which floors
    // to 3 days, or 259,200 s. Floor also rounds down before 2001, where a plain cast would round
    // toward zero.
    auto since = date - at2001(0);
    return at2001(0) + floor<days>(since);
}

// Both ends are included, so 1 to 3 gives three points, and a first day after the last gives none.
std::vector<WidgetFreeSpaceHistory::Point> pointsOnDays(int first, int last) {
    std::vector<WidgetFreeSpaceHistory::Point> points;
    // Day 3 holds 30 bytes, day 4 holds 40. The readings under test use 77, which is no multiple
    // of ten, so a new value cannot be mistaken for an old one.
    for (int day = first; day <= last; ++day) points.push_back({at2001(day * 86400.0), day * 10});
    return points;
}

TEST(WidgetFreeSpaceHistoryTest, AppendKeepsOnePointADayAndTheNewestThirty) {
    using Points = std::vector<WidgetFreeSpaceHistory::Point>;
    // Every case adds a reading of 77 bytes; only the points already there and the time of the
    // reading differ.
    struct Case {
        const char* name;
        Points before;
        double readingAt;  // seconds since 2001
        Points expected;
    };
    // The newest point decides. With days 1 to 3 stored, a reading on day 3 replaces that day's
    // bytes, one on day 2 is dropped although day 2 has a point, and one on day 5 is appended
    // without filling day 4. A reading on day 31 after thirty full days makes 31 points, so day 1
    // goes and days 2 to 31 stay.
    const Case cases[] = {
        {"first reading starts the day", {}, 3 * 86400 + 5000, {{at2001(3 * 86400), 77}}},
        {"same day replaces the bytes", pointsOnDays(1, 3), 3 * 86400 + 80000,
         [] {
             // The lambda is called on the spot, which lets the expected list be built by changing
             // a copy inside the initializer.
             auto p = pointsOnDays(1, 3);
             p.back().freeBytes = 77;
             return p;
         }()},
        {"earlier day changes nothing", pointsOnDays(1, 3), 2 * 86400 + 10, pointsOnDays(1, 3)},
        {"later day appends", pointsOnDays(1, 3), 5 * 86400 + 1,
         [] {
             auto p = pointsOnDays(1, 3);
             p.push_back({at2001(5 * 86400), 77});
             return p;
         }()},
        {"31st day drops the oldest", pointsOnDays(1, 30), 31 * 86400 + 1,
         [] {
             // Starting at day 2 states directly that the oldest point has gone and that the
             // others keep their order and bytes.
             auto p = pointsOnDays(2, 30);
             p.push_back({at2001(31 * 86400), 77});
             return p;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule for finding a day is passed in as a function, so the result does not depend on
        // the time zone of the machine running the test.
        EXPECT_EQ(WidgetFreeSpaceHistory::appendPoint(77, at2001(c.readingAt), dayOf, c.before), c.expected);
    }
    // When no day can be found for the reading, the list must come back unchanged, without the new
    // point.
    auto noCalendar = [](Date) -> std::optional<Date> { return std::nullopt; };
    EXPECT_EQ(WidgetFreeSpaceHistory::appendPoint(77, at2001(0), noCalendar, pointsOnDays(1, 2)),
              pointsOnDays(1, 2));
}

// --- the facts ---

using Facts = WidgetFacts;

// This value and the kClean text below describe the same fact and must be changed together, since
// most decoding cases contain both.
Facts::CategoryFact cleanFact() {
    return {Facts::Category::clean, 23, Facts::TopItem::label("Caches"), 9, false, at2001(100.5)};
}
// Has a top item but no size for it, showing that the two optional fields are independent of each
// other.
Facts::CategoryFact duplicatesFact() {
    return {Facts::Category::duplicates,
            27,
            Facts::TopItem::duplicateGroups(2),
            std::nullopt,
            false,
            at2001(200)};
}
// The one fact marked as an estimate; its top item accounts for all of its 12,600,000 bytes.
Facts::CategoryFact photosFact() {
    return {Facts::Category::photos,
            12'600'000,
            Facts::TopItem::photos(Facts::PhotoKind::similar, 3),
            12'600'000,
            true,
            at2001(300)};
}
// Has neither a top item nor a size for it, which makes it the case for checking which keys are
// left out.
Facts::CategoryFact aiFact() {
    return {Facts::Category::aiData, 5, std::nullopt, std::nullopt, false, at2001(400)};
}
// Matches kLastCleanup field by field, as trash() matches kTrash.
Facts::LastCleanup cleanup() { return {at2001(500), 1000, Facts::Category::photos}; }
Facts::TrashSize trash() { return {4096, 3, at2001(600)}; }

constexpr const char* kClean =
    R"({"category":"clean","recoverableBytes":23,"topItem":{"label":{"_0":"Caches"}},"topItemBytes":9,
        "isEstimate":false,"measuredAt":100.5})";
constexpr const char* kLastCleanup = R"({"date":500,"freedBytes":1000,"category":"photos"})";
constexpr const char* kTrash = R"({"bytes":4096,"itemCount":3,"measuredAt":600})";

// A facts document whose "categories" holds the clean fact and `other`.
std::string withCategory(const std::string& other) {
    // Inserts `other` as it stands after a comma, so it must be one complete JSON value. The last
    // cleanup and the trash are always there, which lets each case show that they survive a broken
    // category.
    return std::string(R"({"categories":[)") + kClean + "," + other + R"(],"lastCleanup":)" + kLastCleanup +
           R"(,"trash":)" + kTrash + "}";
}

// `topItem` is inserted unquoted, so a caller can pass an object or the bare word null. The other
// members match aiFact().
std::string aiWithTopItem(const std::string& topItem) {
    return R"({"category":"aiData","recoverableBytes":5,"isEstimate":false,"measuredAt":400,"topItem":)" +
           topItem + "}";
}

TEST(WidgetFactsTest, DecodingDropsOnlyWhatIsBroken) {
    // The result expected whenever the second category is dropped: its neighbour, the last cleanup
    // and the trash all remain.
    const Facts cleanOnly{{cleanFact()}, cleanup(), trash()};
    // The result expected when the second category is kept, in its place after the clean fact.
    auto cleanAnd = [](Facts::CategoryFact fact) {
        return Facts{{cleanFact(), std::move(fact)}, cleanup(), trash()};
    };
    auto aiLabel = [] {
        auto fact = aiFact();
        fact.topItem = Facts::TopItem::label("Tool");
        return fact;
    };
    // A broken member costs the smallest part that holds it: a bad top item drops its category, a
    // bad "freedBytes" drops the last cleanup, and a "categories" that is no list reads as empty.
    // A top item with both a label and photos is refused, but a label beside an unknown key is
    // kept. The bare word NaN is not JSON at all, so there the whole document is lost, as it is
    // when the top level is not an object.
    const std::pair<std::string, std::optional<Facts>> cases[] = {
        {std::string(R"({"categories":[)") + kClean + "," +
             R"({"category":"duplicates","recoverableBytes":27,"topItem":{"duplicateGroups":{"count":2}},
                 "isEstimate":false,"measuredAt":200},
                {"category":"photos","recoverableBytes":12600000,"isEstimate":true,"measuredAt":300,
                 "topItem":{"photos":{"kind":"similar","count":3}},"topItemBytes":12600000}],
               "lastCleanup":)" +
             kLastCleanup + R"(,"trash":)" + kTrash + "}",
         Facts{{cleanFact(), duplicatesFact(), photosFact()}, cleanup(), trash()}},
        {R"({"categories":[]})", Facts::empty()},
        {R"({})", Facts::empty()},
        {R"({"categories":null,"lastCleanup":null,"trash":null})", Facts::empty()},
        {withCategory(R"({"category":"music","recoverableBytes":5,"isEstimate":false,"measuredAt":400})"),
         cleanOnly},
        {withCategory(R"({"category":"aiData","recoverableBytes":5,"isEstimate":false})"), cleanOnly},
        {withCategory(R"({"category":"aiData","recoverableBytes":"5","isEstimate":false,"measuredAt":400})"),
         cleanOnly},
        {withCategory(R"({"category":"aiData","recoverableBytes":1e30,"isEstimate":false,"measuredAt":400})"),
         cleanOnly},
        {withCategory(R"({"category":"aiData","recoverableBytes":-5,"isEstimate":false,"measuredAt":400})"),
         cleanOnly},
        {withCategory(R"({"category":"aiData","recoverableBytes":5,"isEstimate":0,"measuredAt":400})"),
         cleanOnly},
        {withCategory(R"({"category":"aiData","recoverableBytes":5,"topItemBytes":18446744073709551616,
                          "isEstimate":false,"measuredAt":400})"),
         cleanOnly},
        {withCategory(aiWithTopItem(R"({"label":{"_0":"Tool"},"photos":{"kind":"blurry","count":1}})")),
         cleanOnly},
        {withCategory(aiWithTopItem(R"({})")), cleanOnly},
        {withCategory(aiWithTopItem(R"({"label":null})")), cleanOnly},
        {withCategory(aiWithTopItem(R"({"label":{"_0":7}})")), cleanOnly},
        {withCategory(aiWithTopItem(R"({"photos":{"kind":"sharp","count":1}})")), cleanOnly},
        {withCategory(aiWithTopItem(R"({"duplicateGroups":{"count":-2}})")), cleanOnly},
        {withCategory(aiWithTopItem(R"({"duplicateGroups":{}})")), cleanOnly},
        {withCategory(aiWithTopItem(R"({"label":{"_0":"Tool"},"other":1})")), cleanAnd(aiLabel())},
        {withCategory(aiWithTopItem("null")), cleanAnd(aiFact())},
        {std::string(R"({"categories":[)") + kClean +
             R"(],"lastCleanup":{"date":500,"category":"photos"},"trash":)" + kTrash + "}",
         Facts{{cleanFact()}, std::nullopt, trash()}},
        {std::string(R"({"categories":[)") + kClean +
             R"(],"lastCleanup":{"date":500,"freedBytes":1,"category":"x"}})",
         Facts{{cleanFact()}, std::nullopt, std::nullopt}},
        {std::string(R"({"categories":4,"lastCleanup":)") + kLastCleanup + R"(,"trash":)" + kTrash + "}",
         Facts{{}, cleanup(), trash()}},
        {std::string(R"({"categories":[)") + kClean +
             R"(],"trash":{"bytes":4096,"itemCount":"3","measuredAt":600}})",
         Facts{{cleanFact()}, std::nullopt, std::nullopt}},
        {std::string(R"({"categories":[)") + kClean +
             R"(],"trash":{"bytes":4096,"itemCount":3,"measuredAt":NaN}})",
         std::nullopt},
        {R"([])", std::nullopt},
        {R"("facts")", std::nullopt},
    };
    for (const auto& [json, expected] : cases) {
        // The cases have no names, so the JSON text itself identifies the one that failed.
        SCOPED_TRACE(json);
        EXPECT_EQ(Facts::decode(json), expected);
    }
}

TEST(WidgetFactsTest, EncodesWhatIsPresentAndReadsBackEqual) {
    // The order matters: the checks below reach the clean, photos and aiData facts by their
    // positions 0, 2 and 3.
    Facts full{{cleanFact(), duplicatesFact(), photosFact(), aiFact()}, cleanup(), trash()};
    auto text = full.encode();
    ASSERT_TRUE(text);
    EXPECT_EQ(Facts::decode(*text), full);

    Json document = Json::parse(*text);
    // Compared as parsed JSON, so neither spacing nor key order counts, but the nesting and the
    // key "_0" do.
    EXPECT_EQ(document["categories"][0]["topItem"], Json::parse(R"({"label":{"_0":"Caches"}})"));
    EXPECT_EQ(document["categories"][2]["topItem"],
              Json::parse(R"({"photos":{"kind":"similar","count":3}})"));
    std::set<std::string> aiKeys;
    for (const auto& [key, value] : document["categories"][3].items()) aiKeys.insert(key);
    // The fact without a top item is written with four keys; the two optional ones do not appear
    // as null.
    EXPECT_EQ(aiKeys, (std::set<std::string>{"category", "recoverableBytes", "isEstimate", "measuredAt"}));

    auto empty = Facts::empty().encode();
    ASSERT_TRUE(empty);
    // An empty document still writes its list, while an absent last cleanup and trash leave no key
    // behind.
    EXPECT_EQ(Json::parse(*empty), Json::parse(R"({"categories":[]})"));

    Facts negative{{cleanFact()}, std::nullopt, Facts::TrashSize{-1, 0, at2001(0)}};
    // Encoding is stricter than decoding: one negative size fails the whole document instead of
    // leaving out just the trash.
    EXPECT_EQ(negative.encode(), std::nullopt);
}

// --- every document ---

TEST(WidgetDocumentsTest, ADocumentLargerThanAnyRealOneIsUnreadable) {
    // Blanks after a document are valid JSON, so padding changes nothing but the size. The
    // document must not be longer than `size`, or the unsigned subtraction would wrap to a huge
    // count.
    const auto padded = [](const std::string& document, std::size_t size) {
        return document + std::string(size - document.size(), ' ');
    };
    // The optionals are dereferenced without a check, because the tests above already require
    // these kinds of values to encode.
    const std::string snapshot = *fullSnapshot().encode();
    const std::string history = *WidgetFreeSpaceHistory{{{at2001(86400), 7}}}.encode();
    const std::string facts = *Facts{{cleanFact()}, cleanup(), trash()}.encode();
    const std::size_t cap = widget_json::kMaxDocumentBytes;
    // Tests both sides of the limit: a document of exactly kMaxDocumentBytes is read, and one more
    // blank makes it unreadable.
    for (const std::size_t size : {cap, cap + 1}) {
        SCOPED_TRACE(size);
        const bool readable = size <= cap;
        // All three decoders must apply the same limit, so each is given its own valid document
        // padded to the same size.
        EXPECT_EQ(WidgetSnapshot::decode(padded(snapshot, size)).has_value(), readable);
        EXPECT_EQ(WidgetFreeSpaceHistory::decode(padded(history, size)).has_value(), readable);
        EXPECT_EQ(WidgetFacts::decode(padded(facts, size)).has_value(), readable);
    }
}

}  // namespace
}  // namespace novra
