// The preference repair on the shared maintenance model, over a fixture home: what the scan lists, the
// check made again just before each move, the refusals, and the scans that a newer action cancels.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <future>

#include "app/core/history/sqlite_connection.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/finders/preferences/broken_preference_finder.h"
#include "platform/env/user_account.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/property_list_fixture.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using SystemTasksRepairPhase = SystemTasksViewModel::RepairPhase;

// The length is given because the text holds a zero byte: built from the bare literal, the string
// would end after its first two bytes instead of holding all 28.
const std::string kGarbage("\x13\x37\x00\xFF not a property list { }", 28);

// The same one-entry dictionary in whichever format is asked for, so the readable files of a test
// differ in their encoding alone.
std::string propertyList(test::PropertyListFormat format) {
    return test::propertyListText({{"Identifier", "com.example.app"}}, format);
}

// Drives the fixture's model without a sheet. The helpers reduce candidates and history records to
// bare file names, so the expectations don't depend on where the fixture's home lies.
class PreferenceRepairTest : public test::MaintenanceFixture {
protected:
    std::string preference(const std::string& name, const std::string& content) {
        return tree.fileWithContent(".local/share/editor/" + name, content);
    }

    // Runs the event loop until the phase leaves scanning. A failed ASSERT returns from this
    // helper alone; the test body goes on after it.
    void scan() {
        model->startRepairScan();
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return model->repairPhase() != SystemTasksRepairPhase::scanning; }));
    }
    void repair() {
        // With no selection or no history store executeRepair() leaves the phase at review, and
        // the wait below ends at once.
        model->executeRepair();
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return model->repairPhase() != SystemTasksRepairPhase::executing; }));
    }

    std::vector<std::string> foundNames() const {
        std::vector<std::string> names;
        for (const Candidate& candidate : model->found())
            names.push_back(fs::lastPathComponent(candidate.path));
        return names;
    }
    std::vector<std::pair<std::string, std::string>> historyEntries() const {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& entry : records())
            entries.emplace_back(fs::lastPathComponent(entry.path), entry.outcome);
        // Sorted by name and then outcome, so the order in which records() returns the entries
        // doesn't matter.
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    bool inTrash(const std::string& name) const {
        return std::filesystem::exists(trashPath + "/files/" + name);
    }
};

TEST_F(PreferenceRepairTest, ListsOnlyTheEmptyAndTheUnparsableFilesAndSelectsThem) {
    preference("empty.plist", "");
    preference("corrupt.plist", kGarbage);
    preference("xml.plist", propertyList(test::PropertyListFormat::xml));
    preference("binary.plist", propertyList(test::PropertyListFormat::binary));
    preference("text.plist", propertyList(test::PropertyListFormat::text));
    QSignalSpy announcements(model.get(), &SystemTasksViewModel::announcement);

    scan();

    // Of five files the three that parse are missing from the list, whichever format they are in.
    EXPECT_THAT(foundNames(), ElementsAre("corrupt.plist", "empty.plist"));
    EXPECT_EQ(model->repairPhase(), SystemTasksRepairPhase::review);
    EXPECT_TRUE(model->showRepairSheet());
    // A finished scan has already selected what can be selected, so a run may follow without a
    // click. The size is 28 bytes for corrupt.plist plus 0 for empty.plist.
    EXPECT_EQ(model->selection(), model->selectableRepairIDs());
    EXPECT_EQ(model->selectedRepairCandidates().size(), 2u);
    EXPECT_EQ(model->selectedRepairBytes(), static_cast<std::int64_t>(kGarbage.size()));
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::started, SystemSound::finished));
    // An ASSERT, because the next line reads the first entry and needs it to exist.
    ASSERT_EQ(announcements.count(), 1);
    EXPECT_EQ(announcements[0][0].toString(), "Scan complete");
}

