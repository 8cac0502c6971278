// The maintenance model on a fixture home: preparing and emptying the Trash, the refusals, and the
// readings that a newer one replaces.

#include "app/features/maintenance/model/system_tasks_view_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <set>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/core/history/sqlite_connection.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "app/features/maintenance/model/trash_confirmation_texts.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Adds the readers that the tests share: history entries are reduced to counts, session ids or an
// expected toast, so one run can be checked against what it recorded as well as against what the
// model shows.
class SystemTasksViewModelTest : public test::MaintenanceFixture {
protected:
    // Compares the outcome as an exact string; an outcome that no entry has gives 0, which is how
    // the tests show that no pending entry is left behind.
    std::int64_t count(const std::vector<ActivityRecordSnapshot>& entries, const std::string& outcome) {
        return std::count_if(entries.begin(), entries.end(),
                             [&](const ActivityRecordSnapshot& entry) { return entry.outcome == outcome; });
    }
    // The set drops repeats, so a size of 1 means that there is at least one entry and that the
    // entries share one session. An empty history gives a size of 0 and fails that check too.
    std::set<std::string> sessions(const std::vector<ActivityRecordSnapshot>& entries) {
        std::set<std::string> ids;
        for (const auto& entry : entries) ids.insert(entry.sessionID.toString());
        return ids;
    }
    // The report of a run that freed what its removedPermanently entries measured.
    std::string emptiedToast(const std::vector<ActivityRecordSnapshot>& entries) {
        std::int64_t freed = 0;
        // Entries with other outcomes are passed over, so a junk file that has both a trashed and
        // a removedPermanently entry is added once. An entry without a size adds 0.
        for (const auto& entry : entries)
            if (entry.outcome == "removedPermanently") freed += entry.sizeInBytes.value_or(0);
        // The amount goes through byteCountInSentence, so the expected text follows that
        // function's formatting and does not depend on how many bytes the history measured for
        // each file.
        return "Trash emptied — " + byteCountInSentence(freed) + " freed.";
    }
    // The placeholder stands in for a missing toast, so a comparison fails with readable text
    // instead of dereferencing an empty optional.
    std::string toastText() const { return model->toast() ? model->toast()->toStdString() : "(none)"; }
};

// Pins the values held before this test asks for a reading: zero items count as a readable and
// trustworthy result, not as a failure. The store is null because configure has not been called
// here.
TEST_F(SystemTasksViewModelTest, AFreshModelReportsAnEmptyReadableTrustworthyTrash) {
    EXPECT_EQ(model->trash(), (TrashScanner::Summary{.itemCount = 0,
                                                     .totalBytes = 0,
                                                     .isTrustworthy = true,
                                                     .isReadable = true,
                                                     .isApproximate = false}));
    EXPECT_EQ(model->tasks().size(), 2u);
    EXPECT_EQ(model->store(), nullptr);
}

// A model made after the interface language changed shows its task cards in that language, whatever
// language the process read them in first.
TEST_F(SystemTasksViewModelTest, ANewModelNamesItsTasksInTheLanguageOfTheMoment) {
    applyLanguageBundle(AppLanguage::en);
    // Building a model and reading its titles in English first is what gives the test its force:
    // titles kept once for the whole process would still be English in the German model below.
    ASSERT_EQ(makeModel()->tasks().at(1).title, "Empty the Trash");
    applyLanguageBundle(AppLanguage::de);
    const auto german = makeModel();
    // English is put back before the check, so a failure does not leave the German bundle to later
    // tests. It also means that the title must have been fixed when the model was made.
    applyLanguageBundle(AppLanguage::en);
    EXPECT_EQ(german->tasks().at(1).title, "Papierkorb entleeren");
}

