/*
 * Drives the duplicate-file model through whole scans and moves, and the move run on its own,
 * checking the plan, the figures, the announcements, the sounds and what is left on disk. Most
 * tests fill a map of scripted results per root, scan, wait on the event loop for the phase to
 * leave scanning, then change the review or move. A group made only of path strings serves the
 * tests of listing and planning, while a test that moves copies builds real files with a real
 * hash. A second fixture swaps the scripted search for the real finder, for the cases that depend
 * on what was read from disk. A move needs a history attached first, and one test checks what
 * happens without it.
 */
#include "app/features/duplicates/model/duplicates_view_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "app/core/removal/removal_run.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/engines/duplicates/duplicates_test_helpers.h"
#include "platform/fs/path_rules.h"
#include "tests/support/held_run_progress.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra::duplicates_model_test {
namespace {

// Leaves the dates unset, so "Oldest" cannot decide between two scripted files by age and falls
// back to the shortest path. The id is the one the struct starts with, and the tests pick keepers
// by it.
DuplicateFile scriptedFile(const std::string& path, std::int64_t size) {
    DuplicateFile file;
    file.url = path;
    file.sizeInBytes = size;
    return file;
}

// Fills the 64 digits of the hash with one letter, so a test can tell the groups apart by
// `hexHash[0]` after the model has sorted them. The paths need not exist on disk, so such a group
// suits the scan and the plan but not a real move.
DuplicateGroup scriptedGroup(const std::vector<std::string>& paths, std::int64_t size, char hash = 'a') {
    DuplicateGroup group;
    group.hexHash = std::string(64, hash);
    group.sizeInBytes = size;
    for (const std::string& path : paths) group.files.push_back(scriptedFile(path, size));
    return group;
}

class DuplicatesViewModelTest : public test::MaintenanceFixture {
protected:
    // The base fixture goes first because it makes the preferences, widgets, sounds and runs that
    // the model is built on.
    void SetUp() override {
        MaintenanceFixture::SetUp();
        duplicates = std::make_unique<DuplicatesViewModel>(
            ScreenServices{*preferences, widgets, sounds, runs}, sources());
    }
    // Destroys the model before the base fixture takes down the services it was given; the other
    // order would leave it holding services that are gone.
    void TearDown() override {
        duplicates.reset();
        MaintenanceFixture::TearDown();
    }

    // A search that lists what `scripted` holds for each root, one root after another (so a file below two
    // roots is listed twice), and records the roots it was asked for.
    DuplicatesSources sources() {
        DuplicatesSources s;
        // The model asks for a new search for a scan, and the search it gets refers back to this
        // fixture, so the fixture has to outlive a search that is still running.
        s.makeSearch = [this]() -> DuplicateRootSearch {
            return [this](const std::vector<std::string>& roots, ScanControl control) {
                // Written on the worker thread without a lock, so a test reads it only once the
                // scan has ended.
                searched = roots;
                control.setStage(ScanStage::collecting);
                control.addItems(3);
                ScanResult<DuplicateFinder::Result> listed;
                for (const std::string& root : roots) {
                    const auto found = scripted.find(root);
                    // A root with no entry adds nothing and is no error: in a scan of "/r",
                    // "/nowhere" and "/r/sub" the middle one is recorded in `searched` and
                    // otherwise skipped.
                    if (found == scripted.end()) continue;
                    // Appends without looking for repeats, which leaves it to the model to list
                    // each file once.
                    listed.value.groups.insert(listed.value.groups.end(), found->second.groups.begin(),
                                               found->second.groups.end());
                    listed.value.skippedCloud += found->second.skippedCloud;
                    listed.value.unreadable.insert(listed.value.unreadable.end(),
                                                   found->second.unreadable.begin(),
                                                   found->second.unreadable.end());
                    listed.value.protectedRoots.insert(listed.value.protectedRoots.end(),
                                                       found->second.protectedRoots.begin(),
                                                       found->second.protectedRoots.end());
                }
                return listed;
            };
        };
        return s;
    }

