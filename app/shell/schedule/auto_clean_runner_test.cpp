// The automatic cleanup on a fixture home: what is moved, what stays, what the history holds and what
// the user is told.

#include "app/shell/schedule/auto_clean_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app/core/history/activity_store.h"
#include "app/core/history/sqlite_connection.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "app/shell/schedule/clean_scheduler.h"
#include "platform/trash/trash_folder.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using Status = NotificationAuthorizationStatus;

const std::string kBody = " freed · %s moved to the Trash. See Activity for the details.";

// Does not follow symbolic links, so a link counts as present even when its target is gone. An
// error other than "not found" gives another file type and also counts as present.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// A home folder of the test's own, with its Trash and history inside, and texts in English.
class AutoCleanRunnerTest : public ::testing::Test {
protected:
    // The environment points the home, the data folder and the language at fixed values before the
    // test body runs, so neither the user's real Trash nor the machine's locale has a part in the
    // results. The history database lies inside that same home.
    AutoCleanRunnerTest()
        : home_(temp / "home"),
          homeVariable("HOME", home_),
          dataVariable("XDG_DATA_HOME", home_ + "/.local/share"),
          languageVariable("LANGUAGE", "en"),
          formatVariable("LC_ALL", "C.UTF-8") {
        setMainResourceDirectoryForTesting(std::nullopt);
        home.folder("");
        container = std::make_shared<HistoryContainer>(home.path(".local/share/novra/history.sqlite3"));
    }
    // The language bundle chosen by a test applies beyond the fixture, so it is put back here.
    // Otherwise a test that ended in Arabic would leave the next one comparing English texts with
    // Arabic ones.
    ~AutoCleanRunnerTest() override {
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    // A file the catalog's log rule takes as old enough, or the downloads rule as moderate risk.
    std::string oldFile(const std::string& relative, std::uint64_t size = 3000) {
        const std::string path = home.file(relative, {.size = size});
        test::setTimes(path, std::chrono::system_clock::now() - 10 * 24h);
        return path;
    }

    // Every call builds a new runner with no last outcome, while the preferences, the poster and
    // the history are the fixture's and carry over from one runner to the next. The empty `now`
    // takes the application's own clock. `sandboxed` is captured by value because the runner calls
    // it after this function has returned.
    std::shared_ptr<AutoCleanRunner> makeRunner(Status status = Status::authorized, bool sandboxed = false) {
        auto runner = std::make_shared<AutoCleanRunner>(AutoCleanRunner::Services{
            .defaults = &defaults,
            .authorization = std::make_shared<FakeNotificationAuthorization>(status),
            .poster = poster,
            .now = {},
            .sandboxed = [sandboxed] { return sandboxed; },
        });
        // Without this a run would return none before its scan; the case "no history" takes the
        // container away again.
        runner->setContainer(container);
        return runner;
    }

    std::vector<ActivityRecordSnapshot> history() { return ActivityStore(container).fetchSnapshots(100); }

    // Looks an item up by its last path component alone, so an item of the same name left by an
    // earlier case would satisfy the check as well.
    std::string inTrash(const std::string& path) const {
        return homeTrashFolder(home_, (home_ + "/.local/share").c_str()).filesPath() + "/" +
               std::filesystem::path(path).filename().string();
    }

    // The order of the members matters, since they are initialized as declared: `home_` is built
    // from `temp`, and the environment variables and the fixture tree are built from `home_`.
    test::TempDir temp;
    std::string home_;
    test::ScopedEnvironment homeVariable;
    test::ScopedEnvironment dataVariable;
    test::ScopedEnvironment languageVariable;
    test::ScopedEnvironment formatVariable;
    test::FixtureTree home{home_};
    // Runners hold a plain pointer to this store, so it has to outlive them; they are locals of
    // the test bodies, which end before the fixture does.
    MemoryPreferenceStore defaults;
    std::shared_ptr<RecordingNotificationPoster> poster = std::make_shared<RecordingNotificationPoster>();
    std::shared_ptr<HistoryContainer> container;
};

// Takes the whole path from a stored schedule through the scheduler to the Trash, the history and
// the notice. Both cases share one fixture, so records and notices are counted as differences from
// what was there before.
TEST_F(AutoCleanRunnerTest, ADueDailyScheduleCleansTheLowRiskItemsOnceAndTellsTheUser) {
    struct Case {
        const char* name;
        std::optional<PreferenceValue> notify;
        std::size_t notifications;
    };
    const Case cases[] = {{"notifications on by default", std::nullopt, 1}, {"switched off", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = oldFile(".local/state/log/old.log");
        const std::string cache = home.file(".cache/com.example.editor/blob", {.size = 5000});
        // The folder as a whole is the item, so its own time is what is set. This has to follow
        // the writing of the blob, because creating an entry renews the folder's modification
        // time.
        test::setTimes(home.path(".cache/com.example.editor"), std::chrono::system_clock::now() - 3 * 24h);
        const std::string download = oldFile("Downloads/movie.mp4.part");
        // Tests whether the case stores a value, not whether that value is true: the stored
        // `false` of the second case is written, and the first case leaves the key missing.
        if (c.notify) defaults.set(AutoCleanRunner::kNotifyKey, *c.notify);
        // Whole seconds, which the stored form keeps exactly.
        const Date now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        // 25 hours is more than the daily period of 24, so a run is due at the first check.
        CleanSchedule{CleanFrequency::daily, now - 25h}.save(defaults);
        const std::size_t recordsBefore = history().size();
        const std::size_t postedBefore = poster->posted().size();

        auto runner = makeRunner();
        // The scheduler's clock stands still at `now`. Once the last run has been moved to `now`,
        // no time has passed since, so no further run is due during the test.
        CleanScheduler scheduler(defaults, runner, nullptr, [now] { return now; });
        int moved = 0;
        QObject::connect(&scheduler, &CleanScheduler::runMovedItems, [&] { ++moved; });
        scheduler.start();
        // A repeated start must still end in one cleanup, with one signal, two records and at most
        // one notice.
        scheduler.start();
        // The run takes place off the main thread, so events have to be processed here for its
        // signal to arrive. The assertion ends the test if it does not, before the checks below
        // read an outcome that may not exist.
        ASSERT_TRUE(test::processEventsUntil([&] { return moved == 1; }));

        // The low-risk items are in the Trash, the moderate one is where it was.
        EXPECT_FALSE(exists(log));
        EXPECT_TRUE(exists(inTrash(log)));
        EXPECT_FALSE(exists(home.path(".cache/com.example.editor")));
        // Cutting `/blob` off the path leaves the folder, which must have moved as one item with
        // its content still inside.
        EXPECT_TRUE(exists(inTrash(cache.substr(0, cache.rfind('/'))) + "/blob"));
        EXPECT_TRUE(exists(download));

        // One record per item, both of one new session.
        std::vector<ActivityRecordSnapshot> records = history();
        // Relies on the newest records coming first, so the older ones are cut from the end. In
        // the second case the history holds four records, two of them from the first case, and two
        // remain.
        records.erase(records.end() - static_cast<std::ptrdiff_t>(recordsBefore), records.end());
        ASSERT_EQ(records.size(), 2u);
        std::set<std::string> paths;
        std::int64_t bytes = 0;
        for (const ActivityRecordSnapshot& record : records) {
            paths.insert(record.path);
            EXPECT_EQ(record.outcome, "trashed");
            EXPECT_EQ(record.sessionID, records.front().sessionID);
            // An unknown size adds nothing, the same rule the outcome's `bytesFreed` follows; the
            // two sums can therefore be compared below.
            bytes += record.sizeInBytes.value_or(0);
        }
        // A set, so the order of the two removals does not matter. The cache is recorded as its
        // folder, not as the blob inside.
        EXPECT_EQ(paths, (std::set<std::string>{log, home.path(".cache/com.example.editor")}));

        EXPECT_EQ(CleanSchedule::load(defaults).lastRun, now);
        const AutoCleanOutcome outcome = *runner->lastOutcome();
        EXPECT_EQ(outcome.itemCount, 2);
        EXPECT_EQ(outcome.bytesFreed, bytes);
        EXPECT_FALSE(outcome.hadProblems);

        const std::vector<UserNotification> posted = poster->posted();
        // The poster keeps the notices of both cases: with the switch off one is there before and
        // one after, a difference of 0.
        ASSERT_EQ(posted.size() - postedBefore, c.notifications);
        if (c.notifications == 1) {
            EXPECT_EQ(posted.back().title, "Automatic cleanup done");
            EXPECT_EQ(posted.back().body,
                      byteCountInSentence(bytes) +
                          " freed · 2 items moved to the Trash. See Activity for the details.");
            EXPECT_TRUE(posted.back().playsDefaultSound);
        }
        // The second case creates the same names again. Emptying the Trash keeps what the first
        // case moved from passing for the second case's items.
        std::filesystem::remove_all(home.path("Downloads"));
        std::filesystem::remove_all(home.path(".local/share/Trash"));
    }
}

// The editor folder is the counterpart: it is as old and as large and does get moved, so the
// Coursier folder stays because of its category and not because the scan found nothing.
TEST_F(AutoCleanRunnerTest, AMoreCarefulCategoryInsideTheCachesFolderIsLeftForReview) {
    // The Coursier cache is a moderate-risk category of its own inside the low-risk caches folder.
    const std::string artifact = home.file(".cache/coursier/v1/lib.jar", {.size = 5000});
    const std::string editor = home.file(".cache/com.example.editor/blob", {.size = 5000});
    for (const char* folder : {".cache/coursier/v1", ".cache/coursier", ".cache/com.example.editor"})
        test::setTimes(home.path(folder), std::chrono::system_clock::now() - 3 * 24h);

    const std::optional<AutoCleanOutcome> outcome = makeRunner()->run();
    ASSERT_TRUE(outcome.has_value());

    EXPECT_TRUE(exists(artifact));
    EXPECT_FALSE(exists(editor));
    std::set<std::string> recorded;
    // Path and outcome are joined into one text, so a record of the Coursier folder would break
    // the comparison whatever its outcome, even a refusal.
    for (const ActivityRecordSnapshot& record : history())
        recorded.insert(record.path + " " + record.outcome);
    EXPECT_EQ(recorded, (std::set<std::string>{home.path(".cache/com.example.editor") + " trashed"}));
    EXPECT_EQ(outcome->itemCount, 1);
}

// An item is moved first and recorded afterwards. `a.log` is moved and recorded, `b.log` is moved
// but its record fails, and `c.log` is not touched. That gives two moved items and one record.
TEST_F(AutoCleanRunnerTest, AHistoryThatCannotBeWrittenStopsTheRunBeforeTheNextItem) {
    const std::string first = oldFile(".local/state/log/a.log");
    const std::string second = oldFile(".local/state/log/b.log");
    const std::string third = oldFile(".local/state/log/c.log");
    // The trigger is stored in the database file, so it also acts on the runner's own connection
    // after this temporary one is gone. It refuses only paths ending in `/b.log`; the record of
    // `a.log` before it goes through.
    SqliteConnection(container->path(), SQLITE_OPEN_READWRITE)
        .execute(
            "CREATE TRIGGER refuse_b BEFORE INSERT ON activity_record WHEN NEW.path LIKE '%/b.log'"
            " BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    auto runner = makeRunner();
    const std::optional<AutoCleanOutcome> outcome = runner->run();

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->itemCount, 2);
    EXPECT_TRUE(outcome->hadProblems);
    EXPECT_TRUE(outcome->historyFailed);
    EXPECT_EQ(runner->lastOutcome(), outcome);
    EXPECT_TRUE(exists(inTrash(first)));
    EXPECT_TRUE(exists(inTrash(second)));
    EXPECT_TRUE(exists(third));  // never reached
    const std::vector<ActivityRecordSnapshot> records = history();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, first);

    const std::vector<UserNotification> posted = poster->posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(
        posted[0].body.ends_with("See Activity for the details. The history could not be written, so Novra "
                                 "stopped; the remaining items "
                                 "were left in place."))
        << posted[0].body;
}

// A history that is set but unusable differs from none at all: the run answers an outcome instead
// of none and posts a notice, although nothing was moved. The failure has to show before the first
// item is moved.
TEST_F(AutoCleanRunnerTest, AHistoryUnusableBeforeTheRunMovesNothing) {
    const std::string item = oldFile(".local/state/log/a.log");
    std::filesystem::remove(container->path());

    const std::optional<AutoCleanOutcome> outcome = makeRunner()->run();

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->itemCount, 0);
    EXPECT_TRUE(outcome->historyFailed);
    EXPECT_TRUE(exists(item));
    EXPECT_FALSE(exists(inTrash(item)));
    const std::vector<UserNotification> posted = poster->posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(
        posted[0].body.ends_with("The history could not be written, so Novra stopped; the remaining "
                                 "items were left in place."))
        << posted[0].body;
}

