/*
 * Tests the history store against real SQLite files in a temporary folder. Most tests write
 * through a store, often by way of a session log that stands for one removal run, and read the
 * entries back newest first. Others break or change the file behind an open store, add a trigger
 * that refuses an insert, or use several stores and threads over one file. Faults are caught by a
 * log sink, so their number and wording are checked as well. Cases that depend on file permissions
 * run in a forked child without root rights.
 */
#include "app/core/history/activity_store.h"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "app/core/history/session_deletion_log.h"
#include "app/core/history/sqlite_connection.h"
#include "app/core/language/localized.h"
#include "platform/log/logger.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr uid_t kNobody = 65534;

// Runs `body` in a forked child that first becomes the nobody user when this process is root, so that
// file permissions apply. Answers what the body returned, or how the child ended when it did not return.
std::string runAsNobody(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    // The child gets a copy of this process's memory, so what it changes is not seen here; the
    // pipe is the way its answer gets back.
    pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        close(fds[0]);
        std::string answer;
        // The order matters: groups first, then the group id, then the user id, because a process
        // that has given up root may no longer change its groups.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            answer = "could not become nobody";
        } else {
            // An exception must not leave the child's branch, or the child would unwind into its
            // own copy of the test runner and carry on with the tests there.
            try {
                answer = body();
            } catch (const std::exception& error) {
                answer = std::string("threw: ") + error.what();
            }
        }
        // A write to a pipe may take only part of the bytes, so the loop goes on from where the
        // last one stopped.
        for (std::size_t written = 0; written < answer.size();) {
            ssize_t n = write(fds[1], answer.data() + written, answer.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        // Ends the child at once, without running the exit handlers and static destructors or
        // flushing the output buffers it inherited from the test process.
        _exit(0);
    }
    // While the parent still held the writing end, its read below would never see the end of the
    // data and would wait for ever.
    close(fds[1]);
    std::string answer;
    char buffer[4096];
    // Reading to the end comes before waiting for the child: an answer larger than the pipe's
    // buffer would otherwise block the child in its write and the parent in its wait.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The raw status is shown, so a child killed by signal 9 appears as status 9, not as an exit
    // code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        answer += " [child ended with status " + std::to_string(status) + "]";
    return answer;
}

// Sends the unified log to a capturing sink for the lifetime of the object.
struct CapturedLog {
    std::shared_ptr<CapturingLogSink> sink = std::make_shared<CapturingLogSink>();
    CapturedLog() { setLogSink(sink); }
    ~CapturedLog() { setLogSink(nullptr); }
    std::vector<std::string> faults() const {
        std::vector<std::string> messages;
        // Entries of other levels, subsystems or categories are passed over, so the tests can
        // compare the exact list of faults.
        for (const LogEntry& entry : sink->entries()) {
            if (entry.level == LogLevel::fault && entry.subsystem == "com.novra.app" &&
                entry.category == "activity")
                messages.push_back(entry.message);
        }
        return messages;
    }
};

Candidate candidateAt(const std::string& path, RemovalMode mode, std::optional<std::int64_t> size) {
    return Candidate{Uuid::random(), path,           size,        CleanCategoryID::projects(),
                     "Build output", RiskLevel::low, true,        false,
                     mode,           std::nullopt,   std::nullopt};
}

// The original path is left out, so this suits comparisons with entries that have none. The
// snapshot's id is dropped because it differs with each fetch.
ActivityRecord recordOf(const ActivityRecordSnapshot& s) {
    return ActivityRecord{s.timestamp, s.path, s.mode, s.sizeInBytes, s.outcome, s.detail, s.sessionID};
}

class ActivityStoreTest : public ::testing::Test {
protected:
    // Members are built in this order and each needs the one before it. The store opens the file
    // without creating it, so the container must come first.
    test::TempDir dir;
    const std::string path = dir / "novra/history.sqlite3";
    std::shared_ptr<HistoryContainer> container = std::make_shared<HistoryContainer>(path);
    std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>(container);