    // Returns as soon as the phase is anything but scanning, so the caller checks which page the
    // scan ended on. A failed ASSERT in here leaves only this helper; the calling test goes on.
    void scanAndWait(std::vector<std::string> roots) {
        duplicates->scan(std::move(roots));
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return duplicates->phase() != DuplicatesViewModel::Phase::scanning; }));
    }
    // Waits for the done phase, so it fits only a move that really starts. With an empty plan or
    // no history the model stays in review and the wait would fail, which is why those tests call
    // `executeMove` themselves.
    void moveAndWait() {
        duplicates->executeMove();
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return duplicates->phase() == DuplicatesViewModel::Phase::done; }));
    }

    std::vector<std::string> groupPaths(std::size_t index) const {
        std::vector<std::string> paths;
        for (const DuplicateFile& file : duplicates->groups()[index].files) paths.push_back(file.url);
        return paths;
    }

    // A real group of `count` equal files under the home folder, named in order.
    DuplicateGroup realGroup(const std::vector<std::string>& relatives, const std::string& content) {
        DuplicateGroup group;
        // The list must hold at least one path, since the hash below is read from the first file.
        for (const std::string& relative : relatives) {
            const std::string path = tree.fileWithContent(relative, content);
            group.files.push_back(scriptedFile(path, static_cast<std::int64_t>(content.size())));
        }
        group.sizeInBytes = static_cast<std::int64_t>(content.size());
        // Hashes the file as it is on disk, because the move proves each copy again before it
        // touches it and a made-up hash would count every copy as changed.
        group.hexHash = duplicates_test::sha256sumOf(group.files[0].url);
        return group;
    }

    // What the model announces from now on, marks of isolation left out.
    std::shared_ptr<std::vector<std::string>> hearAnnouncements() {
        // Shared with the connected lambda, so the list stays alive for as long as either the test
        // or the connection needs it. The connection belongs to the model of this moment; a model
        // built later is not heard.
        auto heard = std::make_shared<std::vector<std::string>>();
        QObject::connect(duplicates.get(), &DuplicatesViewModel::announcement, [heard](const QString& text) {
            heard->push_back(withoutIsolationMarks(text.toStdString()));
        });
        return heard;
    }

    // Keyed by the root exactly as it is passed to `scan`. The worker reads it without a lock, so
    // a test fills it before the scan starts and leaves it alone until the scan has ended.
    std::map<std::string, DuplicateFinder::Result> scripted;
    std::vector<std::string> searched;
    std::unique_ptr<DuplicatesViewModel> duplicates;
};

TEST_F(DuplicatesViewModelTest, AScanAnnouncesThePageItEndsOn) {
    struct Case {
        const char* label;
        bool groupFound;
        std::vector<std::string> unreadable;
        std::string heard;
        // Stands last and has a default, so the cases without protected folders can leave it out.
        std::vector<std::string> protectedRoots = {};
    };
    // Unread or protected folders change the title only when no group was found: "groups, one
    // folder unread" still says "Scan complete", while the same kind of folder with no group gives
    // "Scan incomplete". Protected folders are named before unread ones.
    const std::vector<Case> cases{
        {"groups", true, {}, "Scan complete"},
        {"groups, one folder unread",
         true,
         {"/r/locked"},
         "Scan complete. Some folders could not be read: /r/locked"},
        {"nothing found", false, {}, "No duplicates found"},
        {"nothing compared", false, {"/r"}, "Scan incomplete. Some folders could not be read: /r"},
        {"a protected folder", false, {}, "Scan incomplete. Protected folders are not scanned: /r", {"/r"}},
        {"protected and unread",
         false,
         {"/r/locked"},
         "Scan incomplete. Protected folders are not scanned: /r/system. Some folders could not be read: "
         "/r/locked",
         {"/r/system"}},
    };
    const auto heard = hearAnnouncements();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All the cases use one model and one root, so the entry is emptied first; otherwise the
        // groups of the first case would still be found in the later ones.
        scripted["/r"] = {};
        if (c.groupFound) scripted["/r"].groups = {scriptedGroup({"/r/a", "/r/b"}, 10)};
        scripted["/r"].unreadable = c.unreadable;
        scripted["/r"].protectedRoots = c.protectedRoots;
        heard->clear();
        scanAndWait({"/r"});
        // Compares the whole list, so a second announcement for the same scan would fail as well
        // as a wrong text.
        EXPECT_EQ(*heard, std::vector<std::string>{c.heard});
    }
}

TEST_F(DuplicatesViewModelTest, AMoveThatMovedNothingSaysSoWithTheFailureSound) {
    struct Case {
        const char* label;
        bool protectCopy;  // the safety policy refuses the copy
        bool editCopy;     // the copy changes after the scan
        bool secondGroup;  // a second group whose copy moves
        std::string heard;
        SystemSound sound;
    };
    // The failure sound goes with a move that put nothing in the Trash, whatever the reason. In
    // "one of two moved" the edited copy stays and the 6 bytes of "others" are freed, and the
    // sound is still that of success. In "moved" the figure is the 10 bytes of "same words".
    const std::vector<Case> cases{
        {"refused", true, false, false,
         "No copy was moved to the Trash. 1 copies were refused or could not be moved — the details are in "
         "Activity.",
         SystemSound::failed},
        {"changed", false, true, false,
         "No copy was moved to the Trash. 1 copies changed since the scan and were left in place.",
         SystemSound::failed},
        {"one of two moved", false, true, true,
         "Cleanup complete. 1 item moved to the Trash — 6\u00a0bytes freed. 1 copies changed since the scan "
         "and were "
         "left in place.",
         SystemSound::succeeded},
        {"moved", false, false, false, "Cleanup complete. 1 item moved to the Trash — 10\u00a0bytes freed.",
         SystemSound::succeeded},
    };
    // Connected once, outside the loop: a connection made in each round would add up and hear
    // every later announcement several times.
    const auto heard = hearAnnouncements();
    duplicates->attach(history);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case reuses the same file names, so the Trash, both folders and the two keepers
        // are cleared before the files are written again.
        resetTrash();
        std::filesystem::remove_all(home + "/Documents");
        std::filesystem::remove_all(home + "/Protected");
        for (const char* keeper : {"/k.txt", "/m.txt"}) std::filesystem::remove(home + keeper);
        // The scripted files have no dates, so under "Oldest" the shorter path k.txt stays and the
        // second file is the copy to move.
        const DuplicateGroup group =
            realGroup({"k.txt", c.protectCopy ? "Protected/copy.txt" : "Documents/copy.txt"}, "same words");
        scripted["/r"].groups = {group};
        if (c.secondGroup) scripted["/r"].groups.push_back(realGroup({"m.txt", "Documents/m.txt"}, "others"));
        // Set for every case, but it matters only when the copy lies under Protected; a copy under
        // Documents is not touched by it.
        preferences->set(UserWhitelistStore::preferenceKey,
                         PreferenceValue::stringList({home + "/Protected"}));
        scanAndWait({"/r"});
        // The new text has the same 10 bytes as the old one, so the size cannot give the edit away
        // and the content has to be compared.
        if (c.editCopy) test::writeFile(group.files[1].url, "SAME WORDS");
        // Drops what the scan announced and played, so that the lists below hold only what the
        // move adds.
        heard->clear();
        sounds.played.clear();
        moveAndWait();
        EXPECT_EQ(*heard, std::vector<std::string>{c.heard});
        EXPECT_EQ(sounds.played, std::vector<SystemSound>{c.sound});
    }
}