TEST_F(SystemTasksViewModelTest, PreparingSaysWhyNothingCanBeEmptiedOrOpensTheConfirmation) {
    // A toast of nullopt means that no toast may appear, and a title of nullopt means that the
    // confirmation must stay closed. Each case expects one or the other.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<std::string> toast;
        std::vector<SystemSound> sounds;
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"an empty Trash", [] {}, "The Trash is already empty.", {}, std::nullopt},
        {"an unreadable Trash",
         [&] {
             // An ordinary file takes the place of the files folder, so the path still exists but
             // cannot be listed. The model must report this as unreadable and not as an empty
             // Trash.
             std::filesystem::remove_all(trashPath + "/files");
             tree.fileWithContent(".local/share/Trash/files", "not a folder");
         },
         "Unable to read the Trash. Check that your account may read the Trash folder "
         "(~/.local/share/Trash).",
         {SystemSound::failed},
         std::nullopt},
        {"a Trash folder that is a link to a folder holding items",
         [&] {
             // The link's target holds a real item of 4096 bytes. If the link were followed, the
             // reading would find one item and open the confirmation instead of refusing.
             tree.file("elsewhere/files/a.bin", {.size = 4096});
             std::filesystem::remove_all(trashPath);
             std::filesystem::create_directory_symlink(tree.path("elsewhere"), trashPath);
         },
         "Unable to read the Trash. Check that your account may read the Trash folder "
         "(~/.local/share/Trash).",
         {SystemSound::failed},
         std::nullopt},
        {"three items",
         [&] {
             trashItem("a.bin");
             trashItem("b.bin");
             trashItem("c.bin");
         },
         std::nullopt,
         {},
         "Permanently delete 3 items from the Trash?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave a file or a link where the Trash belongs, and a toast in the model
        // they used, so each case starts with a reset Trash, no recorded sounds and a new model.
        resetTrash();
        sounds.played.clear();
        model = makeModel();
        volumeNames = {"Backup"};
        c.arrange();

        prepareEmptyTrash();

        EXPECT_EQ(model->toast() ? std::optional(model->toast()->toStdString()) : std::nullopt, c.toast);
        EXPECT_EQ(sounds.played, c.sounds);
        EXPECT_EQ(model->showEmptyTrashConfirmation(), c.title.has_value());
        // Expected in every case, refusals included: the reading of the other volumes is kept even
        // when the confirmation does not open.
        EXPECT_EQ(model->otherVolumeTrashes().volumeNames, std::vector<std::string>{"Backup"});
        if (c.title) {
            EXPECT_EQ(trashConfirmationTexts(TrashConfirmationFacts::of(*model), AppLanguage::en)
                          .title.toStdString(),
                      *c.title);
            // The title counts from the Trash summary, while this list holds the items offered for
            // deletion. They are separate values, so both are checked against three.
            EXPECT_EQ(model->confirmedTrashCandidates().size(), 3u);
        }
    }
}

TEST_F(SystemTasksViewModelTest, AStoppedReadingOfOtherVolumesEndsThePreparationWithoutAConfirmation) {
    // With an item in the Trash, an empty Trash cannot be the reason why no confirmation opens;
    // the stopped reading of the volumes is the only difference from an ordinary preparation.
    trashItem("a.bin");
    volumeNames = {"Backup"};
    volumesStopped = true;
    model = makeModel();

    model->prepareEmptyTrash();
    // The flag has to be up as soon as the call returns. Its fall is then awaited by processing
    // events, since the preparation ends later.
    ASSERT_TRUE(model->isPreparingTrash());
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isPreparingTrash(); }));

    // An incomplete list of volumes would make the confirmation say less than what stays behind.
    EXPECT_FALSE(model->showEmptyTrashConfirmation());
    // The name Backup was there to be read, yet nothing from the stopped preparation may be kept:
    // neither the volume names nor the Trash items that were found.
    EXPECT_THAT(model->otherVolumeTrashes().volumeNames, IsEmpty());
    EXPECT_THAT(model->confirmedTrashCandidates(), IsEmpty());
}