    std::vector<std::string> outcomesNewestFirst() {
        std::vector<std::string> outcomes;
        // The limit lies well above the 200 entries that the largest test using this helper leaves
        // behind.
        for (const auto& snapshot : store->fetchSnapshots(1000)) outcomes.push_back(snapshot.outcome);
        return outcomes;
    }
};

TEST_F(ActivityStoreTest, KeepsEveryFieldExactlyAcrossStoresAndFiles) {
    const Uuid session = Uuid::random();
    const Date when = std::chrono::system_clock::now();
    // The quotes, line break and SQL text in the path would break or alter a statement put
    // together from strings; they must come back as plain data.
    const ActivityRecord awkward{
        when,     "/home/u/it's a \"quoted\"\nname'); DROP TABLE activity_record; --",
        "trash",  std::nullopt,
        "failed", "Can't move \"x\":\npermission denied",
        session};
    // One nanosecond later is enough to sort this entry first, and shows that times are not
    // rounded on file. The size is 2^53 + 1, which a double cannot hold: it would come back as
    // 9'007'199'254'740'992.
    const ActivityRecord plain = ActivityRecord::fromOutcome(
        when + std::chrono::nanoseconds(1), "/home/u/Música/ç", RemovalMode::permanent, 9'007'199'254'740'993,
        OperationOutcome::removedPermanently(), session);
    ASSERT_TRUE(store->insert(awkward));
    ASSERT_TRUE(store->insert(plain));

    // A second container and store over the same path can know the entries only from the file, not
    // from the first store's memory.
    ActivityStore otherStore(std::make_shared<HistoryContainer>(path));
    std::vector<ActivityRecordSnapshot> first = otherStore.fetchSnapshots(10);
    std::vector<ActivityRecordSnapshot> second = otherStore.fetchSnapshots(10);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(recordOf(first[0]), plain);
    EXPECT_EQ(recordOf(first[1]), awkward);
    EXPECT_EQ(recordOf(second[0]), plain);
    // The same entry fetched twice has two ids, so an id cannot be used to find an entry again.
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_NE(first[0].id, first[1].id);
}

TEST_F(ActivityStoreTest, OutcomesSettleOnlyTheirOwnRunsPendingEntry) {
    struct Step {
        enum Kind { pending, outcome } kind;
        char run;
        // Read only for outcome steps; a pending step ignores it. The default keeps the common
        // case, a successful permanent removal, short in the table.
        OperationOutcome result = OperationOutcome::removedPermanently();
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<char, std::string>> expectedNewestFirst;
    };
    // In the third case the failure must not use up the remembered pending entry: the later
    // success still removes it, which leaves the failure and the success. In the last case both
    // runs use one path, so only the session tells their pending entries apart.
    const Case cases[] = {
        {"a permanent removal replaces its pending entry",
         {{Step::pending, 'A'}, {Step::outcome, 'A'}},
         {{'A', "removedPermanently"}}},
        {"a failure keeps the pending entry beside it",
         {{Step::pending, 'A'}, {Step::outcome, 'A', OperationOutcome::failed("Directory not empty")}},
         {{'A', "failed"}, {'A', "pendingPermanent"}}},
        {"a failure leaves the pending entry for a later success to settle",
         {{Step::pending, 'A'}, {Step::outcome, 'A', OperationOutcome::failed("busy")}, {Step::outcome, 'A'}},
         {{'A', "removedPermanently"}, {'A', "failed"}}},
        {"without a pending entry the final entry is simply added",
         {{Step::outcome, 'A'}},
         {{'A', "removedPermanently"}}},
        {"another run's pending entry for the same path stays",
         {{Step::pending, 'A'}, {Step::pending, 'B'}, {Step::outcome, 'A'}},
         {{'A', "removedPermanently"}, {'B', "pendingPermanent"}}},
    };
    const std::string item = "/home/u/Projects/app/target";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one store, so each starts by removing the entries of the case before,
        // along with any pending ones still remembered.
        ASSERT_TRUE(store->clearHistory().has_value());
        std::map<char, SessionDeletionLog> logs;
        // Both runs write through the same store, so their pending entries sit in one map and must
        // be kept apart by session id.
        for (char run : {'A', 'B'}) logs.emplace(run, SessionDeletionLog(store, Uuid::random()));
        for (const Step& step : c.steps) {
            SessionDeletionLog& log = logs.at(step.run);
            bool saved =
                step.kind == Step::pending
                    ? log.recordPendingPermanent(item)
                    : log.recordOutcome(candidateAt(item, RemovalMode::permanent, 4096), step.result);
            ASSERT_TRUE(saved);
        }
        std::vector<std::pair<char, std::string>> actual;
        for (const auto& snapshot : store->fetchSnapshots(100)) {
            // The history was cleared and only two runs have written since, so an entry that is
            // not from A is from B.
            char run = snapshot.sessionID == logs.at('A').sessionID() ? 'A' : 'B';
            actual.emplace_back(run, snapshot.outcome);
            EXPECT_EQ(snapshot.path, item);
        }
        EXPECT_EQ(actual, c.expectedNewestFirst);
    }
}

