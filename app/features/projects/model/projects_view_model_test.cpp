/*
 * Drives ProjectsViewModel through searching, marking and moving artifacts, over a folder tree
 * written afresh for each test. Searches and removals finish through the Qt event loop, so the
 * tests start one, pump events until the phase or a signal says it is over, and then compare the
 * list, results, messages, sounds and history records. A move needs a history store from
 * configure() and at least one mark. Where a step has to be held, counted or faked, a test passes
 * its own ProjectsSources, often wrapping the real search or removal.
 */
#include "app/features/projects/model/projects_view_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/core/history/sqlite_connection.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/removal/selection_removal_run.h"
#include "tests/support/held_run_progress.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ProjectsPhase = ProjectsViewModel::Phase;

// The kind is the last path component, so "/r1/a/dist" gets "dist". It is read before url is moved
// into the result; the other order would read a moved-from string.
ProjectArtifact artifact(std::string url, std::optional<std::int64_t> size) {
    std::string kind = std::filesystem::path(url).filename().string();
    return ProjectArtifact{std::move(url), std::move(kind), size, std::nullopt};
}

// Order and duplicates are kept, so a comparison also checks sorting and repeated rows.
std::vector<std::string> urls(const std::vector<ProjectArtifact>& artifacts) {
    std::vector<std::string> out;
    for (const ProjectArtifact& a : artifacts) out.push_back(a.url);
    return out;
}

// Holds the tree and the model that the tests below share. A whole scan of "code" lists two
// artifacts: p1 and p3 have a manifest beside their build folder, while p2 has a target folder and
// no manifest, so it is not taken for a project.
class ProjectsViewModelTest : public test::MaintenanceFixture {
protected:
    // The base goes first, because the tree, the preferences and the other services used here
    // belong to it. The sizes decide the order of the list: 64 KiB in p1 comes before 16 KiB in
    // p3.
    void SetUp() override {
        MaintenanceFixture::SetUp();
        tree.fileWithContent("code/p1/package.json", "{}");
        tree.file("code/p1/node_modules/left-pad/index.js", {.size = 64 * 1024});
        tree.file("code/p2/target/debug/app", {.size = 8 * 1024});
        tree.fileWithContent("code/p3/Cargo.toml", "[package]");
        tree.file("code/p3/target/debug/app", {.size = 16 * 1024});
        projects = std::make_unique<ProjectsViewModel>(ScreenServices{*preferences, widgets, sounds, runs});
    }
    // The model is destroyed before the base takes down the services it was built with.
    void TearDown() override {
        projects.reset();
        MaintenanceFixture::TearDown();
    }

    // Returns once the search has delivered its result. A failed ASSERT leaves this helper but not
    // the test that called it, so later checks still run.
    void scanToReview(std::vector<std::string> roots) {
        projects->scan(std::move(roots));
        ASSERT_TRUE(test::processEventsUntil([&] { return projects->phase() == ProjectsPhase::review; }));
    }
    // Needs a store and a mark: without either the model stays in review and the wait fails. The
    // spy is made before the move starts, so the end of a quick run cannot be missed.
    void moveAndWait() {
        QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);
        projects->moveSelectedToTrash();
        ASSERT_TRUE(test::processEventsUntil([&] { return runEnds.count() == 1; }));
        ASSERT_EQ(projects->phase(), ProjectsPhase::done);
    }

    std::unique_ptr<ProjectsViewModel> projects;
};

// Equal sizes keep the order they were gathered in: the two of 30 bytes come first, /r1 before
// /r2, then the two of 10. The unknown size ties with the real 0 and stays ahead of it because it
// was gathered earlier.
TEST(ProjectsRulesTest, SortingIsLargestFirstStableAndCountsAnUnknownSizeAsZero) {
    const std::vector<ProjectArtifact> gathered = {
        artifact("/r1/a/dist", 10), artifact("/r1/b/target", 30), artifact("/r1/c/build", std::nullopt),
        artifact("/r2/a/dist", 10), artifact("/r2/b/build", 0),   artifact("/r2/c/target", 30),
    };
    EXPECT_EQ(urls(ProjectsViewModel::sortedBySize(gathered)),
              (std::vector<std::string>{"/r1/b/target", "/r2/c/target", "/r1/a/dist", "/r2/a/dist",
                                        "/r1/c/build", "/r2/b/build"}));
}