// Three confirmed items a (3000 bytes), b (2000) and c (1000), handled in that order; what happens
// between the confirmation and the emptying decides what goes.
TEST_F(SystemTasksViewModelTest, EmptyingDeletesOnlyTheConfirmedItemsThatAreStillTheSameFiles) {
    // The survivors are the names left in the Trash, and deleted is the number of
    // removedPermanently entries. historyStops selects the toast to expect and whether a last
    // cleanup must have been passed on to the widgets.
    struct Case {
        const char* name;
        std::function<void()> afterConfirmation;
        std::vector<std::string> survivors;
        std::int64_t deleted;
        bool historyStops;
        std::vector<SystemSound> sounds;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"nothing changes", [] {}, {}, 3, false, {SystemSound::succeeded}, {}},
        {"an item is added after the confirmation",
         [&] { trashItem("late.bin"); },
         {"late.bin"},
         3,
         false,
         {SystemSound::succeeded},
         {}},
        {"an item is replaced by another of the same name",
         [&] {
             // The new file is written outside the Trash and renamed over b.bin, so path and name
             // stay the same while the file behind them is another. Writing into the old b.bin
             // would have kept its inode and would not test the identity check.
             const std::string replacement = tree.fileWithContent("b.new", "someone else's file");
             std::filesystem::rename(replacement, trashPath + "/files/b.bin");
         },
         {"b.bin"},
         2,
         false,
         {SystemSound::partlyRefused},
         {"b.bin — another item now stands at this path; it changed after the scan and was left in place"}},
        {"the history fails on the second pending entry",
         [&] {
             // The trigger lets a pending entry in while the table is empty and aborts it
             // afterwards. The entry for a.bin finds 0 rows and passes; the one for b.bin finds
             // a.bin's row and fails. So one item is deleted, and b.bin and c.bin stay.
             SqliteConnection(history->path(), SQLITE_OPEN_READWRITE)
                 .execute(
                     "CREATE TRIGGER second_pending BEFORE INSERT ON activity_record "
                     "WHEN NEW.outcome = 'pendingPermanent' AND (SELECT count(*) FROM activity_record) > 0 "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
         },
         {"b.bin", "c.bin"},
         1,
         true,
         {SystemSound::failed},
         {"b.bin — couldn't record the removal in the history; nothing was deleted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTrash();
        sounds.played.clear();
        // The success count lives in the preferences and would outlast a case. Without this line
        // the second case would start from the 1 written by the first, and the failing cases would
        // not find it absent.
        preferences->remove(RequestsReviewAfterSuccess::kSuccessCountKey);
        // A new database file drops the rows of the case before, and would drop a trigger as well,
        // so the entry counts and the single session below belong to this run alone.
        std::filesystem::remove(history->path());
        history = std::make_shared<HistoryContainer>(dir / "history.sqlite3");
        model = makeModel();
        model->configure(history);
        trashItem("a.bin", 3000);
        trashItem("b.bin", 2000);
        trashItem("c.bin", 1000);
        prepareEmptyTrash();
        ASSERT_TRUE(model->showEmptyTrashConfirmation());
        c.afterConfirmation();
        // The spy is set up before the run starts, so a signal sent early is counted too.
        QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);

        model->emptyTrash();
        // The confirmation closes as soon as emptying starts; the check comes before the wait for
        // the removal to end.
        EXPECT_FALSE(model->showEmptyTrashConfirmation());
        waitForRemoval();
        // The run's end is told after the screen's own report of it.
        EXPECT_TRUE(test::processEventsUntil([&] { return runEnds.count() >= 1; }));
        // The wait above ends at one signal or more, so this line is what catches a run that
        // reports its end twice.
        EXPECT_EQ(runEnds.count(), 1);

        EXPECT_EQ(trashNames(), c.survivors);
        const auto entries = records();
        EXPECT_EQ(count(entries, "removedPermanently"), c.deleted);
        // This holds for the failing history as well: the aborted insert leaves no row for b.bin,
        // and the pending entry of a.bin has been settled by its deletion.
        EXPECT_EQ(count(entries, "pendingPermanent"), 0);
        EXPECT_EQ(sessions(entries).size(), 1u);
        // An item left in place is named after what was freed.
        if (c.historyStops) {
            EXPECT_EQ(toastText(),
                      "The history could not be written, so Novra stopped; the remaining items "
                      "were left in place.");
        } else if (c.problems.empty()) {
            EXPECT_EQ(toastText(), emptiedToast(entries));
        } else {
            // Only the end of the toast is compared, which leaves the freed amount open. The toast
            // puts the name in quotation marks within a sentence, while the line in trashProblems
            // starts with the bare name.
            EXPECT_TRUE(
                toastText().ends_with(" freed. Couldn’t delete “b.bin”: another item now stands at this "
                                      "path; it changed after the scan and was left in place"))
                << toastText();
        }
        EXPECT_EQ(sounds.played, c.sounds);
        std::vector<std::string> problems;
        for (const QString& line : model->trashProblems()) problems.push_back(line.toStdString());
        EXPECT_EQ(problems, c.problems);
        // A late item that stays does not spoil the success, because everything confirmed has
        // gone: the count becomes 1. A replaced item or a stopped history leaves the count
        // unwritten, not at 0.
        const bool succeeded = !c.historyStops && c.problems.empty();
        EXPECT_EQ(preferences->integerValue(RequestsReviewAfterSuccess::kSuccessCountKey),
                  succeeded ? std::optional<std::int64_t>(1) : std::nullopt);
        // A last cleanup is required when the history could be written to the end, even if one
        // item was left in place. The stopped case makes no statement about it.
        if (!c.historyStops) {
            ASSERT_TRUE(widgets.facts().lastCleanup.has_value());
        }
    }
}

// configure is not called, so the model has no store to record in. Reading and confirming still
// work without one; the refusal comes only when emptying is asked for.
TEST_F(SystemTasksViewModelTest, WithoutAHistoryStoreNothingIsRemoved) {
    const std::string item = trashItem("a.bin");
    prepareEmptyTrash();
    ASSERT_TRUE(model->showEmptyTrashConfirmation());
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);

    model->emptyTrash();

    // The checks follow emptyTrash directly, with no events processed in between, so the refusal
    // has to be complete when the call returns.
    EXPECT_EQ(runEnds.count(), 0) << "no run took place";
    EXPECT_EQ(toastText(), "History unavailable; nothing was deleted, for safety.");
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::failed});
    EXPECT_FALSE(model->isEmptyingTrash());
    EXPECT_TRUE(std::filesystem::exists(item));
}