TEST_F(ActivityStoreTest, PendingEntryIsPermanentWithoutSizeInTheLanguageOfItsMoment) {
    std::string language = "pt-BR";
    // The language is captured by reference, so the change made further down reaches the next
    // lookup without building a new store.
    auto localizedStore = std::make_shared<ActivityStore>(
        container, [&language](std::string_view text) { return language + ":" + std::string(text); });
    SessionDeletionLog log(localizedStore, Uuid::random());
    ASSERT_TRUE(log.recordPendingPermanent("/home/u/one"));
    language = "de";
    ASSERT_TRUE(log.recordPendingPermanent("/home/u/two"));
    {
        // A store given no lookup of its own speaks the interface language of the moment.
        test::TempDir resources;
        std::filesystem::create_directories(resources / "de.lproj");
        std::ofstream(resources / "de.lproj/Localizable.json")
            << R"({"permanent removal started": "Löschen gestartet"})";
        setMainResourceDirectoryForTesting(resources.path());
        applyLanguageBundle(AppLanguage::de);
        // The answer is kept and checked only after the resource folder has been reset. A failing
        // ASSERT returns from the test at once and would leave the folder set for the tests that
        // follow.
        const bool saved = SessionDeletionLog(store, Uuid::random()).recordPendingPermanent("/home/u/three");
        setMainResourceDirectoryForTesting(std::nullopt);
        ASSERT_TRUE(saved);
    }

    std::vector<ActivityRecordSnapshot> entries = store->fetchSnapshots(10);
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.outcome, "pendingPermanent");
        EXPECT_EQ(entry.mode, "permanent");
        EXPECT_EQ(entry.sizeInBytes, std::nullopt);
    }
    // Newest first, so the list runs against the order of writing: the store without a lookup,
    // then "de", then "pt-BR". The oldest keeps its first language although the language changed
    // after it was written.
    EXPECT_EQ(entries[0].detail, "Löschen gestartet");
    EXPECT_EQ(entries[1].detail, "de:permanent removal started");
    EXPECT_EQ(entries[2].detail, "pt-BR:permanent removal started");
    EXPECT_EQ(entries[2].sessionID, log.sessionID());
}