TEST_F(DuplicatesViewModelTest, AGroupWithoutAKeeperReclaimsNothingAndSelectAllCountsTheGroupsThatAre) {
    const DuplicateGroup moving = realGroup({"a.txt", "Documents/a.txt"}, "moving");
    const DuplicateGroup waiting = realGroup({"b.txt", "Documents/b.txt", "Desktop/b.txt"}, "waiting words");
    scripted["/r"].groups = {moving, waiting};
    scanAndWait({"/r"});
    duplicates->attach(history);
    // The model orders the groups by what they waste: "waiting words" has 13 bytes and two spare
    // copies, 26 in all, and comes before "moving" with one spare copy of 6. So index 0 is the
    // waiting group from here on.
    ASSERT_EQ(duplicates->groups()[1].id, moving.id);
    EXPECT_EQ(duplicates->reclaimableBytes(), 2 * 13u + 6u);

    // "Choose manually" with no copy picked: the group frees nothing, in its heading and in the total.
    duplicates->setGroupStrategy(waiting.id, DuplicateKeepStrategy::manual);
    EXPECT_EQ(duplicates->reclaimableBytes(0), 0u);
    EXPECT_EQ(duplicates->reclaimableBytes(1), 6u);
    EXPECT_EQ(duplicates->reclaimableBytes(), 6u);
    EXPECT_TRUE(duplicates->allGroupsIncluded());

    // After the move the figure and the plan agree, and the one group left is all there is to select.
    moveAndWait();
    // The moved group keeps only one file, which is no duplicate any more, so it is dropped. The
    // waiting group had no keeper, was not part of the plan and is still there.
    ASSERT_EQ(duplicates->groups().size(), 1u);
    EXPECT_EQ(duplicates->reclaimableBytes(), 0u);
    EXPECT_EQ(duplicates->plannedCopyCount(), 0);
    EXPECT_TRUE(duplicates->allGroupsIncluded());
    // Every group takes part at this point, so the first toggle clears the selection and the
    // second one fills it again.
    duplicates->toggleAllGroups();
    EXPECT_FALSE(duplicates->isIncluded(waiting.id));
    EXPECT_FALSE(duplicates->allGroupsIncluded());
    duplicates->toggleAllGroups();
    EXPECT_TRUE(duplicates->allGroupsIncluded());
}

TEST_F(DuplicatesViewModelTest, AFileListedTwiceIsListedOnceAndTheFirstGroupOwnsIt) {
    scripted["/r"].groups = {scriptedGroup({"/r/a.txt", "/r/sub/b.txt"}, 10, 'a'),
                             scriptedGroup({"/r/sub/c.txt", "/r/sub/d.txt", "/r/e.txt"}, 10, 'b')};
    // The second root repeats files of the first, partly in another spelling. "/r/./sub/d.txt" is
    // the file "/r/sub/d.txt", so its group is left with no file, and the group before it keeps
    // only x.txt. Neither has the two files a group needs.
    scripted["/r/sub"].groups = {scriptedGroup({"/r/sub/b.txt", "/r/sub//x.txt"}, 10, 'a'),
                                 scriptedGroup({"/r/sub/c.txt", "/r/./sub/d.txt"}, 10, 'b')};
    scripted["/r/sub"].skippedCloud = 2;
    scanAndWait({"/r", "/nowhere", "/r/sub"});

    EXPECT_EQ(searched, (std::vector<std::string>{"/r", "/nowhere", "/r/sub"}));
    ASSERT_EQ(duplicates->phase(), DuplicatesViewModel::Phase::review);
    ASSERT_EQ(duplicates->groups().size(), 2u);
    // The second root's groups, left with one file of their own or none, are dropped.
    EXPECT_EQ(groupPaths(0), (std::vector<std::string>{"/r/sub/c.txt", "/r/sub/d.txt", "/r/e.txt"}));
    // Listed second although it was found first: it wastes 10 bytes, and the group of three wastes
    // 20.
    EXPECT_EQ(groupPaths(1), (std::vector<std::string>{"/r/a.txt", "/r/sub/b.txt"}));
    EXPECT_EQ(duplicates->skippedCloudFiles(), 2);
    EXPECT_EQ(duplicates->includedGroups().size(), 2u);
    EXPECT_EQ(sounds.played, (std::vector<SystemSound>{SystemSound::started, SystemSound::finished}));
}