TEST_F(AutoCleanRunnerTest, ARunTakesPlaceOnlyWithAHistoryAndTheHomeGrantAndOneAtATime) {
    struct Case {
        const char* name;
        bool container;
        bool sandboxed;
        std::optional<PreferenceData> bookmark;
        bool runs;
    };
    // The bookmark matters only when sandboxed: the last case has none and still runs.
    const Case cases[] = {
        {"no history", false, false, std::nullopt, false},
        {"sandboxed without a home grant", true, true, std::nullopt, false},
        {"sandboxed with a home grant", true, true, PreferenceData{1, 2, 3}, true},
        {"not sandboxed", true, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home.path(".local/state/log"));  // what an earlier case left
        const std::string log = oldFile(".local/state/log/old.log");
        // The store is shared by the cases, so the bookmark of the third would otherwise still be
        // there for the fourth.
        defaults.remove("sandbox.home.bookmark");
        if (c.bookmark) defaults.set("sandbox.home.bookmark", *c.bookmark);
        auto runner = makeRunner(Status::authorized, c.sandboxed);
        // Only the runner loses its history. The fixture keeps the container, so `history()` can
        // still show that no record was added.
        if (!c.container) runner->setContainer(nullptr);
        const std::size_t records = history().size();

        EXPECT_EQ(runner->run().has_value(), c.runs);
        EXPECT_EQ(exists(log), !c.runs);
        EXPECT_EQ(history().size(), records + (c.runs ? 1 : 0));
        EXPECT_FALSE(runner->isRunning());
    }

    // A second run while the first is telling the user returns at once and disturbs nothing.
    class HeldPoster : public NotificationPoster {
    public:
        bool post(const UserNotification&) override {
            reached.set_value();
            release.get_future().wait();
            return true;
        }
        std::promise<void> reached, release;
    };
    auto held = std::make_shared<HeldPoster>();
    poster = nullptr;
    auto runner = std::make_shared<AutoCleanRunner>(AutoCleanRunner::Services{
        .defaults = &defaults,
        .authorization = std::make_shared<FakeNotificationAuthorization>(Status::authorized),
        .poster = held,
        .now = {},
        .sandboxed = [] { return false; },
    });
    runner->setContainer(container);
    // At least one item has to be moved, or no notice would be posted and the wait on `reached`
    // would not end.
    oldFile(".local/state/log/held.log");
    // The launch policy is needed: a deferred call would start only at `first.get()`, and the wait
    // on the next line would block for good.
    auto first = std::async(std::launch::async, [&] { return runner->run(); });
    held->reached.get_future().wait();
    // The items are already moved here, yet the run counts as under way until its notice is dealt
    // with.
    EXPECT_TRUE(runner->isRunning());
    EXPECT_EQ(runner->run(), std::nullopt);
    // Has to come before `first.get()`, which waits for the run that this releases.
    held->release.set_value();
    EXPECT_EQ(first.get()->itemCount, 1);
    EXPECT_FALSE(runner->isRunning());
}