// The double slash must survive, since the path is passed on as found and not tidied. An unknown
// size stays unknown and does not turn into 0.
TEST(ProjectsRulesTest, ACandidateKeepsTheArtifactsUrlAndSize) {
    const Candidate candidate =
        ProjectsViewModel::trashCandidate(artifact("/home/u/code/p//dist", std::nullopt));
    EXPECT_EQ(candidate.path, "/home/u/code/p//dist");
    EXPECT_FALSE(candidate.sizeInBytes.has_value());
    EXPECT_EQ(candidate.category.rawValue, "projects");
    EXPECT_EQ(candidate.reason, "Build artifact in the selected project");
    EXPECT_EQ(candidate.risk, RiskLevel::moderate);
    EXPECT_TRUE(candidate.isRebuildable);
    EXPECT_EQ(candidate.removalMode, RemovalMode::trash);
    EXPECT_FALSE(candidate.protectionReason.has_value());
    EXPECT_FALSE(candidate.identity.has_value());

    // What the search saw at the path goes with it, for the removal to compare.
    ProjectArtifact found = artifact("/home/u/code/p/dist", 1);
    // Without an identity from the search the candidate has none either, as checked above; with
    // one, the candidate carries an equal value.
    found.identity = fs::EntryIdentity{{7, 42}, fs::EntryKind::directory};
    EXPECT_EQ(ProjectsViewModel::trashCandidate(found).identity, found.identity);
}

// A scan without roots is ignored: the phase stays idle and no sound is played. That is why
// exactly one started and one finished sound are expected after the real scan.
TEST_F(ProjectsViewModelTest, AScanListsOnlyArtifactsOfProjectsLargestFirstWithNothingMarked) {
    projects->scan({});
    EXPECT_EQ(projects->phase(), ProjectsPhase::idle);
    EXPECT_THAT(sounds.played, IsEmpty());

    QSignalSpy announcements(projects.get(), &ProjectsViewModel::announcement);
    scanToReview({home + "/code"});

    EXPECT_EQ(urls(projects->artifacts()),
              (std::vector<std::string>{home + "/code/p1/node_modules", home + "/code/p3/target"}));
    EXPECT_THAT(projects->selection(), IsEmpty());
    EXPECT_EQ(projects->selectedBytes(), 0);
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::started, SystemSound::finished));
    ASSERT_EQ(announcements.count(), 1);
    EXPECT_EQ(announcements.at(0).at(0).toString(), "Scan complete");

    // The first toggle marks both rows, so the selected bytes equal the total. The second finds
    // everything marked and clears the marks.
    projects->toggleSelectAll();
    EXPECT_EQ(projects->selectedCount(), 2);
    EXPECT_EQ(projects->selectedBytes(), projects->totalBytes());
    projects->toggleSelectAll();
    EXPECT_THAT(projects->selection(), IsEmpty());
}