TEST_F(DuplicatesViewModelTest, SortsByWasteKeepingTheFoundOrderOfEqualWaste) {
    // Waste is the size times the files beyond the first: p has 15, t has 2 * 10 = 20 and q has
    // 15. So t leads, and p stays ahead of q only because it was found first. Together that makes
    // 50 bytes in 1 + 2 + 1 = 4 copies.
    scripted["/r"].groups = {scriptedGroup({"/r/p1", "/r/p2"}, 15, 'p'),
                             scriptedGroup({"/r/t1", "/r/t2", "/r/t3"}, 10, 't'),
                             scriptedGroup({"/r/q1", "/r/q2"}, 15, 'q')};
    scanAndWait({"/r"});
    ASSERT_EQ(duplicates->groups().size(), 3u);
    EXPECT_EQ(duplicates->groups()[0].hexHash[0], 't');
    EXPECT_EQ(duplicates->groups()[1].hexHash[0], 'p');
    EXPECT_EQ(duplicates->groups()[2].hexHash[0], 'q');
    EXPECT_EQ(duplicates->reclaimableBytes(), 50u);
    EXPECT_EQ(duplicates->plannedCopyCount(), 4);
}

TEST_F(DuplicatesViewModelTest, ThePlanFollowsTheFilterInclusionAndManualPicks) {
    scripted["/r"].groups = {scriptedGroup({"/r/a.jpg", "/r/b.png"}, 100, 'i'),
                             scriptedGroup({"/r/a.pdf", "/r/b.pdf", "/r/c.pdf"}, 10, 'd')};
    scanAndWait({"/r"});
    const Uuid images = duplicates->groups()[0].id;
    const Uuid documents = duplicates->groups()[1].id;
    // One spare image of 100 bytes and two spare documents of 10 bytes each.
    EXPECT_EQ(duplicates->plannedBytes(), 120);

    duplicates->setListFilter(DuplicateContentFilter::images);
    EXPECT_EQ(duplicates->visibleGroups(), (std::vector<std::size_t>{0}));
    // Hiding a group takes it out of the plan even though it still takes part, so a move leaves
    // alone what the list does not show.
    EXPECT_EQ(duplicates->plannedBytes(), 100);
    EXPECT_EQ(duplicates->reclaimableBytes(), 100u);

    // Selecting all the visible groups leaves the hidden one as it was.
    duplicates->setAllVisibleGroupsIncluded(false);
    EXPECT_FALSE(duplicates->isIncluded(images));
    EXPECT_TRUE(duplicates->isIncluded(documents));
    EXPECT_EQ(duplicates->plannedCopyCount(), 0);
    // The figure counts what the visible groups could free, so leaving one out of the move empties
    // the plan but does not change this number.
    EXPECT_EQ(duplicates->reclaimableBytes(), 100u);
    duplicates->setAllVisibleGroupsIncluded(true);
    EXPECT_TRUE(duplicates->allVisibleGroupsIncluded());

    duplicates->setListFilter(DuplicateContentFilter::all);
    duplicates->setGroupStrategy(images, DuplicateKeepStrategy::manual);
    EXPECT_EQ(duplicates->keeper(0), nullptr);
    // The images have no keeper and leave the plan, so only the two documents of 10 bytes are
    // left.
    EXPECT_EQ(duplicates->plannedBytes(), 20);
    duplicates->keepThisCopy(images, duplicates->groups()[0].files[1].id);
    EXPECT_EQ(duplicates->keeper(0), &duplicates->groups()[0].files[1]);
    // Another strategy in between does not forget the picked copy: going back to manual brings the
    // same keeper back, and the plan is at 120 again.
    duplicates->setGroupStrategy(images, DuplicateKeepStrategy::newest);
    duplicates->setGroupStrategy(images, DuplicateKeepStrategy::manual);
    EXPECT_EQ(duplicates->keeper(0), &duplicates->groups()[0].files[1]);
    EXPECT_EQ(duplicates->plannedBytes(), 120);

    // Every group set to manual without a pick: confirming does nothing.
    duplicates->setDefaultStrategy(DuplicateKeepStrategy::manual);
    duplicates->setGroupStrategy(images, DuplicateKeepStrategy::manual);
    // The id belongs to no file of the group, so the pick yields no keeper and the documents stay
    // out of the plan.
    duplicates->keepThisCopy(documents, Uuid::random());
    duplicates->attach(history);
    // The images still have their valid pick from above, so the group has to be left out for the
    // plan to become empty.
    duplicates->setGroupIncluded(images, false);
    EXPECT_EQ(duplicates->plannedCopyCount(), 0);
    duplicates->executeMove();
    EXPECT_EQ(duplicates->phase(), DuplicatesViewModel::Phase::review);
    EXPECT_TRUE(records().empty());

    // A new scan clears the review but keeps the default strategy.
    scanAndWait({"/r"});
    EXPECT_EQ(duplicates->defaultStrategy(), DuplicateKeepStrategy::manual);
    EXPECT_EQ(duplicates->listFilter(), DuplicateContentFilter::all);
    EXPECT_TRUE(duplicates->allGroupsIncluded());
    EXPECT_EQ(duplicates->strategy(duplicates->groups()[0].id), DuplicateKeepStrategy::manual);
    // The scripted groups come back with the ids they had before, so an old pick or strategy would
    // still match them. That none is found shows the scan cleared them, and the manual strategy
    // above is the default one.
    EXPECT_EQ(duplicates->manualKeeper(duplicates->groups()[0].id), std::nullopt);
}