TEST_F(SystemTasksViewModelTest, ANewerReadingCancelsTheOlderWhichWritesNothing) {
    // One worker, held until both readings are queued: the older one runs already cancelled, and its
    // cut-short measurement of the folder would show as an approximate summary if it were written.
    DetachedWorkPool pool(1);
    // The promise is the gate: the only worker waits on it, so whatever is queued meanwhile cannot
    // start before set_value. Sharing the future makes the waiting closure copyable.
    std::promise<void> release;
    pool.submit(TaskPriority::userInitiated, [gate = release.get_future().share()] { gate.wait(); });
    model = makeModel(&pool);
    // The Trash item is a folder, since measuring a folder's content can be cut short and flagged
    // as approximate. The file inside gives that measurement something to count.
    tree.file(".local/share/Trash/files/folder/inside.bin", {.size = 4000});
    std::vector<TrashScanner::Summary> written;
    // The changed signal is not tied to the summary alone, so a summary is noted only when it
    // differs from the last one noted. A result written by the cancelled reading would show up as
    // an extra entry.
    QObject::connect(model.get(), &SystemTasksViewModel::changed, [&] {
        if (written.empty() || written.back() != model->trash()) written.push_back(model->trash());
    });

    model->refreshTrash();
    model->refreshTrash();
    release.set_value();
    ASSERT_TRUE(test::processEventsUntil([&] { return model->trash().itemCount == 1; }));

    // One noted summary, and an exact one, means that the older reading wrote nothing before or
    // after the newer one.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_FALSE(written[0].isApproximate);
    // The widgets must have received the result of the newer reading too, not just the model.
    ASSERT_TRUE(widgets.facts().trash.has_value());
    EXPECT_EQ(widgets.facts().trash->itemCount, 1);
}

TEST_F(SystemTasksViewModelTest, ARunEndingWhileAConfirmationIsPreparedDoesNotCancelIt) {
    // One worker, held until the run's notification has come: the preparation's reading is still queued.
    DetachedWorkPool pool(1);
    // Declared after the pool, so it is destroyed first. If an assertion returns before set_value,
    // the abandoned promise makes the future ready and the worker can leave its wait.
    std::promise<void> release;
    pool.submit(TaskPriority::userInitiated, [gate = release.get_future().share()] { gate.wait(); });
    model = makeModel(&pool);
    trashItem("a.bin");

    model->prepareEmptyTrash();
    ASSERT_TRUE(model->isPreparingTrash());
    model->refreshTrash();  // what the end of another run asks for
    release.set_value();
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isPreparingTrash(); }));

    // An open confirmation shows that the refresh did not take the place of the preparation's
    // queued reading. Had it done so, the item might be counted but the question would be lost.
    EXPECT_TRUE(model->showEmptyTrashConfirmation());
    EXPECT_EQ(model->trash().itemCount, 1);
}