// The wording depends on two facts together. Nothing found plus an unreadable folder is
// "incomplete"; with something found, or with every folder read, the scan counts as complete, and
// the unreadable folder is still named.
TEST_F(ProjectsViewModelTest, TheEndOfASearchIsHeardAsIncompleteWhenItFoundNothingWhereItCouldNotRead) {
    struct Case {
        const char* root;
        bool unreadable;
        const char* heard;
    };
    // "code/p2" yields nothing and "code" yields two artifacts. The path is heard with the home
    // folder shortened to "~" and between the Unicode isolate marks U+2066 and U+2069, which are
    // part of the compared text.
    const std::vector<Case> cases = {
        {"code/p2", true, "Scan incomplete. Some folders could not be read: \u2066~/code/locked\u2069"},
        {"code", true, "Scan complete. Some folders could not be read: \u2066~/code/locked\u2069"},
        {"code/p2", false, "Scan complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root) + (c.unreadable ? " unreadable" : ""));
        ProjectsSources sources;
        // The real search runs and one unreadable folder is added to its result, so no permissions
        // have to be changed on disk. The case is captured by reference and must outlive the
        // search, which scanToReview() waits for.
        sources.find = [&c, home = home](const std::string& root, ScanControl control) {
            ScanResult<ProjectArtifactSearch> found =
                ProjectArtifactFinder::find(root, ProjectsViewModel::kSearchDepth, home, std::move(control));
            if (c.unreadable) found.value.unreadableFolders.push_back(home + "/code/locked");
            return found;
        };
        projects =
            std::make_unique<ProjectsViewModel>(ScreenServices{*preferences, widgets, sounds, runs}, sources);
        QSignalSpy announcements(projects.get(), &ProjectsViewModel::announcement);
        scanToReview({home + "/" + c.root});
        ASSERT_EQ(announcements.count(), 1);
        EXPECT_EQ(announcements.at(0).at(0).toString().toStdString(), c.heard);
    }
}

// "code/p1" lies inside "code", so both searches find the same node_modules. The rows are not
// merged: each becomes its own removal item, and the second finds the path already gone.
TEST_F(ProjectsViewModelTest, OverlappingRootsListAnArtifactTwiceAndTheSecondRemovalFindsItGone) {
    projects->configure(history);
    scanToReview({home + "/code", home + "/code/p1"});

    ASSERT_EQ(urls(projects->artifacts()),
              (std::vector<std::string>{home + "/code/p1/node_modules", home + "/code/p1/node_modules",
                                        home + "/code/p3/target"}));
    // Select All marks the two paths of the three rows.
    projects->toggleSelectAll();
    // The selection is a set of paths, so three rows give two entries, while selectedCount()
    // counts rows.
    EXPECT_EQ(projects->selection().size(), 2u);
    EXPECT_TRUE(projects->isEverythingSelected());
    projects->setSelection({});
    // One mark, written with a path that is not standard, marks both rows.
    projects->setSelected(home + "/code/./p1/node_modules", true);
    EXPECT_EQ(projects->selectedCount(), 2);
    // The size is read now because the row is no longer listed after the move, and the freed bytes
    // are compared with it below.
    const std::optional<std::int64_t> size = projects->artifacts()[0].sizeInBytes;
    ASSERT_TRUE(size.has_value());
    sounds.played.clear();
    QSignalSpy announcements(projects.get(), &ProjectsViewModel::announcement);

    moveAndWait();

    ASSERT_EQ(projects->results().size(), 2u);
    EXPECT_EQ(projects->results()[0].outcome.kind, OperationOutcome::Kind::trashed);
    // A path that is already missing is no failure: the run sets no error message and plays the
    // succeeded sound.
    EXPECT_EQ(projects->results()[1].outcome.kind, OperationOutcome::Kind::skippedMissing);
    EXPECT_EQ(urls(projects->artifacts()), (std::vector<std::string>{home + "/code/p3/target"}));
    // The moved path stays marked and counts for nothing.
    EXPECT_TRUE(projects->selection().contains(home + "/code/p1/node_modules"));
    EXPECT_EQ(projects->selectedCount(), 0);
    EXPECT_FALSE(projects->isEverythingSelected());
    EXPECT_FALSE(projects->errorMessage().has_value());
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::succeeded));
    const auto entries = records();
    ASSERT_EQ(entries.size(), 2u);
    // Both items belong to one run, so their records share a session.
    EXPECT_EQ(entries[0].sessionID, entries[1].sessionID);
    // One artifact went; the row found gone counts nowhere. Heard as the page says it.
    EXPECT_EQ(projects->lastMove(), std::optional(MoveOutcome{.moved = 1, .freedBytes = *size}));
    ASSERT_TRUE(projects->movedText().has_value());
    EXPECT_EQ(withoutIsolationMarks(projects->movedText()->toStdString()),
              "1 item moved to the Trash — " + formatByteCount(*size) + " freed.");
    ASSERT_EQ(announcements.count(), 1);
    EXPECT_EQ(announcements.at(0).at(0).toString(), "Cleanup complete. " + *projects->movedText());

    // The next search leaves the move behind.
    projects->scan({home + "/code"});
    // Read straight after scan() without pumping events: the old outcome is dropped when the
    // search starts, not when it ends.
    EXPECT_EQ(projects->lastMove(), std::nullopt);
}

