/*
 * Checks the widget snapshot store through what it leaves behind: the values in a preference
 * store, the number of writes per key and the number of reload requests. Most tests share a
 * fixture that wires the store to a counting suite, a recording reloader and a UTC day function,
 * then replay short series of readings and compare the stored documents. One test uses the local
 * calendar across clock changes instead. The last two go through a real JSON file: one follows the
 * reload counter, the other forks a reader that decodes the snapshot while the parent keeps
 * rewriting it.
 */
#include "app/access/widget_data/widget_snapshot_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>

#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono;
using Facts = WidgetFacts;
using Points = std::vector<WidgetFreeSpaceHistory::Point>;

// A suite that counts how often each key is written.
class CountingStore : public PreferenceStore {
public:
    // Reads are passed on uncounted; only set and remove leave a trace in the maps.
    std::optional<PreferenceValue> value(const std::string& key) const override { return inner.value(key); }
    void set(const std::string& key, PreferenceValue value) override {
        ++writes[key];
        inner.set(key, std::move(value));
    }
    void remove(const std::string& key) override {
        ++removals[key];
        inner.remove(key);
    }
    // Tests that plant a foreign value write here directly, so that the planting does not show in
    // the counts.
    MemoryPreferenceStore inner;
    std::map<std::string, int> writes, removals;
};