TEST_F(AutoCleanRunnerTest, WithNothingToCleanTheOutcomeIsEmptyAndNothingIsKeptOrShown) {
    // A moderate-risk item only: the scan has something to find, but no candidate is left after
    // the filter.
    oldFile("Downloads/movie.mp4.part");
    auto runner = makeRunner();
    const Date before = std::chrono::system_clock::now();
    const std::optional<AutoCleanOutcome> outcome = runner->run();
    ASSERT_TRUE(outcome);
    EXPECT_GE(outcome->date, before);
    // The date comes from the real clock and is copied over, so this compares every other field
    // with its default, `noticePosted` included.
    EXPECT_EQ(*outcome, (AutoCleanOutcome{.date = outcome->date}));
    EXPECT_EQ(runner->lastOutcome(), std::nullopt);
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(poster->posted().empty());
}

// A desktop without a notification server: the notice is handed over and not taken.
class RefusingPoster : public RecordingNotificationPoster {
public:
    // Records the notice before answering, so a refused one still counts as handed over.
    bool post(const UserNotification& notification) override {
        RecordingNotificationPoster::post(notification);
        return accepts;
    }
    bool accepts = true;
};

// The outcome tells whether the notice reached the desktop, so the window can tell of the run instead.
TEST_F(AutoCleanRunnerTest, TheNoticeFollowsTheSwitchAndTheDesktopsPermission) {
    struct Case {
        const char* name;
        std::optional<PreferenceValue> notify;
        Status status;
        bool desktopTakesIt;
        bool shown;
    };
    // The number 0 switches the notice off, while the text "false" does not, as it is neither a
    // flag nor a number.
    const Case cases[] = {
        {"stored true", true, Status::authorized, true, true},
        {"stored as the number 0", 0, Status::authorized, true, false},
        {"stored as a text", "false", Status::authorized, true, true},
        {"provisional permission", std::nullopt, Status::provisional, true, true},
        {"permission denied", std::nullopt, Status::denied, true, false},
        {"permission not determined", std::nullopt, Status::notDetermined, true, false},
        {"no notification server", std::nullopt, Status::authorized, false, false},
    };
    // A second pointer to the same object, since `accepts` cannot be reached through the fixture's
    // `poster`.
    auto refusing = std::make_shared<RefusingPoster>();
    poster = refusing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        oldFile(".local/state/log/old.log");
        defaults.remove(AutoCleanRunner::kNotifyKey);
        if (c.notify) defaults.set(AutoCleanRunner::kNotifyKey, *c.notify);
        refusing->accepts = c.desktopTakesIt;
        const std::size_t before = poster->posted().size();
        const std::shared_ptr<AutoCleanRunner> runner = makeRunner(c.status);
        const std::optional<AutoCleanOutcome> outcome = runner->run();
        ASSERT_EQ(outcome->itemCount, 1);
        EXPECT_EQ(outcome->noticePosted, c.shown);
        // The comparison includes `noticePosted`, so the kept outcome must carry the answer of the
        // desktop and not the state before the notice.
        EXPECT_EQ(runner->lastOutcome(), outcome);
        // A notice without a server is handed over and refused, so the count grows by one though
        // nothing is shown. With permission denied it does not reach the poster and the count
        // stays.
        const bool handedOver = c.shown || !c.desktopTakesIt;
        EXPECT_EQ(poster->posted().size(), before + (handedOver ? 1 : 0));
    }
}