// The added artifact of 4096 bytes is the smallest, so it is third in the list and in the run.
// That makes it the one a stop after the second record leaves untouched.
TEST_F(ProjectsViewModelTest, ARecordThatCannotBeWrittenStopsTheRunAndSaysSo) {
    tree.fileWithContent("code/p4/go.mod", "module p4");
    tree.file("code/p4/dist/app", {.size = 4096});
    projects->configure(history);
    scanToReview({home + "/code"});
    projects->toggleSelectAll();
    // The trigger lets the first record in, because the table is still empty then. At the second
    // insert the count is 1, so the insert is aborted as a full disk would do it.
    SqliteConnection(history->path(), SQLITE_OPEN_READWRITE)
        .execute(
            "CREATE TRIGGER second_record BEFORE INSERT ON activity_record "
            "WHEN (SELECT count(*) FROM activity_record) > 0 BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    moveAndWait();

    // The second record failed: the run stopped before the third artifact, which stays listed.
    EXPECT_EQ(projects->results().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(home + "/code/p1/node_modules"));
    EXPECT_TRUE(std::filesystem::exists(home + "/code/p4/dist"));
    EXPECT_EQ(projects->errorMessage().value_or("(none)").toStdString(),
              "The history could not be written, so Novra stopped; the remaining items were left in place.");
    // The second artifact has left the list too, although its record failed; what remains is the
    // one the run did not reach.
    EXPECT_EQ(urls(projects->artifacts()), (std::vector<std::string>{home + "/code/p4/dist"}));
}

// configure() is not called before the first move, so the model has nowhere to record it. The
// refusal closes the confirmation, sets the message, plays the failed sound and leaves the phase
// at review.
TEST_F(ProjectsViewModelTest, MovingWithoutAHistoryStoreRemovesNothing) {
    scanToReview({home + "/code"});
    projects->toggleSelectAll();
    projects->setShowConfirmation(true);
    sounds.played.clear();

    projects->moveSelectedToTrash();

    EXPECT_FALSE(projects->showConfirmation());
    ASSERT_TRUE(projects->errorMessage().has_value());
    EXPECT_EQ(projects->errorMessage()->toStdString(),
              "History unavailable; nothing was removed, for safety.");
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::failed));
    EXPECT_EQ(projects->phase(), ProjectsPhase::review);
    EXPECT_TRUE(std::filesystem::exists(home + "/code/p1/node_modules"));

    // With a store but nothing marked nothing happens at all.
    projects->configure(history);
    // An empty selection is a quiet no-op, unlike the missing store: no sound and no change of
    // phase.
    projects->setSelection({});
    sounds.played.clear();
    projects->moveSelectedToTrash();
    EXPECT_EQ(projects->phase(), ProjectsPhase::review);
    EXPECT_THAT(sounds.played, IsEmpty());
}