TEST_F(PreferenceRepairTest, MovesOnlyWhatIsStillBrokenAndRecordsEachMove) {
    // The configuration folder is read as well as the data folder.
    const test::FixtureTree config(dir / "config");
    config.folder("");
    config.fileWithContent("editor/a-empty.plist", "");
    // The element is never closed, so this .xml file fails to parse and counts as the sixth find.
    const std::string held = config.fileWithContent("editor/b-held.xml", "<a>");
    const std::string mended = preference("b-mended.plist", kGarbage);
    const std::string linked = preference("c-linked.plist", kGarbage);
    const std::string guarded = preference("d-guarded.plist", kGarbage);
    const std::string untouched = preference("e-unselected.plist", "");
    // Protection doesn't keep the file out of the list or the selection. The refusal comes with
    // the move and is recorded, as refusedProtected below.
    preferences->set(UserWhitelistStore::preferenceKey, PreferenceValue::stringList({guarded}));
    model->configure(history);
    scan();
    ASSERT_EQ(model->found().size(), 6u);
    // Index 5 is e-unselected.plist, since the names come in the order a-empty, b-held, b-mended,
    // c-linked, d-guarded, e-unselected. Five files stay selected.
    model->setRepairSelected(model->found()[5].id, false);
    // Between the scan and the run: one file is mended, another becomes a link to a broken file, and an
    // application opens a third.
    std::ofstream(mended, std::ios::trunc) << propertyList(test::PropertyListFormat::xml);
    // Must stay open past repair(): b-held.xml is still broken, and the open descriptor is what
    // keeps it from being moved.
    const UniqueFd holder(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(holder.valid());
    std::filesystem::remove(linked);
    // The link's target is garbage too, so only its kind speaks against a move: the recheck wants
    // a regular file at the path itself.
    tree.symlink(".local/share/editor/c-linked.plist", tree.fileWithContent("elsewhere.plist", kGarbage));
    model->setShowRepairConfirmation(true);
    ASSERT_TRUE(model->showRepairConfirmation());
    // Drops the two sounds of the scan, so the check at the end sees those of the run alone.
    sounds.played.clear();

    repair();

    EXPECT_FALSE(model->showRepairConfirmation());
    EXPECT_EQ(model->repairPhase(), SystemTasksRepairPhase::done);
    EXPECT_TRUE(inTrash("a-empty.plist"));
    EXPECT_EQ(test::readFileContent(mended).substr(0, 5), "<?xml");
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
    EXPECT_TRUE(std::filesystem::exists(guarded));
    EXPECT_TRUE(std::filesystem::exists(untouched));
    EXPECT_THAT(historyEntries(),
                ElementsAre(std::pair<std::string, std::string>{"a-empty.plist", "trashed"},
                            std::pair<std::string, std::string>{"d-guarded.plist", "refusedProtected"}));
    // Five files were selected but two have a result: the mended, the linked and the held one are
    // passed over without a result or a history entry. Of the two, a-empty.plist was trashed and
    // d-guarded.plist refused, and the run ends with the partlyRefused sound.
    EXPECT_EQ(model->repairResults().size(), 2u);
    EXPECT_EQ(model->trashedRepairCount(), 1);
    // Everything that was selected leaves the list, whatever became of it; the rest stays.
    EXPECT_THAT(foundNames(), ElementsAre("e-unselected.plist"));
    EXPECT_THAT(model->selection(), IsEmpty());
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::partlyRefused));
    EXPECT_FALSE(model->errorMessage().has_value());
}

TEST_F(PreferenceRepairTest, RemovesNothingWithoutAHistoryStore) {
    const std::string broken = preference("broken.plist", kGarbage);
    scan();
    sounds.played.clear();

    // Called directly and not through repair(), because the refusal is complete when the call
    // returns.
    model->executeRepair();

    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(model->errorMessage()->toStdString(), "History unavailable; nothing was removed, for safety.");
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::failed));
    EXPECT_EQ(model->repairPhase(), SystemTasksRepairPhase::review);
    // A refused run keeps both list and selection, unlike a finished one, after which the selected
    // files leave the list.
    EXPECT_EQ(model->found().size(), 1u);
    EXPECT_EQ(model->selection().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(broken));

    // The message stays until the next scan.
    scan();
    EXPECT_FALSE(model->errorMessage().has_value());
}