TEST_F(DuplicatesViewModelTest, AGroupHiddenByTheFilterKeepsItsPickAndCountsInTheSelectionOfAll) {
    // The longer path comes first in both groups, so a keeper taken simply by position would fail
    // the checks on the shortest path.
    scripted["/r"].groups = {scriptedGroup({"/r/long/a.jpg", "/r/a.jpg"}, 100, 'i'),
                             scriptedGroup({"/r/long/b.pdf", "/r/b.pdf"}, 10, 'd')};
    scanAndWait({"/r"});
    duplicates->setDefaultStrategy(DuplicateKeepStrategy::shortestPath);
    const Uuid documents = duplicates->groups()[1].id;

    // The hidden group leaves the selection of what is shown, not the selection of all groups.
    duplicates->setListFilter(DuplicateContentFilter::images);
    duplicates->setGroupIncluded(documents, false);
    EXPECT_TRUE(duplicates->allVisibleGroupsIncluded());
    EXPECT_FALSE(duplicates->allGroupsIncluded());
    // A hidden group reports no keeper, though its strategy still picks one behind the filter; the
    // pick shows again when the filter is lifted.
    EXPECT_EQ(duplicates->keeper(1), nullptr);
    EXPECT_EQ(duplicates->reclaimableBytes(), 100u);

    // Shown again, it has the keeper its strategy picks and adds its copy to the figure, not to the plan.
    duplicates->setListFilter(DuplicateContentFilter::all);
    ASSERT_NE(duplicates->keeper(1), nullptr);
    EXPECT_EQ(duplicates->keeper(1)->url, "/r/b.pdf");
    EXPECT_EQ(duplicates->keeper(0)->url, "/r/a.jpg");
    // 100 from the images and 10 from the documents, which are visible again but not included, so
    // the plan below holds 100 only.
    EXPECT_EQ(duplicates->reclaimableBytes(), 110u);
    EXPECT_EQ(duplicates->plannedBytes(), 100);
    EXPECT_FALSE(duplicates->allVisibleGroupsIncluded());
    duplicates->setGroupIncluded(documents, true);
    EXPECT_TRUE(duplicates->allVisibleGroupsIncluded());
    EXPECT_TRUE(duplicates->allGroupsIncluded());
    EXPECT_EQ(duplicates->plannedBytes(), 110);
}

TEST_F(DuplicatesViewModelTest, NoRootsChangeNothingAndAStoppedScanReturnsToIdle) {
    duplicates->scan({});
    EXPECT_EQ(duplicates->phase(), DuplicatesViewModel::Phase::idle);
    EXPECT_TRUE(sounds.played.empty());

    scripted["/r"].groups = {scriptedGroup({"/r/a", "/r/b"}, 10)};
    duplicates->scan({"/r"});
    // No event has been processed since the scan began, so no sample has reached the progress yet.
    EXPECT_EQ(duplicates->progress(), DuplicateScanProgress{});
    duplicates->cancelScan();
    EXPECT_EQ(duplicates->phase(), DuplicatesViewModel::Phase::idle);
    // The search's answer and a few progress samples come and go.
    QDeadlineTimer settle(4 * DuplicatesViewModel::kProgressIntervalMs);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // An answer that arrives after the cancel must not bring the model to review: its groups
    // belong to a scan that was given up.
    EXPECT_EQ(duplicates->phase(), DuplicatesViewModel::Phase::idle);
    EXPECT_TRUE(duplicates->groups().empty());
    EXPECT_EQ(duplicates->progress(), DuplicateScanProgress{});
}

TEST_F(DuplicatesViewModelTest, WithoutAHistoryNothingMoves) {
    const DuplicateGroup group = realGroup({"Documents/a.txt", "Desktop/a.txt"}, "same words");
    scripted["/r"].groups = {group};
    scanAndWait({"/r"});
    duplicates->executeMove();
    EXPECT_EQ(duplicates->phase(), DuplicatesViewModel::Phase::review);
    ASSERT_TRUE(duplicates->errorMessage());
    // The missing history is reported as an error and the model stays in review, so the plan is
    // kept and the move can be tried again.
    EXPECT_EQ(duplicates->errorMessage()->toStdString(), kNoHistoryText);
    EXPECT_EQ(sounds.played.back(), SystemSound::failed);
    EXPECT_TRUE(std::filesystem::exists(group.files[1].url));
}