TEST_F(ProjectsViewModelTest, AnArtifactSwappedAfterTheScanIsLeftInPlaceAndStaysListed) {
    projects->configure(history);
    scanToReview({home + "/code"});
    projects->setSelected(home + "/code/p1/node_modules", true);
    // Before the move another folder takes the artifact's path.
    std::filesystem::rename(home + "/code/p1/node_modules", home + "/code/p1/node_modules.old");
    // The scanned folder still exists under its new name, so the file system cannot give its
    // identity to the folder made here. The path matches the mark but the identity does not, and
    // the removal refuses it.
    tree.fileWithContent("code/p1/node_modules/mine.txt", "not the scanned folder");

    moveAndWait();

    EXPECT_TRUE(std::filesystem::exists(home + "/code/p1/node_modules/mine.txt"));
    ASSERT_EQ(projects->results().size(), 1u);
    EXPECT_EQ(projects->results()[0].outcome.kind, OperationOutcome::Kind::refusedProtected);
    EXPECT_EQ(urls(projects->artifacts()),
              (std::vector<std::string>{home + "/code/p1/node_modules", home + "/code/p3/target"}));
    EXPECT_EQ(projects->errorMessage().value_or("(none)").toStdString(),
              "Some artifacts were not moved to the Trash and stay listed; the history says why.");
    // A refused item counts as refused, with nothing moved and no bytes freed.
    EXPECT_EQ(projects->lastMove(), std::optional(MoveOutcome{.refused = 1}));
}

// The removal is held at a gate so that a second scan can be asked for while the phase is certain
// to be executing.
TEST_F(ProjectsViewModelTest, AScanAskedForDuringARemovalIsRefusedAndTheRunsResultIsApplied) {
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    // Whatever happens below, the held run is let go before the test ends.
    const std::shared_ptr<void> release(nullptr, [gate, opened](void*) {
        // A shared_ptr made from nullptr and a deleter still runs the deleter when it goes out of
        // scope. The zero wait tells whether the gate is open already, because a second
        // set_value() would throw.
        if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) gate->set_value();
    });
    std::atomic<int> searches{0};
    ProjectsSources sources;
    sources.find = [&searches, home = home](const std::string& root, ScanControl control) {
        ++searches;
        return ProjectArtifactFinder::find(root, ProjectsViewModel::kSearchDepth, home, std::move(control));
    };
    // Waits on the thread of the run, not on the one that pumps events, and then does the real
    // removal.
    sources.moveToTrash = [opened](const std::vector<Candidate>& candidates,
                                   std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                   const RunProgressCallback& progress) {
        opened.wait();
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, progress);
    };
    projects =
        std::make_unique<ProjectsViewModel>(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    projects->configure(history);
    scanToReview({home + "/code"});
    projects->toggleSelectAll();
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);
    projects->moveSelectedToTrash();
    ASSERT_EQ(projects->phase(), ProjectsPhase::executing);

    projects->scan({home + "/code"});  // "Other Root…" while the run goes on
    EXPECT_EQ(projects->phase(), ProjectsPhase::executing);
    EXPECT_EQ(projects->artifacts().size(), 2u);
    // The count still stands at the first scan's one search, so the refused request did not even
    // start another.
    EXPECT_EQ(searches.load(), 1);

    gate->set_value();
    ASSERT_TRUE(test::processEventsUntil([&] { return runEnds.count() == 1; }));
    EXPECT_EQ(projects->phase(), ProjectsPhase::done);
    EXPECT_THAT(projects->artifacts(), IsEmpty());
    EXPECT_EQ(projects->results().size(), 2u);
    EXPECT_EQ(searches.load(), 1);
}