// 1,700,006,400 is 19,676 × 86,400, so utcDay maps this date to itself and expected points can use
// it as their day.
const Date kDay0 = Date(seconds(1'700'006'400));  // a midnight in UTC

// Days of 86,400 s from kDay0's midnight, so the tests need no time zone.
std::optional<Date> utcDay(Date date) { return Date(floor<days>(date.time_since_epoch())); }

// Every field not set here keeps its default, so two snapshots built from the same arguments
// compare equal.
WidgetSnapshot snapshotAt(Date when, std::optional<std::int64_t> freeBytes, std::int64_t recoverable = 0) {
    WidgetSnapshot snapshot;
    snapshot.freeBytes = freeBytes;
    snapshot.recoverableBytes = recoverable;
    snapshot.updatedAt = when;
    return snapshot;
}

struct StoreFixture : testing::Test {
    CountingStore suite;
    RecordingWidgetReloader reloader;
    // Declared last because members are initialised in order of declaration and the store is built
    // from the two above it.
    WidgetSnapshotStore store{suite, reloader, utcDay};

    // A key that was never written reads as 0, because the map creates the missing count on
    // access.
    int writesOf(const char* key) { return suite.writes[key]; }
};

// --- the snapshot and the history ---

using WidgetSnapshotStoreTest = StoreFixture;

// An identical snapshot is still written and still asks for a reload; only the history skips a
// write that would change nothing.
TEST_F(WidgetSnapshotStoreTest, WriteStoresEverySnapshotAndReloadsEachTime) {
    auto snapshot = snapshotAt(kDay0 + hours(1), 100, 7);
    store.write(snapshot);
    store.write(snapshot);
    EXPECT_EQ(writesOf(kWidgetSnapshotKey), 2);
    EXPECT_EQ(reloader.requests, 2);
    // The snapshot is kept as raw bytes, so it is decoded before the comparison rather than
    // compared as text.
    auto stored = suite.dataValue(kWidgetSnapshotKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(WidgetSnapshot::decode(std::string(stored->begin(), stored->end())), snapshot);
    EXPECT_EQ(writesOf(kWidgetFreeHistoryKey), 1);  // the second write found the same point
}

// The application's own reading of the volume replaces the disk figures and keeps the panel's readings.
TEST_F(WidgetSnapshotStoreTest, TheApplicationsDiskReadingKeepsTheOtherReadings) {
    WidgetSnapshot panel = snapshotAt(kDay0 + hours(1), 100, 7);
    panel.cpuPercent = 31.0;
    panel.cpuSamples = {20.0, 31.0};
    store.write(panel);
    // The figures are free, total and recoverable bytes in that order, as the checks on the
    // decoded snapshot show.
    store.recordDisk(250, 900, 40, kDay0 + hours(2));
    auto stored = suite.dataValue(kWidgetSnapshotKey);
    ASSERT_TRUE(stored);
    const auto read = WidgetSnapshot::decode(std::string(stored->begin(), stored->end()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->freeBytes, 250);
    EXPECT_EQ(read->totalBytes, 900);
    EXPECT_EQ(read->recoverableBytes, 40);
    EXPECT_EQ(read->updatedAt, kDay0 + hours(2));
    EXPECT_EQ(read->cpuPercent, 31.0);
    EXPECT_EQ(read->cpuSamples, panel.cpuSamples);
    // One request for the panel's write and one for the disk reading.
    EXPECT_EQ(reloader.requests, 2);
}

TEST_F(WidgetSnapshotStoreTest, SnapshotThatCannotBeEncodedLeavesEverythingAsItWas) {
    store.write(snapshotAt(kDay0, 100, 7));
    auto before = suite.dataValue(kWidgetSnapshotKey);

    auto broken = snapshotAt(kDay0 + days(1), 50);
    // JSON has no form for NaN, which makes this snapshot impossible to encode.
    broken.cpuPercent = std::nan("");
    store.write(broken);
    EXPECT_EQ(suite.dataValue(kWidgetSnapshotKey), before);
    // The broken snapshot carries 50 free bytes for the next day. That point must be missing too,
    // so a failed encoding has to stop the write before the history is touched.
    EXPECT_EQ(store.history(), (Points{{kDay0, 100}}));
    EXPECT_EQ(reloader.requests, 1);
}

// Two readings on one day leave one point holding the later value: 100 at 09:00 gives way to 90 at
// 20:00.
TEST_F(WidgetSnapshotStoreTest, HistoryKeepsTheLastReadingOfEachDay) {
    store.write(snapshotAt(kDay0 + hours(9), 100));
    store.write(snapshotAt(kDay0 + hours(20), 90));
    EXPECT_EQ(store.history(), (Points{{kDay0, 90}}));

    store.write(snapshotAt(kDay0 - hours(2), 500));            // the day before: ignored
    store.write(snapshotAt(kDay0 + hours(21), 90));            // unchanged: not rewritten
    store.write(snapshotAt(kDay0 + hours(22), std::nullopt));  // no free space: history untouched
    EXPECT_EQ(store.history(), (Points{{kDay0, 90}}));
    // Only the readings of 100 and 90 changed the history. All five snapshots were stored
    // nevertheless, including the one dated the day before and the one without free space.
    EXPECT_EQ(writesOf(kWidgetFreeHistoryKey), 2);
    EXPECT_EQ(writesOf(kWidgetSnapshotKey), 5);
}

// Days 0 to 30 make 31 points, one more than the history holds. Day 0 with its value 1000 drops
// out, so the list runs from day 1 with 1001 to day 30 with 1030, oldest first.
TEST_F(WidgetSnapshotStoreTest, HistoryHoldsTheNewestThirtyDays) {
    for (int day = 0; day < 31; ++day) store.write(snapshotAt(kDay0 + days(day) + hours(12), 1000 + day));
    auto points = store.history();
    ASSERT_EQ(points.size(), 30u);
    EXPECT_EQ(points.front(), (WidgetFreeSpaceHistory::Point{kDay0 + days(1), 1001}));
    EXPECT_EQ(points.back(), (WidgetFreeSpaceHistory::Point{kDay0 + days(30), 1030}));
}

TEST_F(WidgetSnapshotStoreTest, UnreadableHistoryStartsAgainFromToday) {
    // The wrong kind of value: a string where the history is kept as data.
    suite.inner.set(kWidgetFreeHistoryKey, std::string("not data"));
    EXPECT_TRUE(store.history().empty());
    store.write(snapshotAt(kDay0 + hours(1), 100));
    EXPECT_EQ(store.history(), (Points{{kDay0, 100}}));

    // Here the kind is right and the bytes are valid JSON, but an empty object is not a history,
    // so it reads as empty as well.
    suite.inner.set(kWidgetFreeHistoryKey, PreferenceData{'{', '}'});
    EXPECT_TRUE(store.history().empty());
}

// Calendar days of the time zone, across its daylight-saving changes.
TEST(WidgetSnapshotStoreLocalDaysTest, OnePointPerLocalDayAcrossDaylightSavingChanges) {
    struct Case {
        const char* zone;
        int year, month, day;  // the first local day of 40, spanning a change of clocks
    };
    // Berlin moves its clocks at 02:00 and 03:00; Santiago at midnight, so one of its days starts at 01:00.
    for (auto c : {Case{"Europe/Berlin", 2024, 3, 10}, Case{"Europe/Berlin", 2024, 10, 10},
                   Case{"America/Santiago", 2022, 8, 20}}) {
        SCOPED_TRACE(c.zone);
        test::ScopedEnvironment zone("TZ", c.zone);
        // The C library caches the zone, and localtime_r need not look at TZ again by itself, so
        // it is told to after each change.
        tzset();
        std::tm first{};
        first.tm_year = c.year - 1900;
        first.tm_mon = c.month - 1;
        first.tm_mday = c.day;
        first.tm_hour = 12;
        // -1 lets mktime work out whether summer time applies. Noon is well away from the hours
        // that a change skips or repeats.
        first.tm_isdst = -1;
        const std::time_t start = std::mktime(&first);

        MemoryPreferenceStore suite;
        RecordingWidgetReloader reloader;
        // No day function is passed, so the store falls back on its own calendar days, which are
        // what this test is about.
        WidgetSnapshotStore store(suite, reloader);
        // Readings every five hours for 40 days, so some fall just after midnight and some just before;
        // the last reading of each local day, by the C library's own calendar.
        std::map<int, std::int64_t> lastOfDay;
        // Year and day of the year in one number, so keys sort by date: 10 March 2024 gives 124 ×
        // 1000 + 69 = 124069.
        auto localDay = [](std::time_t t) {
            std::tm local{};
            localtime_r(&t, &local);
            return local.tm_year * 1000 + local.tm_yday;
        };
        // 192 readings. The value stored as free space is the number of seconds since the start,
        // different for each reading, so a kept point tells exactly which reading it came from.
        for (std::time_t t = start; t < start + 40 * 86400; t += 5 * 3600) {
            store.write(snapshotAt(system_clock::from_time_t(t), t - start));
            lastOfDay[localDay(t)] = t - start;
        }
        // Makes sure that the limit of 30 is really exceeded and that stepping back 30 entries
        // below stays inside the map.
        ASSERT_GT(lastOfDay.size(), 30u);

        auto points = store.history();
        ASSERT_EQ(points.size(), 30u);
        // The map is ordered by day, so this is the oldest of the newest 30 days and advances in
        // step with the points.
        auto expected = std::prev(lastOfDay.end(), 30);
        for (std::size_t i = 0; i < points.size(); ++i, ++expected) {
            SCOPED_TRACE(i);
            std::time_t day = system_clock::to_time_t(points[i].day);
            EXPECT_EQ(localDay(day), expected->first);
            EXPECT_EQ(points[i].freeBytes, expected->second);
            // The day's first moment: the local midnight, or the end of a gap that swallowed it.
            EXPECT_NE(localDay(day - 1), localDay(day));
        }
    }
    // The last zone object is gone by now; the C library reads TZ once more, so that later tests
    // do not run on Santiago's clock.
    tzset();
}

// --- the facts ---

using WidgetFactsStoreTest = StoreFixture;

// The minute only moves the date, which is enough to make two facts of equal category and size
// unequal.
Facts::CategoryFact factOf(Facts::Category category, std::int64_t bytes, int minute = 0) {
    return {category, bytes, std::nullopt, std::nullopt, false, kDay0 + minutes(minute)};
}

// Clean, photos, then clean again leaves photos first and the new clean fact last: an update does
// not keep its old position.
TEST_F(WidgetFactsStoreTest, UpsertReplacesMovesToTheEndAndWritesOnlyChanges) {
    store.upsertCategory(factOf(Facts::Category::clean, 10));
    store.upsertCategory(factOf(Facts::Category::photos, 20));
    store.upsertCategory(factOf(Facts::Category::clean, 30, 1));
    EXPECT_EQ(store.facts().categories,
              (std::vector{factOf(Facts::Category::photos, 20), factOf(Facts::Category::clean, 30, 1)}));
    EXPECT_EQ(writesOf(kWidgetFactsKey), 3);
    EXPECT_EQ(reloader.requests, 3);

    // This fact is already the last one, so replacing it and moving it to the end gives the same
    // list, and neither a write nor a reload follows.
    store.upsertCategory(factOf(Facts::Category::clean, 30, 1));  // the same fact again
    store.upsertCategory(factOf(Facts::Category::aiData, 0));     // 0 bytes for a category not stored
    EXPECT_EQ(writesOf(kWidgetFactsKey), 3);
    EXPECT_EQ(reloader.requests, 3);

    // Zero bytes means that nothing is left to offer. Removing the stored fact is a change, so it
    // does count as a write and a reload.
    store.upsertCategory(factOf(Facts::Category::clean, 0, 2));  // 0 bytes: removes the stored fact
    EXPECT_EQ(store.facts().categories, (std::vector{factOf(Facts::Category::photos, 20)}));
    EXPECT_EQ(reloader.requests, 4);
}

// The expected facts come from the conversion functions themselves. What is checked is that each
// record call stores the matching fact, in the order of the calls, not the figures inside the
// facts.
TEST_F(WidgetFactsStoreTest, ResultsOfEachFeatureBecomeTheirCategorysFact) {
    CleanRule rule;
    rule.title = "Caches";
    Candidate candidate{
        Uuid::random(), "/home/u/.cache/x", std::nullopt, {},          {}, RiskLevel::low, false,
        false,          RemovalMode::trash, std::nullopt, std::nullopt};
    candidate.sizeInBytes = 9;
    store.recordCleanResults({{rule, {candidate}}}, kDay0);
    AIToolScanResult tool;
    tool.tool.name = "Tool";
    AIDataEntry entry;
    entry.targets = {"/x"};
    entry.sizeInBytes = 4;
    tool.entries = {entry};
    store.recordAIDataResults({tool}, kDay0);
    DuplicateGroup group;
    group.sizeInBytes = 6;
    group.files.resize(2);
    store.recordDuplicateGroups({group}, kDay0);

    EXPECT_EQ(store.facts().categories,
              (std::vector{cleanResultsFact({{rule, {candidate}}}, kDay0), aiDataResultsFact({tool}, kDay0),
                           duplicateGroupsFact({group}, kDay0)}));
    EXPECT_EQ(reloader.requests, 3);
}

TEST_F(WidgetFactsStoreTest, LastCleanupThatFreedSomethingReplacesItsCategorysFact) {
    store.upsertCategory(factOf(Facts::Category::photos, 20));
    store.upsertCategory(factOf(Facts::Category::clean, 10));
    const int writes = writesOf(kWidgetFactsKey);

    // Zero or negative freed bytes are no cleanup: the photos fact stays and nothing is written.
    store.recordLastCleanup(0, Facts::Category::photos, kDay0);
    store.recordLastCleanup(-5, std::nullopt, kDay0);
    EXPECT_EQ(writesOf(kWidgetFactsKey), writes);

    // One byte is enough. The photos fact goes, since its figure dates from before the cleanup,
    // and the last cleanup takes its place in the document.
    store.recordLastCleanup(1, Facts::Category::photos, kDay0 + hours(1));
    Facts facts = store.facts();
    EXPECT_EQ(facts.categories, (std::vector{factOf(Facts::Category::clean, 10)}));
    EXPECT_EQ(facts.lastCleanup, (Facts::LastCleanup{kDay0 + hours(1), 1, Facts::Category::photos}));

    store.recordLastCleanup(500, std::nullopt, kDay0 + hours(2));  // emptying the Trash: no category
    facts = store.facts();
    EXPECT_EQ(facts.categories, (std::vector{factOf(Facts::Category::clean, 10)}));
    EXPECT_EQ(facts.lastCleanup, (Facts::LastCleanup{kDay0 + hours(2), 500, std::nullopt}));
    // Two upserts and the two cleanups that freed something; the two ignored calls add nothing.
    EXPECT_EQ(reloader.requests, 4);
}

TEST_F(WidgetFactsStoreTest, TrashEntryFollowsTheLatestUsableReading) {
    const TrashScanner::Summary exact{3, 4096, true, true, false};
    // Differs from the exact reading in this flag alone, so the flag by itself must decide whether
    // the entry stays.
    TrashScanner::Summary approximate = exact;
    approximate.isApproximate = true;

    store.recordTrashSize(approximate, kDay0);  // nothing stored, nothing to remove
    EXPECT_EQ(writesOf(kWidgetFactsKey), 0);

    store.recordTrashSize(exact, kDay0);
    store.recordTrashSize(exact, kDay0 + minutes(1));  // same figures, new date: rewritten
    // The stored entry puts bytes before the item count, the reverse of the summary's order.
    EXPECT_EQ(store.facts().trash, (Facts::TrashSize{4096, 3, kDay0 + minutes(1)}));
    EXPECT_EQ(writesOf(kWidgetFactsKey), 2);

    // An approximate reading removes the entry instead of leaving an older exact figure in place,
    // and that removal is the third write.
    store.recordTrashSize(approximate, kDay0 + minutes(2));
    EXPECT_EQ(store.facts().trash, std::nullopt);
    EXPECT_EQ(writesOf(kWidgetFactsKey), 3);
    EXPECT_EQ(reloader.requests, 3);
}

TEST_F(WidgetFactsStoreTest, MissingOrForeignDocumentsReadAsEmpty) {
    EXPECT_EQ(store.facts(), Facts::empty());
    EXPECT_TRUE(store.history().empty());

    // An integer in place of data, then data cut off in the middle of the JSON: both read as no
    // facts, without an error.
    suite.inner.set(kWidgetFactsKey, std::int64_t{5});
    EXPECT_EQ(store.facts(), Facts::empty());
    const std::string notJson = "{\"categories\":[";
    suite.inner.set(kWidgetFactsKey, PreferenceData(notJson.begin(), notJson.end()));
    EXPECT_EQ(store.facts(), Facts::empty());

    // The unreadable document does not block later writes; the new fact starts a fresh list over
    // it.
    store.upsertCategory(factOf(Facts::Category::clean, 10));
    EXPECT_EQ(store.facts().categories, (std::vector{factOf(Facts::Category::clean, 10)}));
}

TEST_F(WidgetFactsStoreTest, ClearAllRemovesTheThreeDocumentsOnlyAndForGood) {
    store.write(snapshotAt(kDay0, 100));
    store.upsertCategory(factOf(Facts::Category::clean, 10));
    // A key the store does not own, to show that clearing goes key by key and does not empty the
    // suite.
    suite.set("com.novra.other", true);
    const int before = reloader.requests;

    store.clearAll();
    for (const char* key : {kWidgetSnapshotKey, kWidgetFreeHistoryKey, kWidgetFactsKey}) {
        EXPECT_EQ(suite.value(key), std::nullopt) << key;
        EXPECT_EQ(suite.removals[key], 1) << key;
    }
    EXPECT_EQ(suite.boolValue("com.novra.other"), true);
    // Three removals ask for one reload, not three.
    EXPECT_EQ(reloader.requests, before + 1);

    // Cleared because Novra is leaving: what a screen or a reading still records writes nothing back.
    store.write(snapshotAt(kDay0 + minutes(1), 200));
    store.upsertCategory(factOf(Facts::Category::duplicates, 20));
    // Each kind of recording is tried after clearing, because a single one that still wrote would
    // bring a document back.
    store.recordLastCleanup(30, Facts::Category::clean, kDay0);
    for (const char* key : {kWidgetSnapshotKey, kWidgetFreeHistoryKey, kWidgetFactsKey})
        EXPECT_EQ(suite.value(key), std::nullopt) << key;
    EXPECT_EQ(reloader.requests, before + 1);
}

// --- the reload request as the widgets see it ---

TEST(SuiteWidgetReloaderTest, EachRequestMovesTheCounterInTheWatchedFile) {
    test::TempDir folder;
    const std::string path = folder / "group.veltrano.Novra.json";
    JsonPreferenceStore suite(path);
    SuiteWidgetReloader reloader(suite);

    // A value that is not an integer counts as no counter, so the first request stores 1.
    suite.set(kWidgetReloadRequestKey, std::string("foreign"));
    reloader.reloadAllTimelines();
    // A new store on the same path reads the file itself, which shows that the request reached the
    // disk and not only the suite's memory.
    EXPECT_EQ(JsonPreferenceStore(path).integerValue(kWidgetReloadRequestKey), 1);

    struct stat first {};
    ASSERT_EQ(::stat(path.c_str(), &first), 0);
    reloader.reloadAllTimelines();
    struct stat second {};
    ASSERT_EQ(::stat(path.c_str(), &second), 0);
    EXPECT_EQ(JsonPreferenceStore(path).integerValue(kWidgetReloadRequestKey), 2);
    EXPECT_NE(first.st_ino, second.st_ino);  // replaced, so a watcher of the file sees it

    // Adding one to the largest 64-bit value would overflow, so the counter starts again at 1,
    // which a watcher still sees as a change.
    suite.set(kWidgetReloadRequestKey, std::numeric_limits<std::int64_t>::max());
    reloader.reloadAllTimelines();
    EXPECT_EQ(suite.integerValue(kWidgetReloadRequestKey), 1);
}

// --- a second process reading while the store rewrites ---

// Reads and decodes the snapshot from the file until `stop` closes; reports "<reads> <failures>" on `report`.
[[noreturn]] void readUntilStopped(const std::string& path, int ready, int stop, int report) {
    long reads = 0, failures = 0;
    for (;;) {
        try {
            // Opened anew on each pass so that every read goes back to the file.
            JsonPreferenceStore reader(path);
            auto data = reader.dataValue(kWidgetSnapshotKey);
            auto snapshot =
                data ? WidgetSnapshot::decode(std::string(data->begin(), data->end())) : std::nullopt;
            // The parent numbers its snapshots 0 to 1000 in this field, so any other value is
            // damage. A missing snapshot is a failure as well, because one was written before the
            // fork.
            if (!snapshot || snapshot->recoverableBytes < 0 || snapshot->recoverableBytes > 1000) ++failures;
        } catch (...) {
            ++failures;
        }
        // Tells the parent after the first pass that reading has begun, whether or not that pass
        // succeeded.
        if (++reads == 1) (void)!::write(ready, "r", 1);
        char byte;
        // The pipe does not block: while the parent holds its end open, read returns -1 and the
        // loop goes on. It returns 0 only when no write end is left open.
        if (::read(stop, &byte, 1) == 0) break;
    }
    std::string line = std::to_string(reads) + " " + std::to_string(failures);
    (void)!::write(report, line.data(), line.size());
    ::_exit(0);
}

TEST(WidgetSnapshotStoreConcurrencyTest, ReaderInAnotherProcessNeverSeesAPartialDocument) {
    // In memory when the machine has such a folder: each write still goes through a temporary file and a
    // rename, but its flushes to disk cost nothing.
    std::error_code error;
    test::ScopedEnvironment temporary(
        "TMPDIR", std::filesystem::is_directory("/dev/shm", error) ? std::optional<std::string>("/dev/shm")
                  : std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR"))
                                          : std::nullopt);
    // Created after TMPDIR is set so that it follows the setting, and destroyed before the setting
    // is undone.
    test::TempDir folder;
    const std::string path = folder / "group.veltrano.Novra.json";
    JsonPreferenceStore suite(path);
    SuiteWidgetReloader reloader(suite);
    WidgetSnapshotStore store(suite, reloader, utcDay);
    // Two hours apart gives 12 snapshots a day, so number 1000 falls 83 days after the first, far
    // past the 30 days kept. The sample lists make each document longer.
    auto snapshotNumber = [](int i) {
        auto snapshot = snapshotAt(kDay0 + hours(2 * i), 1'000'000 + i, i);
        snapshot.cpuSamples.assign(20, 12.5);
        snapshot.ramSamples.assign(20, 50.0);
        return snapshot;
    };
    // Written before the fork, so the reader finds a complete document from its very first pass.
    store.write(snapshotNumber(0));

    int ready[2], stop[2], report[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Only this pipe is non-blocking, since the child polls it between reads; the parent waits on
    // the other two.
    ASSERT_EQ(::pipe2(stop, O_NONBLOCK), 0);
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must close its copy of the stop pipe's write end, or it would keep the pipe open
    // itself and never see the end.
    if (child == 0) {
        ::close(ready[0]);
        ::close(stop[1]);
        ::close(report[0]);
        readUntilStopped(path, ready[1], stop[0], report[1]);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    ::close(report[1]);
    char byte;
    // Waits for the child's first pass. The parent has closed its own write end, so a child that
    // dies early gives 0 here instead of a test that hangs.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    for (int i = 1; i <= 1000; ++i) store.write(snapshotNumber(i));
    ::close(stop[1]);

    char buffer[64] = {};
    // Waits for the child's single short line. The buffer starts zeroed and one byte is held back,
    // so the text is always terminated for sscanf.
    ssize_t n = ::read(report[0], buffer, sizeof buffer - 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(report[0]);
    // Checked only after the child has been waited for and the pipes closed, so a failure here
    // leaves no process behind.
    ASSERT_GT(n, 0);
    long reads = 0, failures = 0;
    ASSERT_EQ(std::sscanf(buffer, "%ld %ld", &reads, &failures), 2);
    // More than the one pass that was finished before the parent's loop began.
    EXPECT_GT(reads, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Nothing was ever set aside as unreadable, and the last write is what the file holds.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos) << entry.path();
    // Read through a new store, so the comparison is with the file and not with what the writing
    // store remembers.
    auto data = JsonPreferenceStore(path).dataValue(kWidgetSnapshotKey);
    ASSERT_TRUE(data);
    EXPECT_EQ(WidgetSnapshot::decode(std::string(data->begin(), data->end())), snapshotNumber(1000));
    EXPECT_EQ(loadWidgetFreeSpaceHistory(JsonPreferenceStore(path)).size(), 30u);
}

}  // namespace
}  // namespace novra
