/*
 * Checks the provider against real preference files in a temporary folder, at a fixed current
 * time. The fixture writes documents into the group file, and one provider, built on the same
 * folder beforehand, has to find them. The cases cover an empty folder, rereading, damaged input,
 * gallery previews, the fallback file and the sample figures.
 */
#include "widgets/model/novra_provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"
#include "tests/support/temp_dir.h"
#include "widgets/model/widget_test_support.h"

namespace novra {
namespace {

using test::localDate;

// It carries an updatedAt, which is what snapshotEntry goes by when it decides between stored
// documents and samples.
const char* const kSnapshot =
    R"({"freeBytes":123000000000,"totalBytes":494000000000,"recoverableBytes":0,"cpuSamples":[],)"
    R"("ramSamples":[],"updatedAt":797000000})";
const char* const kFacts =
    R"({"categories":[{"category":"duplicates","recoverableBytes":7,"isEstimate":false,"measuredAt":0}]})";

class NovraProviderTest : public ::testing::Test {
protected:
    // Writes the group file as the application does.
    void store(const char* key, const std::string& text) {
        // A new store object for each call shares no memory with the provider, so a value can
        // reach it only through the file.
        JsonPreferenceStore(groupFile()).set(key, PreferenceData(text.begin(), text.end()));
    }
    std::string groupFile() const { return dir_.path() + "/" + NovraProvider::kGroupFileName; }

    // Members are built in this order: zone_ before now_, which is computed as a local date, and
    // dir_ before provider_, which takes its path.
    test::FixedWidgetZone zone_;
    test::TempDir dir_;
    NovraProvider provider_{dir_.path()};
    Date now_ = localDate(2026, 4, 10, 15, 30);
};

TEST_F(NovraProviderTest, NothingStoredGivesOneEmptyEntryAndAReloadAfterFifteenMinutes) {
    // With neither file there, openSuite ends at its empty in-memory store.
    const auto timeline = provider_.timeline(now_);
    EXPECT_EQ(timeline.entry.date, now_);
    EXPECT_EQ(timeline.entry.snapshot, WidgetSnapshot::empty());
    EXPECT_TRUE(timeline.entry.freeHistory.empty());
    EXPECT_EQ(timeline.entry.facts, WidgetFacts::empty());
    EXPECT_EQ(timeline.reloadAfter, now_ + std::chrono::minutes(15));
}

TEST_F(NovraProviderTest, EachRequestReadsTheFileAfresh) {
    // Asking once before the write matters: a provider that cached its first answer would fail the
    // second check.
    EXPECT_FALSE(provider_.timeline(now_).entry.snapshot.freeBytes);
    store(kWidgetSnapshotKey, kSnapshot);
    EXPECT_EQ(provider_.timeline(now_).entry.snapshot.freeBytes, 123'000'000'000);
}

TEST_F(NovraProviderTest, ABrokenSnapshotLeavesTheFacts) {
    // The negative size makes the whole snapshot unusable, yet the facts beside it in the same
    // file must still load.
    store(kWidgetSnapshotKey, "{\"freeBytes\": -5}");
    store(kWidgetFactsKey, kFacts);
    const auto entry = provider_.timeline(now_).entry;
    EXPECT_EQ(entry.snapshot, WidgetSnapshot::empty());
    ASSERT_EQ(entry.facts.categories.size(), 1u);
    EXPECT_EQ(entry.facts.categories[0].category, WidgetFacts::Category::duplicates);
}

TEST_F(NovraProviderTest, GalleryPreviewShowsSamplesOnlyWithoutAStoredSnapshot) {
    const NovraEntry preview = provider_.snapshotEntry(now_, true);
    EXPECT_EQ(preview.snapshot, NovraProvider::sampleSnapshot());
    // Fourteen points and four categories show that history and facts are samples too, not just
    // the snapshot.
    EXPECT_EQ(preview.freeHistory.size(), 14u);
    EXPECT_EQ(preview.facts.categories.size(), 4u);
    // The folder is still empty, but outside a preview no samples may appear.
    EXPECT_EQ(provider_.snapshotEntry(now_, false).snapshot, WidgetSnapshot::empty());

    store(kWidgetSnapshotKey, kSnapshot);
    const NovraEntry stored = provider_.snapshotEntry(now_, true);
    EXPECT_EQ(stored.snapshot.freeBytes, 123'000'000'000);
    // Once a snapshot is stored, absent history and facts stay empty; real and sample figures are
    // not mixed.
    EXPECT_TRUE(stored.freeHistory.empty());
    EXPECT_EQ(stored.facts, WidgetFacts::empty());
}

TEST_F(NovraProviderTest, AnUnreadableGroupFileFallsBackToTheStandardOneAndIsLeftAsItWas) {
    { std::ofstream(groupFile()) << "{not json"; }
    {
        JsonPreferenceStore standard(dir_.path() + "/" + NovraProvider::kStandardFileName);
        const std::string text = kSnapshot;
        standard.set(kWidgetSnapshotKey, PreferenceData(text.begin(), text.end()));
    }
    EXPECT_EQ(provider_.timeline(now_).entry.snapshot.freeBytes, 123'000'000'000);
    // The nine characters of the broken text are still there, so the file was not rewritten.
    EXPECT_EQ(std::filesystem::file_size(groupFile()), 9u);
    // Just the group file and the standard file: no backup or set-aside copy was made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

TEST_F(NovraProviderTest, SampleHistoryEndsTodayWithOnePointADay) {
    const auto points = NovraProvider::sampleFreeHistory(now_, WidgetCalendar::local());
    ASSERT_EQ(points.size(), 14u);
    // Four days from 28 to 31 March and ten in April make the fourteen points.
    EXPECT_EQ(points.front().day, localDate(2026, 3, 28));
    EXPECT_EQ(points.front().freeBytes, 131'000'000'000);
    EXPECT_EQ(points.back().day, localDate(2026, 4, 10));
    EXPECT_EQ(points.back().freeBytes, 123'000'000'000);
    const auto facts = NovraProvider::sampleFacts(now_);
    // The same span as the 176,400 seconds in sampleFacts.
    EXPECT_EQ(facts.lastCleanup->date, now_ - std::chrono::hours(49));
    EXPECT_EQ(facts.trash->itemCount, 48);
}

}  // namespace
}  // namespace novra