// A third artifact is added so that the progress has to pass through several counts before it
// reaches the total.
TEST_F(ProjectsViewModelTest, ARunShowsHowManyArtifactsItHandledOutOfAllOfThem) {
    tree.fileWithContent("code/p4/package.json", "{}");
    tree.file("code/p4/node_modules/pad/index.js", {.size = 4 * 1024});
    test::HeldRunProgress held;
    ProjectsSources sources;
    // The real removal runs with its progress callback wrapped, which places held between the run
    // and the model. Each count can then be compared with what the model shows while it is still
    // executing.
    sources.moveToTrash = [hold = held.wrapper()](const std::vector<Candidate>& candidates,
                                                  std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                                  const RunProgressCallback& progress) {
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, hold(progress));
    };
    projects =
        std::make_unique<ProjectsViewModel>(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    projects->configure(history);
    scanToReview({home + "/code"});
    projects->toggleSelectAll();
    ASSERT_EQ(projects->selectedCount(), 3);

    projects->moveSelectedToTrash();
    held.expectEachItemShown(
        3, [&] { return projects->removalProgress(); },
        [&] { return projects->phase() == ProjectsPhase::executing; });
    EXPECT_THAT(projects->artifacts(), IsEmpty());
}

TEST_F(ProjectsViewModelTest, TheFoldersASearchCouldNotReadAreKeptUntilTheNextSearch) {
    ProjectsSources sources;
    // Answers without touching the disk, so the roots need not exist. Each root reports no
    // artifacts and one unreadable folder, and the model joins them in the order of the roots.
    sources.find = [](const std::string& root, ScanControl) {
        return ScanResult<ProjectArtifactSearch>{{{}, {root + "/locked"}}, false};
    };
    ProjectsViewModel model(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    model.scan({"/a", "/b"});
    ASSERT_TRUE(test::processEventsUntil([&] { return model.phase() == ProjectsPhase::review; }));
    EXPECT_THAT(model.artifacts(), IsEmpty());
    EXPECT_EQ(model.unreadableFolders(), (std::vector<std::string>{"/a/locked", "/b/locked"}));

    model.scan({"/c"});
    EXPECT_THAT(model.unreadableFolders(), IsEmpty());  // not shown beside a search under way
    ASSERT_TRUE(test::processEventsUntil([&] { return model.phase() == ProjectsPhase::review; }));
    EXPECT_EQ(model.unreadableFolders(), std::vector<std::string>{"/c/locked"});
}

// The first search is held until it is cancelled and then returns an artifact all the same. Its
// result therefore has to be dropped by the model, not by the search.
TEST_F(ProjectsViewModelTest, ANewerScanDropsTheOlderOneWhole) {
    struct Held {
        std::mutex mutex;
        // The _any variant is needed because the wait takes a stop token, which
        // std::condition_variable does not accept.
        std::condition_variable_any released;
        int started = 0;
    };
    auto held = std::make_shared<Held>();
    ProjectsSources sources;
    sources.find = [held](const std::string& root, ScanControl control) {
        {
            std::unique_lock lock(held->mutex);
            // The first caller sees 0 and waits, the second sees 1 and passes. The predicate is
            // constantly false, so only a stop request ends the wait.
            if (held->started++ == 0) held->released.wait(lock, control.stopToken(), [] { return false; });
        }
        return ScanResult<ProjectArtifactSearch>{{{artifact(root + "/dist", 1)}, {}}, false};
    };
    ProjectsViewModel model(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    model.scan({"/first"});
    // The second scan must not start before the first search is inside the wait. Otherwise the
    // second could be the one counted as 0 and held.
    ASSERT_TRUE(test::processEventsUntil([&] {
        std::lock_guard lock(held->mutex);
        return held->started == 1;
    }));
    model.scan({"/second"});
    ASSERT_TRUE(test::processEventsUntil([&] { return model.phase() == ProjectsPhase::review; }));
    // Gives the late result of the first search time to arrive, so that a model that accepted it
    // would fail the checks below.
    QTest::qWait(50);

    EXPECT_EQ(urls(model.artifacts()), (std::vector<std::string>{"/second/dist"}));
    // Both scans are heard starting, but just the newer one is heard finishing.
    EXPECT_THAT(sounds.played,
                ElementsAre(SystemSound::started, SystemSound::started, SystemSound::finished));
}

}  // namespace
}  // namespace novra