TEST_F(SystemTasksViewModelTest, EqualWritesSignalNothingAndConfigureKeepsTheFirstStore) {
    // Of the three calls below, the first goes from false to true and signals, the second repeats
    // true and stays silent, and the third goes back to false and signals: two signals in all.
    QSignalSpy requested(model.get(), &SystemTasksViewModel::quickCleanRequestedChanged);
    model->setQuickCleanRequested(true);
    model->setQuickCleanRequested(true);
    model->setQuickCleanRequested(false);
    EXPECT_EQ(requested.count(), 2);

    model->configure(history);
    const std::shared_ptr<ActivityStore> first = model->store();
    model->configure(std::make_shared<HistoryContainer>(dir / "other.sqlite3"));
    // Compares the pointers, not the contents: the second container names another file, so taking
    // it over would give a different store.
    EXPECT_EQ(model->store(), first);
}

// The quick clean: two cache files of 5000 and 3000 bytes are safe junk, a partial download is not.
class QuickCleanTest : public SystemTasksViewModelTest {
protected:
    // Starts the flow and waits until its preparation is over. Both preparing flags must rise
    // together and fall together, as the quick clean reads the Trash as well. A failed ASSERT here
    // leaves only this helper, so callers check the confirmation themselves.
    void startQuickClean() {
        model->startQuickClean();
        EXPECT_TRUE(model->isPreparingQuickClean());
        EXPECT_TRUE(model->isPreparingTrash());
        EXPECT_TRUE(model->isQuickCleanFlow());
        ASSERT_TRUE(test::processEventsUntil([&] { return !model->isPreparingQuickClean(); }));
        EXPECT_FALSE(model->isPreparingTrash());
    }
    // The texts are worked out anew from the model at each call, so they show its state at that
    // moment, including whether the quick clean flow is on.
    std::string title() const {
        return trashConfirmationTexts(TrashConfirmationFacts::of(*model), AppLanguage::en)
            .title.toStdString();
    }
    std::string confirmLabel() const {
        return trashConfirmationTexts(TrashConfirmationFacts::of(*model), AppLanguage::en)
            .confirmLabel.toStdString();
    }
    std::string message() const {
        return trashConfirmationTexts(TrashConfirmationFacts::of(*model), AppLanguage::en)
            .message.toStdString();
    }
};

TEST_F(QuickCleanTest, ThePreparationSaysWhyNothingCanBeCleanedOrOpensTheConfirmation) {
    // The last two fields matter only when a title is expected; the refused cases leave them empty
    // and they are not compared.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<std::string> toast;
        std::vector<SystemSound> sounds;
        std::optional<std::string> title;
        // How the confirmation tells the title's count apart.
        std::string alreadyInTrash = {};
        std::string movedFirst = {};
    };
    const Case cases[] = {
        {"no junk and an empty Trash",
         [&] { tree.file("Downloads/film.part", {.size = 9000}); },
         "Nothing to clean — your computer is already clean.",
         {},
         std::nullopt},
        {"junk, but an unreadable Trash",
         [&] {
             // There is junk to remove, but it has to pass through the Trash. An unreadable Trash
             // therefore refuses the whole flow instead of offering the junk alone.
             tree.file(".cache/one.cache", {.size = 5000});
             std::filesystem::remove_all(trashPath + "/files");
             tree.fileWithContent(".local/share/Trash/files", "not a folder");
         },
         "Unable to read the Trash. Check that your account may read the Trash folder "
         "(~/.local/share/Trash).",
         {SystemSound::failed},
         std::nullopt},
        {"two junk files and one Trash item",
         [&] {
             // Two cache files and one Trash item make the 3 of the title, which the message
             // splits into 1 and 2. The partial download, at 9000 bytes the largest file, must not
             // appear in either figure.
             tree.file(".cache/one.cache", {.size = 5000});
             tree.file(".cache/two.cache", {.size = 3000});
             tree.file("Downloads/film.part", {.size = 9000});
             trashItem("old.bin", 1000);
         },
         std::nullopt,
         {},
         "Quick Clean: permanently delete 3 items?",
         "1 item",
         "2 items"},
        {"junk alone",
         [&] { tree.file(".cache/one.cache", {.size = 5000}); },
         std::nullopt,
         {},
         "Quick Clean: permanently delete 1 item?",
         "0 items",
         "1 item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Junk lies outside the Trash, so resetting the Trash alone would carry it into the next
        // case. The home is removed first and the Trash reset after it.
        std::filesystem::remove_all(home);
        resetTrash();
        sounds.played.clear();
        model = makeModel();
        c.arrange();

        startQuickClean();

        EXPECT_EQ(model->toast() ? std::optional(model->toast()->toStdString()) : std::nullopt, c.toast);
        EXPECT_EQ(sounds.played, c.sounds);
        EXPECT_EQ(model->showEmptyTrashConfirmation(), c.title.has_value());
        // A refusal also leaves the quick clean flow, so the flag stays on only while its
        // confirmation is open.
        EXPECT_EQ(model->isQuickCleanFlow(), c.title.has_value());
        if (c.title) {
            EXPECT_EQ(title(), *c.title);
            // The confirmation's bytes are the junk's known sizes plus the Trash's; the partial download is
            // not junk.
            std::int64_t junkBytes = 0;
            // Each confirmed file must lie directly in .cache, so a file taken from Downloads
            // would fail here. Sizes that are not known add 0 to the sum.
            for (const Candidate& junk : model->confirmedQuickCleanJunk()) {
                EXPECT_EQ(std::filesystem::path(junk.path).parent_path().filename(), ".cache");
                junkBytes += junk.sizeInBytes.value_or(0);
            }
            // A lower bound that fits both confirmed cases: one.cache alone, or one.cache together
            // with two.cache.
            EXPECT_GE(junkBytes, 5000);
            EXPECT_EQ(model->quickCleanBytes(), model->trash().totalBytes + junkBytes);
            EXPECT_EQ(confirmLabel(), "Delete " + byteCountInSentence(model->quickCleanBytes()) + " forever");
            EXPECT_THAT(message(), HasSubstr("Already in the Trash: " + c.alreadyInTrash + ", "));
            EXPECT_THAT(message(), HasSubstr("Safe caches and logs moved there first: " + c.movedFirst +
                                             ", " + byteCountInSentence(junkBytes) + "."));
        } else {
            EXPECT_THAT(model->confirmedQuickCleanJunk(), IsEmpty());
        }
    }
}