TEST_F(ActivityStoreTest, SettlingIsOneTransactionAndAFailedSettlementCanBeRetried) {
    CapturedLog log;
    SessionDeletionLog run(store, Uuid::random());
    const Candidate item = candidateAt("/home/u/old.iso", RemovalMode::permanent, 700);
    ASSERT_TRUE(run.recordPendingPermanent(item.path));
    {
        SqliteConnection db(path, SQLITE_OPEN_READWRITE);
        // The trigger refuses only the final entry. The pending entry is deleted earlier in the
        // same transaction, so the failure strikes between the two changes.
        db.execute(
            "CREATE TRIGGER refuse_final BEFORE INSERT ON activity_record WHEN NEW.outcome = "
            "'removedPermanently'"
            " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    EXPECT_FALSE(run.recordOutcome(item, OperationOutcome::removedPermanently()));
    // The pending entry is back although its delete had already run, which shows that the delete
    // was undone together with the refused insert.
    EXPECT_THAT(outcomesNewestFirst(), ElementsAre("pendingPermanent"));
    EXPECT_THAT(log.faults(), ElementsAre("Falha ao salvar registro de atividade: disk full"));

    SqliteConnection(path, SQLITE_OPEN_READWRITE).execute("DROP TRIGGER refuse_final");
    // The retry works because the failed call did not forget the pending row; otherwise that entry
    // would still stand beside the final one.
    EXPECT_TRUE(run.recordOutcome(item, OperationOutcome::removedPermanently()));
    EXPECT_THAT(outcomesNewestFirst(), ElementsAre("removedPermanently"));
}

TEST_F(ActivityStoreTest, AStoreThatCannotSaveAnswersFalseAndLogsTheFault) {
    struct Case {
        const char* name;
        std::function<void()> breakFile;
    };
    const std::string folder = dir / "novra";
    const Case cases[] = {
        {"a folder replaced the file",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         }},
        {"the file is read-only",
         [&] {
             // The folder belongs to nobody so only the file itself refuses writes.
             chmod(dir.path().c_str(), 0711);
             // Only root can give the folder away, and only then does the child change user.
             // Without root the child keeps this user, who owns the folder already.
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
             }
             chmod(path.c_str(), 0444);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        // The container is made while the path is still usable, so it is the store that meets the
        // broken file and not the container's own setup.
        container = std::make_shared<HistoryContainer>(path);
        c.breakFile();

        std::string answer = runAsNobody([&] {
            CapturedLog log;
            // The store is created inside the child, so its connection is first opened there,
            // under the child's user.
            auto brokenStore = std::make_shared<ActivityStore>(container);
            SessionDeletionLog run(brokenStore, Uuid::random());
            const Candidate item = candidateAt("/home/u/a", RemovalMode::trash, 1);
            std::ostringstream out;
            // Each failed call prints 0: insert, pending entry, outcome and clear answer false or
            // no value, and the fetch returns no entries. Together that gives the line "00000".
            out << brokenStore->insert(ActivityRecord::fromOutcome(
                       std::chrono::system_clock::now(), item.path, item.removalMode, item.sizeInBytes,
                       OperationOutcome::trashed(), run.sessionID()))
                << run.recordPendingPermanent(item.path)
                << run.recordOutcome(item, OperationOutcome::trashed())
                << brokenStore->clearHistory().has_value() << brokenStore->fetchSnapshots(10).size() << "\n";
            // Four faults are expected for five calls, because a failed fetch gives an empty list
            // without logging.
            for (const std::string& fault : log.faults()) out << fault << "\n";
            return out.str();
        });

        std::vector<std::string> lines;
        std::istringstream in(answer);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_THAT(lines, ElementsAre("00000", StartsWith("Falha ao salvar registro de atividade: "),
                                       StartsWith("Falha ao salvar registro de atividade: "),
                                       StartsWith("Falha ao salvar registro de atividade: "),
                                       StartsWith("Falha ao limpar o histórico: ")))
            << answer;
    }
}

TEST_F(ActivityStoreTest, WritesFailOnceTheHistoryFileIsNoLongerTheOneOpen) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string fault = "the history file was moved, replaced or deleted";
    };
    const Case cases[] = {
        {"moved away", [&] { fs::rename(path, path + ".moved"); }},
        {"overwritten in place",
         [&] {
             // Opening for both reading and writing keeps the file's length and the rest of its
             // content. The 16 bytes written cover exactly the text that starts every SQLite file,
             // so only the header check can notice the change.
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.write("not a database!!", 16);
         },
         "the history file was overwritten and is no longer a database"},
        {"replaced by another history",
         [&] {
             // The file put in place is a valid history, so the header alone would not give it
             // away; the store has to notice that its open file is not the one at the path.
             HistoryContainer other(dir / "other.sqlite3");
             fs::rename(other.path(), path);
         }},
        {"deleted", [&] { fs::remove(path); }},
        {"turned into a folder",
         [&] {
             fs::remove(path);
             fs::create_directory(path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "novra");
        container = std::make_shared<HistoryContainer>(path);
        auto openStore = std::make_shared<ActivityStore>(container);
        SessionDeletionLog run(openStore, Uuid::random());
        const Candidate item = candidateAt("/home/u/old.iso", RemovalMode::permanent, 700);
        // The store opens its connection on the first call, so this write must come before the
        // change. Otherwise the store would open whatever is at the path afterwards, and the test
        // would cover a different case.
        ASSERT_TRUE(
            run.recordOutcome(candidateAt("/home/u/a", RemovalMode::trash, 1), OperationOutcome::trashed()))
            << "the connection is open and writing";
        c.change();
        // Capturing starts after the change, so the list below holds only the faults of the four
        // calls that follow.
        CapturedLog log;

        EXPECT_FALSE(run.recordPendingPermanent(item.path));
        EXPECT_FALSE(run.recordOutcome(item, OperationOutcome::failed("gone")));
        EXPECT_FALSE(openStore->insert(
            ActivityRecord::fromOutcome(std::chrono::system_clock::now(), item.path, item.removalMode,
                                        item.sizeInBytes, OperationOutcome::trashed(), run.sessionID())));
        EXPECT_EQ(openStore->clearHistory(), std::nullopt);

        // The fault names the history's own path even when the file now has another name. Three
        // refused saves and one refused clear give four faults, in the order of the calls.
        const std::string moved = c.fault + " (" + path + ")";
        EXPECT_THAT(log.faults(), ElementsAre("Falha ao salvar registro de atividade: " + moved,
                                              "Falha ao salvar registro de atividade: " + moved,
                                              "Falha ao salvar registro de atividade: " + moved,
                                              "Falha ao limpar o histórico: " + moved));
    }
}

TEST_F(ActivityStoreTest, FetchReturnsTheNewestFirstUpToTheLimit) {
    const Date base = dateFromSecondsSince1970(1'700'000'000);
    std::vector<int> order(250);
    for (int i = 0; i < 250; ++i) order[static_cast<std::size_t>(i)] = i;
    // Inserting in shuffled order makes row ids disagree with times, so sorting by id alone would
    // fail. The fixed seed gives the same order on each run.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const Uuid session = Uuid::random();
    for (int i : order) {
        ASSERT_TRUE(store->insert(
            ActivityRecord::fromOutcome(base + std::chrono::minutes(i), "/item/" + std::to_string(i),
                                        RemovalMode::trash, i, OperationOutcome::trashed(), session)));
    }

    std::vector<std::string> expected;
    // 250 entries with a limit of 200 leave numbers 249 down to 50; the 50 oldest are cut off.
    for (int i = 249; i >= 50; --i) expected.push_back("/item/" + std::to_string(i));
    std::vector<std::string> actual;
    for (const auto& snapshot : store->fetchSnapshots(200)) actual.push_back(snapshot.path);
    EXPECT_EQ(actual, expected);
    // A limit of zero means no entries, not no limit.
    EXPECT_THAT(store->fetchSnapshots(0), IsEmpty());
}

TEST_F(ActivityStoreTest, ClearDeletesEverythingAndCountsIt) {
    // Clearing an empty history succeeds with a count of 0, which differs from the missing value
    // that stands for a failure.
    EXPECT_EQ(store->clearHistory(), 0u);
    SessionDeletionLog run(store, Uuid::random());
    ASSERT_TRUE(run.recordPendingPermanent("/home/u/a"));
    ASSERT_TRUE(
        run.recordOutcome(candidateAt("/home/u/b", RemovalMode::trash, 3), OperationOutcome::trashed()));
    ASSERT_TRUE(run.recordOutcome(candidateAt("/home/u/c", RemovalMode::trash, std::nullopt),
                                  OperationOutcome::skippedMissing()));
    // One pending entry and two final ones make 3. The pending entry belongs to another path, so
    // neither outcome has replaced it.
    EXPECT_EQ(store->clearHistory(), 3u);
    EXPECT_THAT(store->fetchSnapshots(10), IsEmpty());
}

TEST_F(ActivityStoreTest, AClearedHistoryNeverGivesAnIdAgainSoALateSettlementTouchesNoOtherRun) {
    // A Trash emptying saved its pending entry, then the history was cleared from the Activity pane and
    // another run recorded three items before the emptying settled its item.
    const std::string trashItem = "/home/u/.local/share/Trash/files/old";
    SessionDeletionLog emptying(store, Uuid::random());
    ASSERT_TRUE(emptying.recordPendingPermanent(trashItem));

    // A separate store clears the rows but cannot reach the map of the first one, which goes on
    // remembering row 1.
    ActivityStore pane(container);
    ASSERT_EQ(pane.clearHistory(), 1u);
    auto otherStore = std::make_shared<ActivityStore>(container);
    SessionDeletionLog other(otherStore, Uuid::random());
    for (const char* item : {"/home/u/a", "/home/u/b", "/home/u/c"})
        ASSERT_TRUE(
            other.recordOutcome(candidateAt(item, RemovalMode::trash, 1), OperationOutcome::trashed()));

    // The remembered row 1 no longer exists, so the delete matches nothing and the final entry is
    // simply added.
    ASSERT_TRUE(emptying.recordOutcome(candidateAt(trashItem, RemovalMode::permanent, 7),
                                       OperationOutcome::removedPermanently()));

    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& snapshot : pane.fetchSnapshots(10))
        entries.emplace_back(snapshot.path, snapshot.outcome);
    EXPECT_THAT(entries, ElementsAre(std::pair(trashItem, std::string("removedPermanently")),
                                     std::pair(std::string("/home/u/c"), std::string("trashed")),
                                     std::pair(std::string("/home/u/b"), std::string("trashed")),
                                     std::pair(std::string("/home/u/a"), std::string("trashed"))));

    // The ids on file went on from where they were before the clear.
    SqliteConnection db(path, SQLITE_OPEN_READONLY);
    auto ids = db.prepare("SELECT id FROM activity_record ORDER BY id");
    std::vector<std::int64_t> written;
    while (ids.step()) written.push_back(ids.int64At(0));
    // Row 1 was the cleared pending entry, the other run took 2 to 4 and the late settlement 5.
    // Had numbering restarted, the other run's first item would have received id 1, the one still
    // remembered.
    EXPECT_THAT(written, ElementsAre(2, 3, 4, 5));
}

TEST_F(ActivityStoreTest, StoresOverOneFileAcceptCallsFromManyThreads) {
    auto secondStore = std::make_shared<ActivityStore>(container);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Two threads share each store, which tests its mutex, and the two stores have their own
    // connections, which tests locking between them on the file.
    for (const auto& target : {store, store, secondStore, secondStore}) {
        threads.emplace_back([target, &failures] {
            // Each thread has its own session, so the same 50 paths in all four threads still give
            // different pending keys.
            SessionDeletionLog run(target, Uuid::random());
            for (int i = 0; i < 50; ++i) {
                const std::string item = "/home/u/" + std::to_string(i);
                // Failures are counted and checked after the join, because an ASSERT in here would
                // only leave the thread's function and not the test.
                if (!run.recordPendingPermanent(item)) ++failures;
                if (!run.recordOutcome(candidateAt(item, RemovalMode::permanent, i),
                                       OperationOutcome::removedPermanently()))
                    ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    std::vector<std::string> outcomes = outcomesNewestFirst();
    // Four threads with 50 items each give 200 entries. A pending entry left unsettled would raise
    // the total above that.
    EXPECT_EQ(outcomes.size(), 200u);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "removedPermanently"), 200);
}

}  // namespace
}  // namespace novra