// Calls the text builder directly with outcomes made by hand; no run takes place.
TEST_F(AutoCleanRunnerTest, TheNoticeSpeaksOneLanguageAndNamesWhatWentWrong) {
    struct Case {
        const char* name;
        std::optional<AppLanguage> chosen;
        AutoCleanOutcome outcome;
        std::optional<std::string> expected;  // with %s for the byte count
    };
    // Both additions begin with a space because they are appended to a finished sentence.
    const std::string problems = " Some items were refused or failed — the details are in Activity.";
    const std::string stopped =
        " The history could not be written, so Novra stopped; the remaining items were left in place.";
    // When both flags are set, only the sentence about the history follows. Problems alone, with
    // nothing moved, give no notice. The counts also pick the plural form: Russian 21 takes the
    // singular noun, Arabic 3 the plural.
    const Case cases[] = {
        {"one item",
         std::nullopt,
         {.itemCount = 1, .bytesFreed = 1000},
         "%s freed · 1 item moved to the Trash. See Activity for the details."},
        {"with problems",
         std::nullopt,
         {.itemCount = 3, .bytesFreed = 2'500'000, .hadProblems = true},
         "%s freed · 3 items moved to the Trash. See Activity for the details." + problems},
        {"history stopped before anything moved",
         std::nullopt,
         {.itemCount = 0, .bytesFreed = 0, .hadProblems = true, .historyFailed = true},
         "%s freed · 0 items moved to the Trash. See Activity for the details." + stopped},
        {"nothing moved", std::nullopt, {.itemCount = 0, .hadProblems = true}, std::nullopt},
        // The interface is German while the system is English: the noun follows the sentence.
        {"German interface",
         AppLanguage::de,
         {.itemCount = 2, .bytesFreed = 4000},
         "%s freigegeben · 2 Objekte in den Papierkorb gelegt. Details findest du unter Aktivität."},
        {"Russian interface",
         AppLanguage::ru,
         {.itemCount = 21, .bytesFreed = 4000},
         "Освобождено: %s · В Корзину перемещено: 21 элемент. Подробности — в разделе «Активность»."},
        // In a right-to-left sentence the size keeps its own order ("606 KB", not "KB 606").
        {"Arabic interface",
         AppLanguage::ar,
         {.itemCount = 3, .bytesFreed = 606'000},
         "تم تحرير %s · تم نقل 3 عناصر إلى سلة المهملات. راجع النشاط للاطلاع على التفاصيل."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a chosen language this goes back to the system's, which the fixture has set to
        // English.
        applyLanguageBundle(c.chosen);
        const AppLanguage language = AutoCleanRunner::interfaceLanguage();
        EXPECT_EQ(language, c.chosen.value_or(AppLanguage::en));
        const std::optional<UserNotification> notice = AutoCleanRunner::completionNotice(c.outcome, language);
        ASSERT_EQ(notice.has_value(), c.expected.has_value());
        if (!notice) continue;
        std::string expected = *c.expected;
        // U+2068 and U+2069 isolate the size from the direction of the text around it, which keeps
        // its number and unit in order within the Arabic sentence.
        expected.replace(expected.find("%s"), 2, "\u2068" + formatByteCount(c.outcome.bytesFreed) + "\u2069");
        EXPECT_EQ(notice->body, expected);
        EXPECT_EQ(notice->title, localized("Automatic cleanup done"));
    }
}

}  // namespace
}  // namespace novra