TEST_F(DuplicatesViewModelTest, ARefusedAndAnEditedCopyAreCountedEachOnItsOwnLine) {
    // Under "Oldest" with no dates the shortest path stays: home/k.txt.
    const DuplicateGroup group =
        realGroup({"k.txt", "Documents/moved.txt", "Documents/edited.txt", "Protected/refused.txt"},
                  "identical content");
    scripted["/r"].groups = {group};
    preferences->set(UserWhitelistStore::preferenceKey, PreferenceValue::stringList({home + "/Protected"}));
    scanAndWait({"/r"});
    duplicates->attach(history);
    // Same length as the original, so only comparing the content shows that this copy changed.
    test::writeFile(group.files[2].url, "IDENTICAL CONTENT");
    moveAndWait();

    EXPECT_EQ(duplicates->changedSinceScan(), 1);
    EXPECT_EQ(duplicates->notMovedByRemover(), 1);
    EXPECT_FALSE(std::filesystem::exists(group.files[1].url));
    EXPECT_TRUE(std::filesystem::exists(group.files[0].url));
    EXPECT_TRUE(std::filesystem::exists(group.files[2].url));
    EXPECT_TRUE(std::filesystem::exists(group.files[3].url));
    EXPECT_EQ(trashNames(), (std::vector<std::string>{"moved.txt"}));

    // The moved copy and the refusal are in the history; the edited copy, never handed over, is not.
    std::map<std::string, std::string> outcomes;
    // Keyed by path, so the size of 2 below means that two different files have an entry.
    for (const ActivityRecordSnapshot& record : records()) outcomes[record.path] = record.outcome;
    EXPECT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[group.files[1].url], "trashed");
    EXPECT_TRUE(outcomes.contains(group.files[3].url));
    EXPECT_NE(outcomes[group.files[3].url], "trashed");

    // What stayed is still a group of three, still included.
    ASSERT_EQ(duplicates->groups().size(), 1u);
    EXPECT_EQ(duplicates->groups()[0].files.size(), 3u);
    EXPECT_TRUE(duplicates->isIncluded(group.id));
    // One refusal is enough for this sound even though a copy was moved. A copy that merely
    // changed does not cause it.
    EXPECT_EQ(sounds.played.back(), SystemSound::partlyRefused);
    // One of the three planned copies moved, so the widgets are told the size of one file; the -1
    // stands for no cleanup reported at all.
    EXPECT_EQ(widgets.facts().lastCleanup ? widgets.facts().lastCleanup->freedBytes : -1,
              static_cast<std::int64_t>(group.sizeInBytes));
}

TEST_F(DuplicatesViewModelTest, AGroupWhoseKeeperWasEditedStaysWhole) {
    const DuplicateGroup group = realGroup({"k.txt", "Documents/copy.txt"}, "keeper content");
    scripted["/r"].groups = {group};
    scanAndWait({"/r"});
    duplicates->attach(history);
    // As long as the original, 14 bytes. With the keeper changed, the copy may be the last file
    // with the scanned content, so it counts as changed and never reaches the remover or the
    // history.
    test::writeFile(group.files[0].url, "other content!");
    moveAndWait();
    EXPECT_EQ(duplicates->changedSinceScan(), 1);
    EXPECT_EQ(duplicates->notMovedByRemover(), 0);
    EXPECT_TRUE(std::filesystem::exists(group.files[1].url));
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(duplicates->groups().size(), 1u);
}

TEST_F(DuplicatesViewModelTest, ANewScanWaitsForTheMoveInHand) {
    const DuplicateGroup group = realGroup({"k.txt", "Documents/copy.txt"}, "moving content");
    scripted["/r"].groups = {group};
    scanAndWait({"/r"});
    duplicates->attach(history);
    duplicates->executeMove();
    ASSERT_EQ(duplicates->phase(), DuplicatesViewModel::Phase::executing);
    // No event is processed between `executeMove` and this call, so the end of the move cannot
    // have been handled yet, even if its worker is already finished.
    duplicates->scan({"/r"});
    EXPECT_EQ(duplicates->phase(), DuplicatesViewModel::Phase::executing);
    EXPECT_EQ(duplicates->groups().size(), 1u);
    ASSERT_TRUE(
        test::processEventsUntil([&] { return duplicates->phase() == DuplicatesViewModel::Phase::done; }));
    EXPECT_EQ(records().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(group.files[1].url));
}

TEST_F(DuplicatesViewModelTest, AMoveShowsHowManyCopiesItHandledOutOfAllOfThem) {
    test::HeldRunProgress held;
    DuplicatesSources heldSources = sources();
    // Still runs the real move and only wraps its progress callback, so the test can look at each
    // count before the next one comes. The preferences are captured as a plain pointer, which the
    // fixture keeps alive.
    heldSources.moveCopies = [hold = held.wrapper(), preferences = preferences.get()](
                                 const std::vector<DuplicateMoveEntry>& plan,
                                 std::shared_ptr<DeletionLogging> log, const std::string& reason,
                                 std::stop_token stop, const RunProgressCallback& progress) {
        return runDuplicateMove(plan, std::move(log), reason, *preferences, std::move(stop), hold(progress));
    };
    duplicates = std::make_unique<DuplicatesViewModel>(ScreenServices{*preferences, widgets, sounds, runs},
                                                       heldSources);
    const DuplicateGroup first = realGroup({"a.txt", "Documents/a1.txt", "Documents/a2.txt"}, "first");
    const DuplicateGroup second = realGroup({"b.txt", "Documents/b1.txt"}, "second group");
    scripted["/r"].groups = {first, second};
    scanAndWait({"/r"});
    duplicates->attach(history);
    // Two spare copies in the first group and one in the second.
    ASSERT_EQ(duplicates->plannedCopyCount(), 3);

    duplicates->executeMove();
    held.expectEachItemShown(
        3, [&] { return duplicates->moveProgress(); },
        [&] { return duplicates->phase() == DuplicatesViewModel::Phase::executing; });
    EXPECT_EQ(records().size(), 3u);
}