TEST_F(PreferenceRepairTest, StopsAtTheFirstMoveTheHistoryCannotKeep) {
    preference("a.plist", "");
    preference("b.plist", "");
    preference("c.plist", "");
    model->configure(history);
    scan();
    // The trigger counts the rows before each insert. For a.plist it finds 0 and lets the entry
    // in; for b.plist it finds 1 and aborts. The file is moved before its entry is written, so
    // b.plist is in the Trash by then. The trigger must be in place before the run starts.
    SqliteConnection(history->path(), SQLITE_OPEN_READWRITE)
        .execute(
            "CREATE TRIGGER second_entry BEFORE INSERT ON activity_record "
            "WHEN (SELECT count(*) FROM activity_record) > 0 "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    repair();

    EXPECT_TRUE(inTrash("a.plist"));
    EXPECT_TRUE(inTrash("b.plist"));  // moved, but its entry was refused: the run stops here
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/editor/c.plist"));
    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(model->errorMessage()->toStdString(),
              "The history could not be written, so Novra stopped; the remaining items were left in place.");
}

TEST_F(PreferenceRepairTest, SelectAllTogglesAndAnEmptySelectionNeitherConfirmsNorRuns) {
    preference("a.plist", "");
    preference("b.plist", kGarbage);
    model->configure(history);
    scan();

    // The scan selected both files, so this first toggle clears the selection.
    model->toggleSelectAllRepair();
    EXPECT_THAT(model->selection(), IsEmpty());
    model->setShowRepairConfirmation(true);
    EXPECT_FALSE(model->showRepairConfirmation());
    // With nothing selected the call leaves the phase at review and, as the last check of the test
    // shows, writes no history entry.
    model->executeRepair();
    EXPECT_EQ(model->repairPhase(), SystemTasksRepairPhase::review);

    // One selected file of two is not the full set, so the toggle that follows completes the
    // selection instead of clearing it.
    model->setRepairSelected(model->found()[1].id, true);
    model->toggleSelectAllRepair();
    EXPECT_EQ(model->selection(), model->selectableRepairIDs());
    EXPECT_THAT(records(), IsEmpty());
}

// An empty list still means the review phase and not idle; the sheet tells "nothing found" from
// the empty list, not from a phase of its own.
TEST_F(PreferenceRepairTest, AScanThatFindsNothingStillOpensTheReview) {
    preference("fine.plist", propertyList(test::PropertyListFormat::xml));
    scan();
    EXPECT_EQ(model->repairPhase(), SystemTasksRepairPhase::review);
    EXPECT_THAT(model->found(), IsEmpty());
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::started, SystemSound::finished));
}

// A scan held on its one worker until the test lets it go; whatever ended it meanwhile, its result is
// dropped. A second job on that worker tells when the first has handed its result over.
TEST_F(PreferenceRepairTest, AScanEndedBeforeItReturnsWritesNothing) {
    preference("broken.plist", kGarbage);
    // The phase and sheet expected once the late result has come in: closing goes back to idle,
    // while cancelling leaves the phase at scanning and the sheet open.
    struct Case {
        const char* name;
        std::function<void(SystemTasksViewModel&)> end;
        SystemTasksRepairPhase phase;
        bool sheet;
    };
    const Case cases[] = {
        {"closing the sheet", [](SystemTasksViewModel& m) { m.closeRepairSheet(); },
         SystemTasksRepairPhase::idle, false},
        {"leaving the screen", [](SystemTasksViewModel& m) { m.cancelBackgroundTasks(); },
         SystemTasksRepairPhase::scanning, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With one worker, the job submitted below can't start before the held scan has returned.
        // The model belongs to the fixture and would outlive this pool, so it is reset at the end
        // of the loop body, before the pool goes.
        DetachedWorkPool pool(1);
        std::promise<void> release;
        // Shared, because a std::function needs a copyable callable and a lambda that holds a
        // plain future is not.
        std::shared_future<void> gate = release.get_future().share();
        MaintenanceSources sources;
        sources.readingPool = &pool;
        sources.otherVolumeTrashes = [](std::stop_token) { return ScanResult<TrashScanner::OtherVolumes>{}; };
        // The stop token is not passed on, so the scan comes back whole with broken.plist in it.
        // An empty found() below then means that the model dropped the result, not that the scan
        // gave up early.
        sources.preferenceScan = [gate](std::stop_token) {
            gate.wait();
            return scanPreferenceFiles(processHomeDirectory());
        };
        model = std::make_unique<SystemTasksViewModel>(ScreenServices{*preferences, widgets, sounds, runs},
                                                       sources);

        model->startRepairScan();
        // Ended while the gate is still shut, so the scan can't have finished first.
        c.end(*model);
        release.set_value();
        std::promise<void> drained;
        pool.submit(TaskPriority::userInitiated, [&] { drained.set_value(); });
        drained.get_future().wait();
        // Delivers what is queued for this thread before the checks, so that a result wrongly kept
        // would show up in them.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        EXPECT_EQ(model->repairPhase(), c.phase);
        EXPECT_EQ(model->showRepairSheet(), c.sheet);
        EXPECT_THAT(model->found(), IsEmpty());
        model.reset();
    }
}

}  // namespace
}  // namespace novra