// The user confirms two junk files and one Trash item, then puts another file in the Trash: the junk goes
// through the Trash for good, the confirmed item goes, the late one stays; every step is in one session.
TEST_F(QuickCleanTest, TheRunMovesTheJunkAndDeletesOnlyWhatWasConfirmedOrMovedByIt) {
    const std::string one = tree.file(".cache/one.cache", {.size = 5000});
    const std::string two = tree.file(".cache/two.cache", {.size = 3000});
    const std::string partial = tree.file("Downloads/film.part", {.size = 9000});
    trashItem("old.bin", 1000);
    model->configure(history);
    startQuickClean();
    ASSERT_TRUE(model->showEmptyTrashConfirmation());
    ASSERT_EQ(model->confirmedQuickCleanJunk().size(), 2u);
    // Added after the question was opened, so it is in neither confirmed list. The run must tell
    // it apart from the junk that it moves into the same folder itself.
    trashItem("late.bin", 700);
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);

    model->confirmQuickClean();
    EXPECT_FALSE(model->showEmptyTrashConfirmation());
    // The flag is up when the call returns, before any event is processed.
    EXPECT_TRUE(model->isEmptyingTrash());
    waitForRemoval();

    EXPECT_FALSE(std::filesystem::exists(one));
    EXPECT_FALSE(std::filesystem::exists(two));
    EXPECT_TRUE(std::filesystem::exists(partial));
    EXPECT_EQ(trashNames(), std::vector<std::string>{"late.bin"});
    const auto entries = records();
    // Each junk file leaves two entries, one for the move and one for the deletion; old.bin leaves
    // only the latter. That makes 2 trashed and 2 + 1 = 3 removed permanently.
    EXPECT_EQ(count(entries, "trashed"), 2);
    EXPECT_EQ(count(entries, "removedPermanently"), 3);
    EXPECT_EQ(count(entries, "pendingPermanent"), 0);
    EXPECT_EQ(sessions(entries).size(), 1u);
    // The run's end is told after the screen's own report of it.
    EXPECT_TRUE(test::processEventsUntil([&] { return runEnds.count() >= 1; }));
    EXPECT_EQ(runEnds.count(), 1);
    // The toast counts only what was deleted for good, so the two moves into the Trash add nothing
    // to the freed amount.
    EXPECT_EQ(toastText(), emptiedToast(entries));
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::succeeded});
    EXPECT_THAT(model->trashProblems(), IsEmpty());
    EXPECT_FALSE(model->isEmptyingTrash());
    // After the run the flow and its junk list are reset, so a later plain emptying cannot pick up
    // the old junk.
    EXPECT_FALSE(model->isQuickCleanFlow());
    EXPECT_THAT(model->confirmedQuickCleanJunk(), IsEmpty());
}