// A history that saves its start record and then no entry.
class FailingLog final : public DeletionLogging {
public:
    // Accepts the start so that the run gets as far as its first copy; the failure then comes with
    // the entry for that copy.
    bool recordStart() override { return true; }
    bool recordPendingPermanent(const std::string&) override { return false; }
    bool recordOutcome(const Candidate&, const OperationOutcome&) override {
        ++outcomes;
        return false;
    }
    int outcomes = 0;
};

// A copy must not be moved without a trace, so the run ends at the first entry that is not saved.
// Of the three planned copies only a1.txt gets a result, and both a2.txt of the same group and
// b1.txt of the next one stay.
TEST_F(DuplicatesViewModelTest, AHistoryEntryThatCannotBeSavedStopsTheMoveBeforeTheNextCopy) {
    const DuplicateGroup first = realGroup({"a.txt", "Documents/a1.txt", "Documents/a2.txt"}, "first");
    const DuplicateGroup second = realGroup({"b.txt", "Documents/b1.txt"}, "second group");
    const std::vector<DuplicateMoveEntry> plan{
        {first, first.files[0], {first.files[1], first.files[2]}},
        {second, second.files[0], {second.files[1]}},
    };
    auto log = std::make_shared<FailingLog>();
    const DuplicateMoveReport report = runDuplicateMove(plan, log, "reason", *preferences, {});
    EXPECT_TRUE(report.historyFailed);
    ASSERT_EQ(report.results.size(), 1u);
    // One call shows that no further copy was attempted after the refused entry.
    EXPECT_EQ(log->outcomes, 1);
    EXPECT_TRUE(std::filesystem::exists(first.files[2].url));
    EXPECT_TRUE(std::filesystem::exists(second.files[1].url));
}

