/*
 * Tests the history screen's model in three settings: against a real database in a temporary
 * folder, on hand-built groups for the totals, and through a scripted access that can delay or
 * fail. The fixture writes entries through an ActivityStore on the same container the model reads.
 * Loads and clearings finish through the event loop, so a test starts one, pumps events until the
 * flags fall, and only then looks at the records. Entry times are set in minutes, which makes the
 * newest-first order predictable.
 */
#include "app/settings/model/activity_view_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include "app/core/history/activity_store.h"
#include "app/core/language/localized.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::processEventsUntil;

// Whole minutes after a fixed base, so at(3) lies 180 seconds after at(0) and a larger argument is
// newer.
Date at(int minutes) { return dateFromSecondsSince1970(1'800'000'000.0 + minutes * 60.0); }

// Fills in the fields the model's tests do not vary, so that a call shows just the time, path,
// outcome, size and session.
ActivityRecord entry(Date when, std::string path, std::string outcome, std::optional<std::int64_t> size,
                     const Uuid& session) {
    return {when, std::move(path), "trash", size, std::move(outcome), std::nullopt, session};
}

class ActivityViewModelTest : public ::testing::Test {
protected:
    // The test run must set NOVRA_SOURCE_DIR to the source tree. The language is fixed to English
    // because the titles and the failure text are compared word for word.
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    // The resource folder is process-wide state, so it is put back for the tests that follow.
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }

    // A failed ASSERT_TRUE leaves just this helper: the test is marked as failed, but its body
    // runs on.
    void insert(const ActivityRecord& record) { ASSERT_TRUE(writer.insert(record)); }

    // Three sessions; the oldest one's entries lie on both sides of another session's.
    void seedThreeSessions() {
        insert(entry(at(0), "/home/u/.cache/old-a", "trashed", 10, first));
        insert(entry(at(1), "/home/u/Downloads/setup.deb", "trashed", 1'000, second));
        insert(entry(at(2), "/home/u/Downloads/locked.zip", "failed", 500, second));
        // "mystery" is an outcome that no filter stands for. The entry must still load and be
        // grouped, yet its 20 bytes must not enter a total.
        insert(entry(at(3), "/home/u/.cache/old-b", "mystery", 20, first));
        insert(entry(at(4), "/home/u/Library/Logs/app.log", "refusedProtected", std::nullopt, third));
        insert(entry(at(5), "/home/u/Library/Logs/big.log", "pendingPermanent", 7'000, third));
    }

    // Relies on configure() raising isLoading before it returns; otherwise the wait would end at
    // once, with the records not yet there.
    void loadInto(ActivityViewModel& model) {
        model.configure(container);
        ASSERT_TRUE(processEventsUntil([&] { return !model.isLoading(); }));
    }

    // Stands before the container because members are initialised in this order, and the database
    // path is built from the folder. Destruction runs the other way, so the folder goes last.
    test::TempDir folder;
    std::shared_ptr<HistoryContainer> container =
        std::make_shared<HistoryContainer>(folder / "history.sqlite3");
    // Shares the container with the model under test, so what it inserts is what the model loads.
    ActivityStore writer{container};
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    const Uuid third = Uuid::random();
};

TEST_F(ActivityViewModelTest, GroupsTheSeededHistoryBySessionNewestFirst) {
    seedThreeSessions();
    ActivityViewModel model;
    loadInto(model);
    ASSERT_EQ(model.records().size(), 6u);

    const std::vector<ActivitySessionGroup> groups = model.sessionGroups();
    ASSERT_EQ(groups.size(), 3u);
    // Groups are ordered by their newest entry: third at minute 5, first at 3, second at 2. That
    // first also holds the oldest entry, at minute 0, must not push it down.
    EXPECT_EQ(groups[0].id, third);
    EXPECT_EQ(groups[1].id, first);
    EXPECT_EQ(groups[2].id, second);
    EXPECT_EQ(groups[1].latestTimestamp, at(3));
    // The interleaved session stays one group, its entries newest first.
    ASSERT_EQ(groups[1].records.size(), 2u);
    EXPECT_EQ(groups[1].records[0].path, "/home/u/.cache/old-b");
    // Only what moved counts: a trashed 1,000 bytes beside a failed 500 bytes make 1,000; a session with
    // only a refused and a pending entry has no total.
    EXPECT_EQ(groups[2].totalBytes(), 1'000);
    EXPECT_EQ(groups[0].totalBytes(), std::nullopt);
    // The trashed 10 bytes count; the 20 bytes of the "mystery" entry do not.
    EXPECT_EQ(groups[1].totalBytes(), 10);
}

// The session header says what the session moved: nothing refused, failed or skipped, and an item the quick
// clean moved to the Trash and then deleted from it once.
TEST(ActivitySessionGroupTotal, CountsWhatMovedAndEachItemOnce) {
    // Each record gets a session of its own, which does not matter here: the group is put together
    // by hand, so only the adding is tested.
    auto record = [](std::string path, std::string outcome, std::optional<std::int64_t> size) {
        return ActivityRecordSnapshot{Uuid::random(),     {},           std::move(path), "trash", size,
                                      std::move(outcome), std::nullopt, Uuid::random()};
    };
    struct Case {
        const char* what;
        std::vector<ActivityRecordSnapshot> records;
        std::optional<std::int64_t> total;
    };
    // In "quick clean" the path x appears as trashed and as removed, 78 bytes each time, and
    // counts once: 78 + 1690 = 1768. Counting both would give 1846. In "emptied Trash" the paths
    // differ, so both sizes are added.
    const Case cases[] = {
        {"refused beside moved",
         {record("/h/a", "trashed", 588), record("/h/b", "refusedProtected", 104),
          record("/h/c", "failed", 7), record("/h/d", "skippedMissing", 3)},
         588},
        {"quick clean",
         {record("/h/.cache/x", "trashed", 78), record("/h/.cache/x", "pendingPermanent", std::nullopt),
          record("/h/.cache/x", "removedPermanently", 78),
          record("/h/.local/share/Trash/files/old", "removedPermanently", 1690)},
         1768},
        {"emptied Trash",
         {record("/t/a", "removedPermanently", 5), record("/t/b", "removedPermanently", 6)},
         11},
        {"nothing moved",
         {record("/h/a", "refusedProtected", 9), record("/h/b", "mystery", 4)},
         std::nullopt},
    };
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    for (const Case& c : cases)
        EXPECT_EQ((ActivitySessionGroup{Uuid::random(), c.records, {}}.totalBytes()), c.total) << c.what;
}

TEST_F(ActivityViewModelTest, FilterAndSearchCombine) {
    seedThreeSessions();
    ActivityViewModel model;
    loadInto(model);
    struct Case {
        ActivityOutcomeFilter filter;
        QString search;
        std::vector<std::string> paths;
    };
    // Expected paths are listed newest first, since the comparison checks the order too:
    // locked.zip from minute 2 comes before setup.deb from minute 1.
    const Case cases[] = {
        {ActivityOutcomeFilter::all,
         "DOWNLOADS",
         {"/home/u/Downloads/locked.zip", "/home/u/Downloads/setup.deb"}},
        // The search is used as typed: no space stands before the word in the path.
        {ActivityOutcomeFilter::all, " downloads", {}},
        {ActivityOutcomeFilter::failed, "downloads", {"/home/u/Downloads/locked.zip"}},
        {ActivityOutcomeFilter::failed, "cache", {}},
        {ActivityOutcomeFilter::trashed, "", {"/home/u/Downloads/setup.deb", "/home/u/.cache/old-a"}},
        {ActivityOutcomeFilter::pendingPermanent, "", {"/home/u/Library/Logs/big.log"}},
        {ActivityOutcomeFilter::refusedProtected, "LOGS/app", {"/home/u/Library/Logs/app.log"}},
        // An outcome the filters do not know passes under "all" only.
        {ActivityOutcomeFilter::all, "old-b", {"/home/u/.cache/old-b"}},
        {ActivityOutcomeFilter::skippedMissing, "", {}},
    };
    for (const Case& c : cases) {
        // Both settings are replaced in each round, so no case inherits the filter or search of
        // the one before.
        model.setOutcomeFilter(c.filter);
        model.setSearchText(c.search);
        std::vector<std::string> paths;
        for (const auto& record : model.filteredRecords()) paths.push_back(record.path);
        EXPECT_EQ(paths, c.paths) << rawValue(c.filter) << " / '" << c.search.toStdString() << "'";
    }
}

TEST_F(ActivityViewModelTest, FilterRawValuesAreExactAndTitled) {
    // The round trip would fail if two filters shared a raw value or one were missing from the
    // parser.
    for (ActivityOutcomeFilter filter : kAllActivityOutcomeFilters)
        EXPECT_EQ(activityOutcomeFilterFromRaw(rawValue(filter)), filter);
    // Neither letter case nor a trailing space is forgiven, unlike in the path search, which
    // ignores case.
    EXPECT_EQ(activityOutcomeFilterFromRaw("Failed"), std::nullopt);
    EXPECT_EQ(activityOutcomeFilterFromRaw("failed "), std::nullopt);
    EXPECT_EQ(title(ActivityOutcomeFilter::failed), "Failures");
    EXPECT_EQ(title(ActivityOutcomeFilter::all), "All results");
}

TEST_F(ActivityViewModelTest, LoadsOnlyTheNewestTwoHundredEntries) {
    const Uuid session = Uuid::random();
    // Items 0 to 249 are one minute apart, so the newest 200 are exactly items 249 down to 50.
    for (int i = 0; i < 250; ++i)
        insert(entry(at(i), "/tmp/item" + std::to_string(i), "trashed", 1, session));
    ActivityViewModel model;
    loadInto(model);
    ASSERT_EQ(model.records().size(), 200u);
    EXPECT_EQ(model.records().front().path, "/tmp/item249");
    EXPECT_EQ(model.records().back().path, "/tmp/item50");
    // The session's total counts only what was loaded.
    EXPECT_EQ(model.sessionGroups().at(0).totalBytes(), 200);
}

TEST_F(ActivityViewModelTest, TotalsOfHugeSizesSaturateInsteadOfWrapping) {
    // kMax + kMax must stop at kMax, and the 5 after it must not change that; kMin - 1 must stay
    // kMin. No group mixes signs, so the order of adding cannot affect the result. The paths
    // differ, so no entry is dropped as a repeat.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const Uuid big = Uuid::random();
    const Uuid negative = Uuid::random();
    insert(entry(at(0), "/a", "trashed", kMax, big));
    insert(entry(at(1), "/b", "removedPermanently", kMax, big));
    insert(entry(at(2), "/c", "trashed", 5, big));
    insert(entry(at(3), "/d", "trashed", kMin, negative));
    insert(entry(at(4), "/e", "trashed", -1, negative));
    ActivityViewModel model;
    loadInto(model);
    const auto groups = model.sessionGroups();
    ASSERT_EQ(groups.size(), 2u);
    // The negative session comes first because its entries, at minutes 3 and 4, are the newest.
    EXPECT_EQ(groups[0].totalBytes(), kMin);
    EXPECT_EQ(groups[1].totalBytes(), kMax);
}

TEST_F(ActivityViewModelTest, ConfiguringAgainNeitherRebuildsNorReloads) {
    ActivityViewModel model;
    loadInto(model);
    EXPECT_TRUE(model.records().empty());
    EXPECT_TRUE(model.sessionGroups().empty());
    // Inserted after the first load has ended, so it can appear in the model only through another
    // load.
    insert(entry(at(0), "/later", "trashed", 1, first));
    model.configure(container);
    EXPECT_FALSE(model.isLoading());
    // Gives a wrongly started load a chance to deliver before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.records().empty());
    // An explicit load does find the entry, which shows that the empty list above was not due to a
    // failed insert.
    model.load();
    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.records().size(), 1u);
}

// History access whose reads wait for the test's word and whose clearing may fail.
struct ScriptedHistory {
    // Guards `stored`, which reads and clearings use off the main thread.
    std::mutex mutex;
    std::vector<ActivityRecordSnapshot> stored;
    std::atomic<int> fetches{0};
    // To be set before configure(), which starts the first read.
    std::atomic<bool> holdFirstFetch{false};
    std::atomic<bool> releaseFirst{false};
    std::atomic<bool> firstReturned{false};
    // Not atomic: a test changes it only while no clearing is running.
    bool clearFails = false;

    // Both functions keep a pointer to this object, so it has to outlive every read and clearing
    // started through them. The limit is ignored.
    ActivityHistoryAccess access() {
        return {[this](std::size_t) {
                    // Taking the number from the increment itself gives each call its own, even
                    // when two reads overlap.
                    const int number = ++fetches;
                    // The wait comes before the lock is taken. Holding the mutex here would block
                    // the second read as well, and the newer load could never finish first.
                    if (number == 1 && holdFirstFetch) {
                        while (!releaseFirst) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    std::lock_guard lock(mutex);
                    auto copy = stored;
                    // The first read answers with what was stored before any change.
                    if (number == 1 && holdFirstFetch) {
                        copy.clear();
                        firstReturned = true;
                    }
                    return copy;
                },
                [this]() -> std::optional<std::size_t> {
                    std::lock_guard lock(mutex);
                    if (clearFails) return std::nullopt;
                    const std::size_t count = stored.size();
                    stored.clear();
                    return count;
                }};
    }
};

TEST_F(ActivityViewModelTest, AnOvertakenLoadIsDropped) {
    ScriptedHistory history;
    history.stored.push_back(ActivityRecordSnapshot::of(entry(at(0), "/kept", "trashed", 1, first)));
    history.holdFirstFetch = true;
    ActivityViewModel model;
    model.configure(history.access());
    // The first read must have taken number 1 before the second load starts, or the second could
    // be the one held back.
    ASSERT_TRUE(processEventsUntil([&] { return history.fetches == 1; }));
    model.load();
    // The flag falls with the newest load, although the first read is still waiting.
    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.records().size(), 1u);
    // The first read ends last with an empty answer, which must not replace the newer one.
    history.releaseFirst = true;
    ASSERT_TRUE(processEventsUntil([&] { return history.firstReturned.load(); }));
    // firstReturned is set just before the read returns, so its result may not be posted yet. The
    // pause lets it arrive and the two calls below deliver it; without them the test could pass
    // before the model had anything to drop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(model.records().size(), 1u);
    EXPECT_FALSE(model.isLoading());
}

TEST_F(ActivityViewModelTest, AFailedClearingSaysSoAndKeepsTheList) {
    ScriptedHistory history;
    history.stored.push_back(ActivityRecordSnapshot::of(entry(at(0), "/kept", "trashed", 1, first)));
    history.clearFails = true;
    ActivityViewModel model;
    model.configure(history.access());
    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoading(); }));

    model.clearHistory();
    // Checked before any event runs: the flag must be up as soon as clearHistory() returns.
    EXPECT_TRUE(model.isClearing());
    model.clearHistory();  // a second request while one runs does nothing
    ASSERT_TRUE(processEventsUntil([&] { return !model.isClearing() && !model.isLoading(); }));
    EXPECT_EQ(model.clearErrorMessage(), QString("The history could not be cleared. Nothing was changed."));
    ASSERT_EQ(model.records().size(), 1u);
    // One read came from configure() and one followed the failed clearing. The ignored second
    // request added none.
    EXPECT_EQ(history.fetches, 2);

    // The next clearing removes the text when it starts, and this one succeeds.
    history.clearFails = false;
    model.clearHistory();
    EXPECT_EQ(model.clearErrorMessage(), std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return !model.isClearing() && !model.isLoading(); }));
    EXPECT_TRUE(model.records().empty());
    EXPECT_EQ(model.clearErrorMessage(), std::nullopt);
}

TEST_F(ActivityViewModelTest, ClearingTheRealHistoryEmptiesIt) {
    seedThreeSessions();
    ActivityViewModel model;
    loadInto(model);
    model.clearHistory();
    ASSERT_TRUE(processEventsUntil([&] { return !model.isClearing() && !model.isLoading(); }));
    EXPECT_TRUE(model.records().empty());
    // Reads through the store instead of the model, so this proves that the database is empty and
    // not just the model's list.
    EXPECT_TRUE(writer.fetchSnapshots(10).empty());
}

}  // namespace
}  // namespace novra