TEST_F(QuickCleanTest, CancellingOrMissingHistoryLeavesTheFlowAndRemovesNothing) {
    const std::string one = tree.file(".cache/one.cache", {.size = 5000});
    const std::string old = trashItem("old.bin", 1000);
    startQuickClean();
    ASSERT_TRUE(model->showEmptyTrashConfirmation());

    // Cancelling forgets the junk; the Trash reading stays, and a plain emptying asks the plain question.
    model->cancelEmptyTrash();
    EXPECT_FALSE(model->showEmptyTrashConfirmation());
    EXPECT_FALSE(model->isQuickCleanFlow());
    EXPECT_THAT(model->confirmedQuickCleanJunk(), IsEmpty());
    EXPECT_EQ(model->confirmedTrashCandidates().size(), 1u);
    prepareEmptyTrash();
    // The junk file is still on disk, yet the title counts 1 item: outside the quick clean flow it
    // plays no part.
    EXPECT_EQ(title(), "Permanently delete 1 item from the Trash?");

    // A quick clean replaces the open plain question with its own. Without a history store it is refused
    // with Basso, the flow left, nothing moved or deleted.
    model->startQuickClean();
    // The open question closes as soon as the new preparation starts, so it cannot be confirmed
    // while its facts are being replaced.
    EXPECT_FALSE(model->showEmptyTrashConfirmation());
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isPreparingQuickClean(); }));
    ASSERT_TRUE(model->showEmptyTrashConfirmation());
    // Forgets the sounds of the preparations, so the single failure sound below belongs to the
    // refusal.
    sounds.played.clear();
    model->confirmQuickClean();
    EXPECT_EQ(toastText(), "History unavailable; nothing was deleted, for safety.");
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::failed});
    EXPECT_FALSE(model->isEmptyingTrash());
    EXPECT_FALSE(model->isQuickCleanFlow());
    EXPECT_TRUE(std::filesystem::exists(one));
    EXPECT_TRUE(std::filesystem::exists(old));
}

// Follows the flags through a refresh, a cancellation and a new preparation while no background
// work can run, so each change seen before the release comes from the calls themselves.
TEST_F(QuickCleanTest, ALaterPreparationCancelsItAndClearsOnlyThePreparingFlags) {
    // One worker, held until both preparations are queued: the quick clean's runs already cancelled.
    DetachedWorkPool pool(1);
    std::promise<void> release;
    pool.submit(TaskPriority::userInitiated, [gate = release.get_future().share()] { gate.wait(); });
    model = makeModel(&pool);
    tree.file(".cache/one.cache", {.size = 5000});
    trashItem("old.bin", 1000);

    model->startQuickClean();
    ASSERT_TRUE(model->isPreparingQuickClean());
    model->refreshTrash();  // a refresh leaves a preparation alone
    EXPECT_TRUE(model->isPreparingQuickClean());
    model->cancelBackgroundTasks();
    // The worker is still held at the gate, so the flags are cleared by the cancelling call and
    // not by the cancelled work when it ends.
    EXPECT_FALSE(model->isPreparingQuickClean());
    EXPECT_FALSE(model->isPreparingTrash());
    EXPECT_TRUE(model->isQuickCleanFlow()) << "the flow stays until the next flow changes it";
    model->prepareEmptyTrash();
    EXPECT_FALSE(model->isQuickCleanFlow());
    release.set_value();
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isPreparingTrash(); }));

    EXPECT_TRUE(model->showEmptyTrashConfirmation());
    // Had the cancelled quick clean still written its result, the junk would be in the list and
    // the title would be the quick clean's, with 2 items.
    EXPECT_EQ(title(), "Permanently delete 1 item from the Trash?");
    EXPECT_THAT(model->confirmedQuickCleanJunk(), IsEmpty());
}

}  // namespace
}  // namespace novra