// The edited a1.txt is left in place and gives no result, but it moves the count from 0 to 1 all
// the same. Without that the progress would end at 2 of 3 although nothing is left to do.
TEST_F(DuplicatesViewModelTest, ACopyLeftInPlaceAsChangedCountsAsHandled) {
    const DuplicateGroup first = realGroup({"a.txt", "Documents/a1.txt", "Documents/a2.txt"}, "first");
    const DuplicateGroup second = realGroup({"b.txt", "Documents/b1.txt"}, "second group");
    test::writeFile(first.files[1].url, "edited");
    const std::vector<DuplicateMoveEntry> plan{
        {first, first.files[0], {first.files[1], first.files[2]}},
        {second, second.files[0], {second.files[1]}},
    };
    std::vector<std::pair<std::int64_t, std::int64_t>> reported;
    const DuplicateMoveReport report = runDuplicateMove(
        plan, std::make_shared<SessionDeletionLog>(std::make_shared<ActivityStore>(history), Uuid::random()),
        "reason", *preferences, {},
        [&](std::int64_t handled, std::int64_t total) { reported.emplace_back(handled, total); });
    EXPECT_EQ(report.changedSinceScan, 1);
    EXPECT_EQ(report.results.size(), 2u);
    EXPECT_EQ(reported, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

// The real finder over the folders asked for, with the fixture's home and path policy.
class DuplicatesFoundOnDiskTest : public DuplicatesViewModelTest {
protected:
    // Calls the base fixture directly and passes over the scripted one, whose model would be built
    // only to be replaced. The preferences have to exist before the search is made from them.
    void SetUp() override {
        MaintenanceFixture::SetUp();
        DuplicatesSources s;
        s.makeSearch = [this]() -> DuplicateRootSearch {
            // Shared because `std::function` copies what it holds, and the copies then use the
            // same finder. It is built when a scan asks for it, so it follows the whitelist as it
            // is at that time.
            auto finder = std::make_shared<DuplicateFinder>(
                DuplicateScanFilter{fs::standardizePath(home), PathPolicy::forCurrentRun(*preferences)});
            return [finder](const std::vector<std::string>& roots, ScanControl control) {
                return finder->findDuplicates(roots, control);
            };
        };
        duplicates =
            std::make_unique<DuplicatesViewModel>(ScreenServices{*preferences, widgets, sounds, runs}, s);
    }

    // Scans the home folder for the one group and keeps the file at `kept`.
    void scanAndKeep(const std::string& kept) {
        scanAndWait({home});
        ASSERT_EQ(duplicates->groups().size(), 1u);
        const DuplicateGroup& group = duplicates->groups()[0];
        // Finds the file by its path because the finder gives the ids. If no file has that path
        // nothing is picked, and the check on the keeper's url below reports it.
        for (const DuplicateFile& file : group.files)
            if (file.url == kept) duplicates->keepThisCopy(group.id, file.id);
        ASSERT_NE(duplicates->keeper(0), nullptr);
        ASSERT_EQ(duplicates->keeper(0)->url, kept);
        // Harmless when called again for the next case, since the model makes its history store
        // only once.
        duplicates->attach(history);
    }
};

// After the swap both paths open the same file, so comparing content finds them equal. In the
// first case the keeper Backup/Music/song.mp3 leads to Music/song.mp3, the very file planned for
// removal, and moving it would leave no copy at all.
TEST_F(DuplicatesFoundOnDiskTest, ACopyThatBecameTheKeepersFileThroughALinkedFolderStays) {
    struct Case {
        const char* label;
        std::string kept;       // the copy chosen to stay
        std::string replaced;   // the folder then replaced by a link
        std::string linkedTo;   // what the link points at
        std::string remaining;  // the one file left on disk
    };
    const std::vector<Case> cases{
        {"the keeper's folder now leads to the copy's", "Backup/Music/song.mp3", "Backup/Music", "Music",
         "Music/song.mp3"},
        {"the copy's folder now leads to the keeper's", "Music/song.mp3", "Music", "Backup/Music",
         "Backup/Music/song.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resetTrash();
        // `remove_all` deletes a link itself and not what it points at, so the link left by the
        // case before is cleared together with the folders.
        std::filesystem::remove_all(home + "/Music");
        std::filesystem::remove_all(home + "/Backup");
        tree.fileWithContent("Music/song.mp3", "the same song, twice");
        tree.fileWithContent("Backup/Music/song.mp3", "the same song, twice");
        scanAndKeep(home + "/" + c.kept);

        std::filesystem::remove_all(home + "/" + c.replaced);
        std::filesystem::create_directory_symlink(home + "/" + c.linkedTo, home + "/" + c.replaced);
        moveAndWait();

        EXPECT_TRUE(trashNames().empty());
        EXPECT_TRUE(std::filesystem::is_regular_file(home + "/" + c.remaining));
        EXPECT_EQ(duplicates->changedSinceScan(), 1);
        // The copy is counted as changed before it is handed to the remover, so the history has no
        // entry for it.
        EXPECT_TRUE(records().empty());
    }
}

TEST_F(DuplicatesFoundOnDiskTest, ACopyModifiedAfterTheScanStaysEvenWithItsContentBack) {
    tree.fileWithContent("keep.txt", "the same words");
    const std::string copy = tree.fileWithContent("Documents/copy.txt", "the same words");
    scanAndKeep(home + "/keep.txt");
    // Edited and put back: the content is the scanned one, the file is not the one read.
    test::writeFile(copy, "other words here");
    test::writeFile(copy, "the same words");
    // Moves the modification time clearly away from the scanned one; two writes in quick
    // succession could otherwise end on a time too close to tell apart.
    test::setTimes(copy, std::chrono::system_clock::now() + std::chrono::hours(1));
    moveAndWait();

    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_TRUE(trashNames().empty());
    // Counted here and not as changed since the scan: the content still proves equal, and it is
    // the later step that finds the file is not the one scanned.
    EXPECT_EQ(duplicates->notMovedByRemover(), 1);
}

TEST_F(DuplicatesFoundOnDiskTest, OldestAndNewestGoByTheModificationTimeACopyKeeps) {
    // The report was written in 2023 and restored today, after its copy was made: the restore gave it the
    // newer creation time, its modification time still says 2023.
    const std::string copy = tree.fileWithContent("Desktop/report copy.pdf", "quarterly figures");
    test::setTimes(copy, Date(std::chrono::hours(24 * 20400)));
    const std::string restored = tree.fileWithContent("Documents/report.pdf", "quarterly figures");
    // The two modification times lie 1000 days apart, with the restored report the older one
    // although it was created second.
    test::setTimes(restored, Date(std::chrono::hours(24 * 19400)));
    scanAndWait({home});
    ASSERT_EQ(duplicates->groups().size(), 1u);
    const DuplicateGroup& group = duplicates->groups()[0];
    ASSERT_EQ(group.files.size(), 2u);
    // Both files must have a creation time, or the test would not show that the modification time
    // is chosen over it.
    for (const DuplicateFile& file : group.files) ASSERT_TRUE(file.createdAt.has_value()) << file.url;

    duplicates->setDefaultStrategy(DuplicateKeepStrategy::oldest);
    ASSERT_NE(duplicates->keeper(0), nullptr);
    // Going by creation time, "Oldest" would keep the copy on the Desktop, which was made first;
    // "Newest" below would be wrong in the same way.
    EXPECT_EQ(duplicates->keeper(0)->url, restored);
    duplicates->setDefaultStrategy(DuplicateKeepStrategy::newest);
    ASSERT_NE(duplicates->keeper(0), nullptr);
    EXPECT_EQ(duplicates->keeper(0)->url, copy);
}

}  // namespace
}  // namespace novra::duplicates_model_test
