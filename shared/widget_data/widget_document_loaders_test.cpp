/*
 * Fills an in-memory preference suite and reads it back through the three loaders. The first test
 * leaves the suite empty; the second stores three good documents, spoils one and checks that only
 * that one reads as empty.
 */
#include "shared/widget_data/widget_document_loaders.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"

namespace novra {
namespace {

// Stores the text as data, the kind of value the loaders ask for; a text set directly would be a
// value of another kind.
void storeDocument(PreferenceStore& suite, const char* key, const std::string& text) {
    suite.set(key, PreferenceData(text.begin(), text.end()));
}

// These three documents each carry one value the test can recognize: 5 free bytes, one history
// point and one category. None of them equals what an empty document would give.
const char* const kSnapshotText =
    R"({"freeBytes":5,"recoverableBytes":0,"cpuSamples":[],"ramSamples":[],"updatedAt":10})";
const char* const kHistoryText = R"({"points":[{"day":0,"freeBytes":9}]})";
const char* const kFactsText =
    R"({"categories":[{"category":"clean","recoverableBytes":3,"isEstimate":false,)"
    R"("measuredAt":0}]})";

TEST(WidgetDocumentLoadersTest, NothingStoredReadsAsTheEmptyDocuments) {
    MemoryPreferenceStore suite;
    const WidgetSnapshot snapshot = loadWidgetSnapshot(suite);
    EXPECT_EQ(snapshot, WidgetSnapshot::empty());
    // The empty snapshot has a fixed date instead of the current time, so two empty snapshots
    // compare equal.
    EXPECT_EQ(snapshot.updatedAt, kWidgetDistantPast);
    EXPECT_FALSE(snapshot.freeBytes || snapshot.totalBytes || snapshot.cpuPercent || snapshot.ramPercent ||
                 snapshot.batteryPercent || snapshot.batteryIsCharging);
    EXPECT_EQ(snapshot.recoverableBytes, 0);
    EXPECT_TRUE(snapshot.cpuSamples.empty() && snapshot.ramSamples.empty());
    EXPECT_TRUE(loadWidgetFreeSpaceHistory(suite).empty());
    EXPECT_EQ(loadWidgetFacts(suite), WidgetFacts::empty());
}

// Each document is read on its own: a broken one (not JSON, another kind of value) leaves the others.
TEST(WidgetDocumentLoadersTest, OneUnreadableDocumentLeavesTheOthers) {
    struct Case {
        const char* brokenKey;
        bool storeAsText;  // a string value instead of data
    };
    for (const Case& c :
         {Case{kWidgetSnapshotKey, false}, Case{kWidgetFreeHistoryKey, false}, Case{kWidgetFactsKey, true}}) {
        SCOPED_TRACE(c.brokenKey);
        MemoryPreferenceStore suite;
        // All three good documents are stored first, and the broken value then replaces one of
        // them under the same key.
        storeDocument(suite, kWidgetSnapshotKey, kSnapshotText);
        storeDocument(suite, kWidgetFreeHistoryKey, kHistoryText);
        storeDocument(suite, kWidgetFactsKey, kFactsText);
        if (c.storeAsText) {
            // The text itself is a valid facts document, so only its being a string value instead
            // of data can make it unreadable.
            suite.set(c.brokenKey, PreferenceValue(kFactsText));
        } else {
            storeDocument(suite, c.brokenKey, "{not json");
        }

        // Converting to std::string compares the characters of the keys; comparing the two
        // pointers would compare addresses.
        const bool snapshotBroken = std::string(c.brokenKey) == kWidgetSnapshotKey;
        const bool historyBroken = std::string(c.brokenKey) == kWidgetFreeHistoryKey;
        const bool factsBroken = std::string(c.brokenKey) == kWidgetFactsKey;
        // Both sides are Booleans: the snapshot must show 5 free bytes exactly when it is not the
        // broken document. The two lines below expect 0 entries from a broken document and 1 from
        // a good one.
        EXPECT_EQ(loadWidgetSnapshot(suite).freeBytes == std::optional<std::int64_t>(5), !snapshotBroken);
        EXPECT_EQ(loadWidgetFreeSpaceHistory(suite).size(), historyBroken ? 0u : 1u);
        EXPECT_EQ(loadWidgetFacts(suite).categories.size(), factsBroken ? 0u : 1u);
    }
}

}  // namespace
}  // namespace novra
