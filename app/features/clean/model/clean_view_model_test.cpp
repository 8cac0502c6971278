// The Clean screen's model on a fixture home: the scan and its preselection, the review's groups, the move
// to the Trash with its history, the leftover check before removing, and the quick clean's emptying of
// the Trash in the same history session.

#include "app/features/clean/model/clean_view_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <stdexcept>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/access/feedback/requests_review_after_success.h"
#include "app/core/history/sqlite_connection.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "app/core/removal/clean_removal_run.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/features/clean/model/clean_built_in_rules.h"
#include "tests/support/clean_test_rules.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using CleanPhase = CleanViewModel::Phase;

// Builds a finding without touching the disk. The defaults, low risk, moved to the Trash and
// unprotected, are the combination a scan preselects, so a test names just what departs from it.
// Each call draws a new random identifier, and selection goes by identifier, so a test that
// selects an item must keep the object it sent. A size of nullopt stands for an unknown size.
Candidate item(const std::string& path, const std::string& category, std::optional<std::int64_t> size,
               RiskLevel risk = RiskLevel::low, RemovalMode mode = RemovalMode::trash,
               std::optional<std::string> protection = std::nullopt) {
    return Candidate{.id = Uuid::random(),
                     .path = path,
                     .sizeInBytes = size,
                     .category = CleanCategoryID{category},
                     .reason = "found",
                     .risk = risk,
                     .isRebuildable = true,
                     .requiresAdmin = false,
                     .removalMode = mode,
                     .protectionReason = std::move(protection),
                     .identity = std::nullopt};
}

// A scan that reports `events` at once and ends.
CleanScanStream finishedStream(const std::vector<CleanScanner::Event>& events) {
    // Every event is queued and the channel closed before the model sees the receiver, so the scan
    // has its whole result waiting and needs no thread to feed it. Without the close the model
    // would go on waiting for more findings.
    auto [sender, receiver] = Channel<CleanScanner::Event>::create();
    for (const CleanScanner::Event& event : events) sender.send(event);
    sender.close();
    return CleanScanStream{nullptr, std::move(receiver)};
}

// Keeps the order and any duplicates of the list, so that a comparison with ElementsAre checks the
// order of the findings and not just which ones there are.
std::vector<std::string> paths(const std::vector<Candidate>& items) {
    std::vector<std::string> result;
    for (const Candidate& candidate : items) result.push_back(candidate.path);
    return result;
}

// Looks at the entry itself and follows no link, so a dangling symbolic link still counts as
// existing. An error other than a missing entry also reads as existing, so a failed look-up can't
// pass for a removal.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// Puts a Clean model on top of the maintenance fixture. A test writes files into the fixture tree
// or hands the model made-up events, runs scan(), and checks the model straight from its
// accessors. The model works on the fixture's preferences, widgets, sounds and run registry, so a
// test sees in those what a scan or a run left behind.
class CleanViewModelTest : public test::MaintenanceFixture {
protected:
    void SetUp() override {
        // The base goes first, because makeClean() binds the model to the base fixture's
        // preferences and maintenance model.
        MaintenanceFixture::SetUp();
        cleanCatalog.rules = {
            test::cleanRule("test.caches", "Caches", "~/.cache", RiskLevel::low),
            test::cleanRule("test.partials", "Partial downloads", "~/Downloads", RiskLevel::moderate,
                            std::vector<std::string>{"*.part"}),
        };
        clean = makeClean();
    }

    void TearDown() override {
        // The model holds on to services of the base fixture, so it has to be gone before the base
        // takes them down.
        clean.reset();
        MaintenanceFixture::TearDown();
    }

    // Fills in the catalog alone. Sources a test leaves empty stay empty, and the tests that scan
    // the fixture tree count on it: their findings come from the files on disk.
    std::unique_ptr<CleanViewModel> makeClean(CleanSources sources = {}) {
        // The lambda reads the member when the catalog is loaded and returns a copy, so rules a
        // test changes after SetUp() are the ones the next scan uses.
        if (!sources.loadCatalog) sources.loadCatalog = [this] { return cleanCatalog; };
        return std::make_unique<CleanViewModel>(ScreenServices{*preferences, widgets, sounds, runs}, *model,
                                                std::move(sources));
    }

    // A model whose scan reports `events` at once and whose leftover and installer searches find nothing.
    std::unique_ptr<CleanViewModel> makeCleanOver(std::vector<CleanScanner::Event> events) {
        // The events are captured by value and each scan gets its own finished stream, so the
        // model can be scanned again. With both finders silent, the candidates are exactly the
        // events sent, in the order sent.
        return makeClean(
            {.scan = [events](std::vector<CleanRule>, ScanControl) { return finishedStream(events); },
             .findLeftovers = [](std::stop_token) { return ScanResult<std::vector<Candidate>>{}; },
             .findInstallers = [](std::stop_token) { return ScanResult<std::vector<InstallerFile>>{}; }});
    }

    // A data folder of an application that is not installed, old enough, with all it holds, to count as
    // left behind.
    std::string leftover(const std::string& identifier) {
        // Sixty days back. The file gets this time as it is written; the folder gets it
        // afterwards, because creating a file inside a folder renews the folder's own modification
        // time.
        const Date old = std::chrono::system_clock::now() - 24h * 60;
        tree.file(".local/share/" + identifier + "/data", {.size = 10'000, .modified = old});
        const std::string folder = tree.path(".local/share/" + identifier);
        test::setTimes(folder, old);
        return folder;
    }

    // Waits for any phase other than scanning, so a scan that fell back to idle also ends the
    // wait, and callers check the phase where it matters. A failed ASSERT in here leaves only this
    // helper; the calling test goes on.
    void scan() {
        clean->startScan();
        ASSERT_TRUE(test::processEventsUntil([&] { return clean->phase() != CleanPhase::scanning; }));
    }

    // Both conditions are needed. The screen can be done while the run behind it is still
    // registered: a cancelled run shows done at once, yet its worker may still be waiting in the
    // leftover check.
    void waitForRun() {
        ASSERT_TRUE(
            test::processEventsUntil([&] { return clean->phase() == CleanPhase::done && !runs.isBusy(); }));
    }

    // The reference points into the model's own list, so it holds only until the list changes or
    // the model is replaced. A missing path throws, which fails the test with that path instead of
    // reading past the end.
    const Candidate& found(const std::string& path) const {
        const auto& all = clean->candidates();
        const auto match =
            std::find_if(all.begin(), all.end(), [&](const Candidate& c) { return c.path == path; });
        if (match == all.end()) throw std::runtime_error("not found: " + path);
        return *match;
    }

    // Goes through the candidates and not through the selection, so an identifier without a
    // finding is left out. A protected item does show up here if its identifier is selected. The
    // result is a set, so the order of the findings plays no part.
    std::set<std::string> selectedPaths() const {
        std::set<std::string> selected;
        for (const Candidate& candidate : clean->candidates())
            if (clean->selection().contains(candidate.id)) selected.insert(candidate.path);
        return selected;
    }

    // The rules the next catalog load returns. A test that changes them usually builds its model
    // again afterwards.
    CleanCatalog cleanCatalog;
    // Set only by the test that moves a selection and watches the estimate being dropped;
    // otherwise null.
    std::unique_ptr<DashboardViewModel> dashboard;
    std::unique_ptr<CleanViewModel> clean;
};

// By written size the groups are partial downloads with 60,000 bytes, caches with 40,000 + 8,000 =
// 48,000, the installer with 30,000 and the leftover with 10,000. The excepted file's 20,000 must
// stay out of the caches: counted in, they would make 68,000 and move that group to the front.
TEST_F(CleanViewModelTest, ScanPreselectsTheSafeFindingsAndGroupsThemBySize) {
    const std::string big = tree.file(".cache/big.cache", {.size = 40'000});
    const std::string small = tree.file(".cache/small.cache", {.size = 8'000});
    const std::string kept = tree.file(".cache/kept.cache", {.size = 20'000});
    const std::string partial = tree.file("Downloads/film.part", {.size = 60'000});
    const std::string installer = tree.file("Downloads/Setup.deb", {.size = 30'000});
    const std::string gone = leftover("com.example.gone");
    // The exception doesn't hide the file from the scan. It is still reported, but as protected,
    // so it is neither selected nor counted in a group.
    preferences->set(UserWhitelistStore::preferenceKey, PreferenceValue::stringList({kept}));
    QSignalSpy announcements(clean.get(), &CleanViewModel::announcement);

    scan();

    EXPECT_EQ(clean->phase(), CleanPhase::review);
    // Low risk and unprotected only: not the moderate download, the leftover, the installer or the exception.
    EXPECT_EQ(selectedPaths(), (std::set<std::string>{big, small}));
    EXPECT_THAT(paths(clean->protectedCandidates()), ElementsAre(kept));
    EXPECT_EQ(clean->protectedCount(), 1);
    // The five are the two cache files, the partial download, the leftover and the installer.
    EXPECT_EQ(clean->unprotectedCandidates().size(), 5u);
    // Catalog findings first, then the leftovers, then the installers.
    EXPECT_EQ(clean->candidates()[clean->candidates().size() - 2].path, gone);
    EXPECT_EQ(clean->candidates().back().path, installer);

    const std::vector<CleanCategoryGroup> groups = clean->categorySummaries();
    std::vector<std::string> order;
    for (const auto& [groupRule, items] : groups) order.push_back(groupRule.id);
    EXPECT_THAT(order, ElementsAre("test.partials", "test.caches", "installers", "orphans.appdata"));
    EXPECT_THAT(paths(groups[0].second), ElementsAre(partial));
    EXPECT_THAT(paths(groups[1].second), ElementsAre(big, small));
    EXPECT_EQ(groups[2].first.title, "Installers and downloaded archives");
    EXPECT_EQ(groups[3].first.title, "Leftovers from removed apps");

    // Both cache files are low risk, so found and selected agree. Nothing outside this group is
    // preselected, which is why its selected bytes equal those of the whole model.
    const CleanCategorySummary caches = CleanCategorySummary::make(
        groups[1].second.front().category, groups[1].first.title, groups[1].second, clean->selection());
    EXPECT_EQ(caches.foundCount, 2);
    EXPECT_EQ(caches.selectedCount, 2);
    EXPECT_EQ(caches.selectedBytes, clean->selectedBytes());

    EXPECT_EQ(sounds.played, (std::vector<SystemSound>{SystemSound::started, SystemSound::finished}));
    ASSERT_EQ(announcements.size(), 1);
    EXPECT_EQ(announcements[0][0].toString(), "Scan complete");
    // A preference that was not written reads as 0 here and fails the check, so this shows that a
    // finished scan stores its time.
    EXPECT_GT(preferences->doubleValue(CleanViewModel::kLastPreviewScanKey).value_or(0), 0);
    // The widgets are told what could be recovered, not what is selected: the moderate download,
    // the installer and the leftover count, the excepted file doesn't.
    std::int64_t unprotectedBytes = 0;
    for (const Candidate& candidate : clean->unprotectedCandidates())
        unprotectedBytes += candidate.sizeInBytes.value_or(0);
    const WidgetFacts facts = widgets.facts();
    ASSERT_EQ(facts.categories.size(), 1u);
    EXPECT_EQ(facts.categories[0].category, WidgetFacts::Category::clean);
    EXPECT_EQ(facts.categories[0].recoverableBytes, unprotectedBytes);
    // The largest category, the partial download's, is the widgets' top item.
    EXPECT_EQ(facts.categories[0].topItem, WidgetFacts::TopItem::label(groups[0].first.title));
    // The partial downloads hold a single file, so the size of that file is also the total of the
    // category.
    EXPECT_EQ(facts.categories[0].topItemBytes, groups[0].second.front().sizeInBytes);
}

// A catalog error of its own kind passes its detail on to the user, as in "bad key". Any other
// exception gets a general sentence, and its text, here "disk error", doesn't reach the screen.
TEST_F(CleanViewModelTest, ACatalogThatCannotBeLoadedReturnsToIdleWithItsReason) {
    struct Case {
        const char* name;
        std::function<CleanCatalog()> load;
        const char* message;
    };
    const Case cases[] = {
        {"a corrupted catalog", []() -> CleanCatalog { throw CleanCatalog::LoadError::malformed("bad key"); },
         "The cleanup catalog is corrupted: bad key"},
        {"any other failure", []() -> CleanCatalog { throw std::runtime_error("disk error"); },
         "Unable to load the cleanup catalog."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's sound list outlives the model of a case, so it is emptied to hold this
        // case's sounds alone.
        sounds.played.clear();
        clean = makeClean({.loadCatalog = c.load});

        // The catalog is loaded, and its failure handled, before this call returns: the checks
        // below run without processing any events.
        clean->startScan();

        EXPECT_EQ(clean->phase(), CleanPhase::idle);
        EXPECT_EQ(clean->errorMessage().value_or("(none)").toStdString(), c.message);
        EXPECT_EQ(sounds.played, (std::vector<SystemSound>{SystemSound::started, SystemSound::failed}));
        EXPECT_THAT(clean->candidates(), IsEmpty());
        EXPECT_FALSE(clean->hasScanTask());
    }
}

TEST_F(CleanViewModelTest, FindingsArriveInBatchesAndAnUnreadableFolderIsListedOnce) {
    // Only a path in an event; no such folder is created. It is sent as the first and as the last
    // event, so the repeat comes after all ten thousand findings, in a batch far from the first.
    const std::string locked = home + "/Library/Locked";
    std::vector<CleanScanner::Event> events{CleanScanner::Event::inaccessibleRoot(locked)};
    for (int i = 0; i < 10'000; ++i)
        events.push_back(
            CleanScanner::Event::candidate(item(home + "/c" + std::to_string(i), "test.caches", 10)));
    // A second rule over the same folder reports it again.
    events.push_back(CleanScanner::Event::inaccessibleRoot(locked));
    clean = makeCleanOver(events);
    // Connected before the scan starts, so it counts the notifications of the whole scan.
    QSignalSpy changes(clean.get(), &CleanViewModel::changed);

    scan();

    EXPECT_THAT(clean->inaccessibleRoots(), ElementsAre(locked));
    EXPECT_EQ(clean->candidates().size(), 10'000u);
    // Each finding has its own identifier and is low risk, so all of them are preselected. A
    // selection made for only some batches would come out smaller.
    EXPECT_EQ(clean->selection().size(), 10'000u);
    // Ten thousand findings, a handful of notifications.
    EXPECT_LT(changes.size(), 100);
}

TEST_F(CleanViewModelTest, StoppingAScanReviewsWhatWasFoundOrReturnsToIdle) {
    for (const bool findSomething : {false, true}) {
        SCOPED_TRACE(findSomething ? "something found" : "nothing found");
        sounds.played.clear();
        // The preferences outlast the model, so the stored scan time is removed to keep the result
        // of one case out of the next.
        preferences->remove(CleanViewModel::kLastPreviewScanKey);
        // The scan keeps running until it is stopped.
        auto [sender, receiver] = Channel<CleanScanner::Event>::create();
        // The scan source is a copyable function, while the receiver is moved out of it when the
        // scan starts. The shared pointer lets every copy reach the one receiver, which serves a
        // single scan.
        auto stream = std::make_shared<Channel<CleanScanner::Event>::Receiver>(std::move(receiver));
        clean = makeClean({.scan = [stream](std::vector<CleanRule>, ScanControl) {
            return CleanScanStream{nullptr, std::move(*stream)};
        }});
        clean->startScan();
        if (findSomething) {
            sender.send(CleanScanner::Event::candidate(item(home + "/a", "test.caches", 5)));
            // The stop must come after the finding has been taken in. Stopping right after the
            // send could leave it unread in the channel, and the model would rightly go back to
            // idle.
            ASSERT_TRUE(test::processEventsUntil([&] { return clean->candidates().size() == 1; }));
        }
        // A second scan would also find the receiver already moved out. The one start sound shows
        // that the call returned before doing anything.
        clean->startScan();  // already scanning: nothing happens
        EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::started});

        // Takes effect within the call: the phase and the scan task are checked before any event
        // is processed. The sender is still open, so the scan can't have ended by itself.
        clean->stopScan();

        EXPECT_FALSE(clean->hasScanTask());
        EXPECT_EQ(clean->phase(), findSomething ? CleanPhase::review : CleanPhase::idle);
        // Only a stop that leads to a review stores the time of the scan. One that returns to idle
        // leaves no trace of having scanned.
        EXPECT_EQ(preferences->doubleValue(CleanViewModel::kLastPreviewScanKey).has_value(), findSomething);
        // A stopped scan adds nothing more, not even the finders' items.
        QCoreApplication::processEvents();
        EXPECT_EQ(clean->candidates().size(), findSomething ? 1u : 0u);
    }
}

// Each finding stands for one rule of the review: two share a size, one has no size, one is
// deleted for good, one is protected, one is of moderate risk and one has a category the catalog
// doesn't know. They are sent in this order, and the lists below keep it.
TEST_F(CleanViewModelTest, ReviewScopesSelectionAndGroupOrder) {
    cleanCatalog.rules = {test::cleanRule("c.one", "One", "~/one", RiskLevel::low),
                          test::cleanRule("c.two", "Two", "~/two", RiskLevel::low),
                          test::cleanRule("c.zero", "Zero", "~/zero", RiskLevel::moderate)};
    const Candidate a = item("/h/a", "c.one", 100);
    const Candidate unsized = item("/h/b", "c.one", std::nullopt);
    const Candidate sameSize = item("/h/c", "c.one", 100);
    const Candidate permanent = item("/h/d", "c.two", 50, RiskLevel::low, RemovalMode::permanent);
    const Candidate guarded = item("/h/p", "c.one", 900, RiskLevel::low, RemovalMode::trash, "protegido");
    const Candidate moderate = item("/h/e", "c.zero", std::nullopt, RiskLevel::moderate);
    // The largest unprotected item, yet it is in no group, because groups are made from the
    // catalog's rules. It is low risk, so it is selected and goes along in a move of everything
    // selected.
    const Candidate ruleless = item("/h/f", "no.rule", 1000);
    std::vector<CleanScanner::Event> events;
    for (const Candidate& c : {a, unsized, sameSize, permanent, guarded, moderate, ruleless})
        events.push_back(CleanScanner::Event::candidate(c));
    clean = makeCleanOver(events);
    scan();
    // Only what may go without a review is preselected; an item deleted for good is chosen by hand.
    EXPECT_FALSE(clean->selection().contains(permanent.id));
    clean->setItemSelected(permanent.id, true);

    // A protected item is never visible, even with its identifier selected, and never added by a group.
    clean->setItemSelected(guarded.id, true);
    // Selects the moderate item and passes over the protected one. The protected item's identifier
    // was selected by the line above, which lets the checks below show that even a selected
    // identifier doesn't bring it into a move.
    clean->setCategorySelection(true, {guarded, moderate});
    EXPECT_THAT(paths(clean->visibleCandidates()),
                ElementsAre("/h/a", "/h/b", "/h/c", "/h/d", "/h/e", "/h/f"));
    // The item to be deleted for good, /h/d, is selected but not in the scope, since this scope
    // covers what goes to the Trash. The item without a rule is in it.
    EXPECT_THAT(paths(clean->candidatesInScope(CleanTrashScope::allSelected())),
                ElementsAre("/h/a", "/h/b", "/h/c", "/h/e", "/h/f"));
    // An empty category matches nothing. It must not be read as "no filter", which would move
    // everything selected.
    EXPECT_THAT(clean->candidatesInScope(CleanTrashScope::forCategory("")), IsEmpty());
    EXPECT_THAT(paths(clean->candidatesInScope(CleanTrashScope::forCategory("c.one"))),
                ElementsAre("/h/a", "/h/b", "/h/c"));

    // Groups by known bytes; unknown sizes sort last inside a group; equal sizes keep scan order.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    // The known bytes are 200 for c.one (100 + 100, the unknown size adding nothing), 50 for c.two
    // and 0 for c.zero. The protected item's 900 bytes are not in c.one's total.
    for (const auto& [groupRule, items] : clean->categorySummaries())
        groups.emplace_back(groupRule.id, paths(items));
    EXPECT_THAT(groups,
                ElementsAre(std::pair{std::string("c.one"), std::vector<std::string>{"/h/a", "/h/c", "/h/b"}},
                            std::pair{std::string("c.two"), std::vector<std::string>{"/h/d"}},
                            std::pair{std::string("c.zero"), std::vector<std::string>{"/h/e"}}));

    // Takes the only item of c.zero out of the selection, so that the request below finds nothing
    // to move.
    clean->setCategorySelection(false, {moderate});
    // An empty scope opens no confirmation and leaves no pending scope behind, so a later plan
    // can't be built from a request that came to nothing.
    clean->requestMove(CleanTrashScope::forCategory("c.zero"));
    EXPECT_FALSE(clean->showConfirmation());
    EXPECT_FALSE(clean->pendingTrashScope().has_value());

    clean->requestMove(CleanTrashScope::forCategory("c.one"));
    EXPECT_TRUE(clean->showConfirmation());
    // 100 + 100; the third item has no known size and adds nothing, though it is in the plan all
    // the same.
    EXPECT_EQ(clean->pendingScopeBytes(), 200);
    // The plan is built from the pending scope. Building it starts nothing: there is no progress
    // yet and nothing has been freed.
    const std::optional<CleanupPlan> plan = clean->buildPlan();
    ASSERT_TRUE(plan.has_value());
    EXPECT_THAT(paths(plan->candidates), ElementsAre("/h/a", "/h/b", "/h/c"));
    EXPECT_FALSE(clean->progress().has_value());
    EXPECT_EQ(clean->freedBytes(), 0);

    // Cancelling the move confirmation only closes it.
    clean->closeMoveConfirmation();
    EXPECT_EQ(clean->pendingTrashScope(), std::optional(CleanTrashScope::forCategory("c.one")));
}

// The page header, the action bar and the category cards count differently. On c.one the card
// shows three selected items with 150 bytes, including the one to be deleted for good, while the
// header and bar of that page show two with 100, as only those would go to the Trash.
TEST_F(CleanViewModelTest, ReviewFiguresCountEachPageAndTheBarWhatAMoveOfItsScopeWouldTake) {
    cleanCatalog.rules = {test::cleanRule("c.one", "One", "~/one", RiskLevel::low),
                          test::cleanRule("c.two", "Two", "~/two", RiskLevel::moderate)};
    const Candidate a = item("/h/a", "c.one", 100);
    const Candidate unsized = item("/h/b", "c.one", std::nullopt);
    const Candidate unselected = item("/h/c", "c.one", 30);
    const Candidate permanent = item("/h/d", "c.one", 50, RiskLevel::low, RemovalMode::permanent);
    const Candidate guarded = item("/h/p", "c.one", 900, RiskLevel::low, RemovalMode::trash, "protegido");
    const Candidate other = item("/h/e", "c.two", 200, RiskLevel::moderate);
    const Candidate ruleless = item("/h/f", "no.rule", 7);
    std::vector<CleanScanner::Event> events;
    for (const Candidate& c : {a, unsized, unselected, permanent, guarded, other, ruleless})
        events.push_back(CleanScanner::Event::candidate(c));
    clean = makeCleanOver(events);
    scan();
    clean->setItemSelected(unselected.id, false);
    clean->setItemSelected(permanent.id, true);
    clean->setItemSelected(other.id, true);
    clean->setItemSelected(guarded.id, true);  // a protected item never counts, even when selected

    // The expected figures are written as pairs of count and bytes: what was found, then the
    // header, then the bar. The scope is the one a move from that page would use.
    struct Case {
        CleanPathReview page;
        CleanTrashScope scope;
        CleanReviewFigures figures;
    };
    // Overall six unprotected items are found, with 100 + 0 + 30 + 50 + 200 + 7 = 387 bytes.
    // Without the deselected 30 the header has five and 357; without the permanent 50 the bar has
    // four and 307. For c.one, 180 bytes are found and 100 of them would move. The last figure is
    // 1 even for a page that lists nothing, so it doesn't depend on the page.
    const Case cases[] = {
        // The header counts every selected item; the bar leaves out what would be deleted for good.
        {CleanPathReview::summary(), CleanTrashScope::allSelected(), {6, 387, 5, 357, 4, 307, 1}},
        {CleanPathReview::all(), CleanTrashScope::allSelected(), {6, 387, 5, 357, 4, 307, 1}},
        // One category's header counts what would go to the Trash of it.
        {CleanPathReview::category("c.one"),
         CleanTrashScope::forCategory("c.one"),
         {4, 180, 2, 100, 2, 100, 1}},
        {CleanPathReview::category("c.two"),
         CleanTrashScope::forCategory("c.two"),
         {1, 200, 1, 200, 1, 200, 1}},
        {CleanPathReview::category("none"), CleanTrashScope::forCategory("none"), {0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.categoryID());
        const CleanReviewFigures figures = clean->reviewFigures(c.page);
        EXPECT_EQ(figures, c.figures);
        // Works the bar out a second time from the items a move would really take, so the figures
        // can't promise something other than the move.
        const std::vector<Candidate> moved = clean->candidatesInScope(c.scope);
        std::int64_t movedBytes = 0;
        for (const Candidate& candidate : moved) movedBytes += candidate.sizeInBytes.value_or(0);
        EXPECT_EQ(figures.barCount, std::int64_t(moved.size()));
        EXPECT_EQ(figures.barBytes, movedBytes);
    }

    // The cards: one per category with a rule, in group order, found and selected of each.
    EXPECT_THAT(clean->categoryFigures(),
                ElementsAre(CleanCategorySummary{CleanCategoryID{"c.two"}, "Two", 1, 200, 1, 200},
                            CleanCategorySummary{CleanCategoryID{"c.one"}, "One", 4, 180, 3, 150}));
    // The list: a category page lists its own unprotected items under their rule's title, never a
    // protected one or one without a rule.
    const std::string* title = clean->reviewGroupTitle(a, CleanPathReview::all());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(*title, "One");
    // The same item that has a title on the page of everything has none on another category's
    // page. Null means that the item is not listed there.
    EXPECT_EQ(clean->reviewGroupTitle(a, CleanPathReview::category("c.two")), nullptr);
    EXPECT_EQ(clean->reviewGroupTitle(guarded, CleanPathReview::all()), nullptr);
    EXPECT_EQ(clean->reviewGroupTitle(ruleless, CleanPathReview::all()), nullptr);
    EXPECT_TRUE(clean->hasUnprotectedCandidates());

    // A bulk toggle selects the rest of a partly selected list, then deselects the whole list.
    const std::vector<Candidate> oneList = {a, unsized, unselected, permanent, guarded};
    // Three of the four unprotected items are selected, so the first toggle adds the missing one.
    // The header then shows three and not four, because the item deleted for good is not counted
    // on a category page.
    clean->toggleSelection(oneList);
    EXPECT_EQ(clean->reviewFigures(CleanPathReview::category("c.one")).headerCount, 3);
    // Now every unprotected item of the list is selected, so the same call deselects them. The
    // protected item has no say in which way the toggle goes.
    clean->toggleSelection(oneList);
    EXPECT_EQ(clean->reviewFigures(CleanPathReview::category("c.one")).headerCount, 0);
    EXPECT_TRUE(clean->selection().contains(guarded.id)) << "a toggle never touches a protected item";
}

TEST_F(CleanViewModelTest, ABurstOfFindingsIsTakenInAFewAtATurnAndTheReviewOpensOnceAllAreIn) {
    // More findings than one turn takes, all handed over before the stream ends.
    const std::size_t count = 2 * CleanViewModel::kMostFindingsPerTurn + 500;
    std::vector<CleanScanner::Event> events;
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string path = home + "/.cache/entry-" + std::to_string(i);
        // The sizes grow with the index, so the order found is the opposite of an order by size,
        // and a list sorted by size would fail the comparison below.
        events.push_back(CleanScanner::Event::candidate(item(path, "test.caches", std::int64_t(i))));
        sent.push_back(path);
    }
    clean = makeCleanOver(events);
    std::vector<std::size_t> steps;
    std::size_t before = 0;
    std::optional<std::size_t> atReview;
    // The signal can also come without new findings, so a step is noted only when the number of
    // candidates has changed. Each step is then what was taken in between two notifications.
    QObject::connect(clean.get(), &CleanViewModel::changed, [&] {
        const std::size_t now = clean->candidates().size();
        if (now != before) steps.push_back(now - before);
        before = now;
    });
    // Notes the count at the moment the phase changes. Looking only after scan() would miss a
    // review that opened early and was filled up later.
    QObject::connect(clean.get(), &CleanViewModel::phaseChanged, [&](CleanPhase phase) {
        if (phase == CleanPhase::review) atReview = clean->candidates().size();
    });
    scan();

    EXPECT_EQ(paths(clean->candidates()), sent) << "every finding, in the order found";
    EXPECT_EQ(atReview, count) << "the review opens once the last finding is in";
    // Two full turns and 500 more can't be taken in fewer than three steps, whatever the limit for
    // a turn is.
    ASSERT_GE(steps.size(), 3u);
    for (const std::size_t step : steps) EXPECT_LE(step, CleanViewModel::kMostFindingsPerTurn);
}

TEST_F(CleanViewModelTest, ScanFiguresGrowWithTheFindingsAndTheRulesDone) {
    auto [sender, receiver] = Channel<CleanScanner::Event>::create();
    auto stream = std::make_shared<Channel<CleanScanner::Event>::Receiver>(std::move(receiver));
    // Brings the control handed to the scan out to the test. Copies of a control act on the same
    // figures, so the test can play the scanner's part. A promise can be set once, so this source
    // serves one scan.
    std::promise<ScanControl> control;
    clean = makeClean({.scan = [stream, &control](std::vector<CleanRule>, ScanControl given) {
        // Stage and total are set before the control is handed over, so the first figures the test
        // reads already have a total of four to measure against.
        given.setStage(ScanStage::collecting);
        given.addTotalItems(4);
        control.set_value(given);
        return CleanScanStream{nullptr, std::move(*stream)};
    }});
    EXPECT_EQ(clean->scanFigures(), CleanScanFigures{}) << "nothing before the first scan";
    clean->startScan();
    // Blocks without processing events. It returns only because the scan source is called without
    // needing this thread's event loop.
    const ScanControl running = control.get_future().get();
    EXPECT_EQ(clean->scanFigures(), (CleanScanFigures{0, 0, 0.0}));

    running.addItems(1);
    sender.send(CleanScanner::Event::candidate(item(home + "/a", "test.caches", 500)));
    sender.send(CleanScanner::Event::candidate(item(home + "/b", "test.caches", std::nullopt)));
    ASSERT_TRUE(test::processEventsUntil([&] { return clean->candidates().size() == 2; }));
    // Two findings, of which the one without a size adds no bytes, and one of four rules done: 1 /
    // 4 = 0.25. The number of findings has no bearing on the fraction.
    EXPECT_EQ(clean->scanFigures(), (CleanScanFigures{2, 500, 0.25}));

    // The catalog's rules are only part of a scan. Once they are done the fraction is dropped, so
    // the screen doesn't show a full bar while the scan is still going on.
    running.setStage(ScanStage::finished);
    EXPECT_EQ(clean->scanFigures(), (CleanScanFigures{2, 500, std::nullopt}))
        << "once the rules are done, how much is done is unknown";
    // The channel is still open, so the scan would wait for more findings; the stop ends it before
    // the local objects it uses go away.
    clean->stopScan();
}

TEST_F(CleanViewModelTest, MovingTheSelectionTrashesEachItemWithOneRecordInOneSession) {
    // An estimate with no rules and a stream that is closed at once. It ends quickly and touches
    // no files, which is all this test needs of the dashboard.
    DashboardSources estimate;
    estimate.readDisk = [] { return DiskSnapshot{}; };
    estimate.loadRules = [] { return std::vector<CleanRule>{}; };
    estimate.scan = [](std::vector<CleanRule>, std::stop_token) {
        auto [sender, receiver] = Channel<CleanScanner::Event>::create();
        sender.close();
        return RecoverableScan{nullptr, std::move(receiver)};
    };
    estimate.now = [] { return std::chrono::steady_clock::now(); };
    dashboard = std::make_unique<DashboardViewModel>(estimate);
    // Tells the dashboard of the end of each run in the registry. The Clean model itself knows
    // nothing of the dashboard.
    callOnMainThreadAfterEachRun(runs, *dashboard, &DashboardViewModel::removalRunEnded);
    dashboard->estimateRecoverable();
    // The estimate has to be done before the run. The last wait of this test looks for idle, which
    // would show nothing if the estimate had never left it.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return dashboard->estimateState() == DashboardViewModel::EstimateState::done; }));
    clean = makeClean();

    const std::string big = tree.file(".cache/big.cache", {.size = 40'000});
    const std::string small = tree.file(".cache/small.cache", {.size = 8'000});
    const std::string installer = tree.file("Downloads/Setup.deb", {.size = 30'000});
    const std::string partial = tree.file("Downloads/film.part", {.size = 60'000});
    scan();
    // An installer is not preselected, so it is picked by hand. The partial download stays
    // unselected and has to be on disk after the run.
    clean->setItemSelected(found(installer).id, true);
    // A history store has to be set before the move; without one the move is refused and nothing
    // is removed.
    clean->configure(history);
    clean->requestMove(CleanTrashScope::allSelected());
    ASSERT_TRUE(clean->showConfirmation());
    QSignalSpy announcements(clean.get(), &CleanViewModel::announcement);

    clean->executeMove();
    EXPECT_EQ(clean->phase(), CleanPhase::executing);
    EXPECT_EQ(clean->executionTotal(), 3);
    waitForRun();

    std::vector<std::string> handled;
    for (const OperationResult& result : clean->results()) {
        handled.push_back(result.candidate.path);
        EXPECT_EQ(result.outcome.kind, OperationOutcome::Kind::trashed) << result.candidate.path;
    }
    // The cleanup's own items come in the order found, with the installer after them.
    EXPECT_THAT(handled, ElementsAre(big, small, installer));
    EXPECT_FALSE(exists(big) || exists(small) || exists(installer));
    EXPECT_TRUE(exists(partial));
    // The names are compared in byte order, where capitals come before small letters, so Setup.deb
    // leads although it was moved last.
    EXPECT_THAT(trashNames(), ElementsAre("Setup.deb", "big.cache", "small.cache"));

    // Each item has exactly one record, and all of them share a session, so the history shows the
    // move as one cleanup.
    const std::vector<ActivityRecordSnapshot> entries = records();
    ASSERT_EQ(entries.size(), 3u);
    std::set<std::string> sessions;
    std::set<std::string> recorded;
    for (const ActivityRecordSnapshot& entry : entries) {
        sessions.insert(entry.sessionID.toString());
        recorded.insert(entry.path);
        EXPECT_EQ(entry.outcome, "trashed");
    }
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_EQ(recorded, (std::set<std::string>{big, small, installer}));

    const std::int64_t freed = clean->freedBytes();
    // The candidates are still in the model after their files have gone, with the sizes from the
    // scan, and the freed bytes are the sum of these.
    EXPECT_EQ(freed, found(big).sizeInBytes.value() + found(small).sizeInBytes.value() +
                         found(installer).sizeInBytes.value());
    EXPECT_EQ(clean->executedCount(), 3);
    EXPECT_EQ(clean->progress(), std::optional(1.0));
    EXPECT_EQ(sounds.played.back(), SystemSound::succeeded);
    ASSERT_GE(announcements.size(), 1);
    EXPECT_EQ(announcements.back()[0].toString(), "Cleanup complete");
    const std::optional<WidgetFacts::LastCleanup> last = widgets.facts().lastCleanup;
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->freedBytes, freed);
    EXPECT_EQ(last->category, WidgetFacts::Category::clean);
    // A run without failures counts as one success however many items it moved.
    EXPECT_EQ(preferences->integerValue(RequestsReviewAfterSuccess::kSuccessCountKey), 1);
    // The run's end reaches the dashboard after the screen's report.
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return dashboard->estimateState() == DashboardViewModel::EstimateState::idle; }));
    // The selection survives the run.
    EXPECT_TRUE(clean->selection().contains(found(big).id));
}

TEST_F(CleanViewModelTest, ARecordThatCannotBeWrittenStopsTheRunBeforeTheNextItem) {
    const std::string first = tree.file(".cache/a.cache", {.size = 3000});
    const std::string second = tree.file(".cache/b.cache", {.size = 3000});
    const std::string third = tree.file(".cache/c.cache", {.size = 3000});
    scan();
    clean->configure(history);
    clean->requestMove(CleanTrashScope::allSelected());
    // A second, short-lived connection to the same database adds the trigger. The first insert
    // finds the table empty and passes; the second finds one row and is aborted, as if the disk
    // had filled up between two items.
    SqliteConnection(history->path(), SQLITE_OPEN_READWRITE)
        .execute(
            "CREATE TRIGGER second_record BEFORE INSERT ON activity_record "
            "WHEN (SELECT count(*) FROM activity_record) > 0 BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    clean->executeMove();
    waitForRun();

    // The item whose record failed is among the results and has left its place: an item is moved
    // before its record is written. What the stop protects is the next one, which would otherwise
    // go without a record as well.
    EXPECT_EQ(clean->results().size(), 2u);
    EXPECT_FALSE(exists(first) || exists(second));
    EXPECT_TRUE(exists(third));
    EXPECT_EQ(clean->errorMessage().value_or("(none)").toStdString(),
              "The history could not be written, so Novra stopped; the remaining items were left in place.");
    // A run that broke off over the history is not counted as a success, though two items were
    // moved.
    EXPECT_FALSE(preferences->integerValue(RequestsReviewAfterSuccess::kSuccessCountKey).has_value());
}

TEST_F(CleanViewModelTest, RunRemovesInstallersLastAsTheUsersOwnChoice) {
    // An item named like a keychain is refused in a cleanup but allowed when the user picked it.
    const Candidate installer = item(tree.file("Downloads/keyring-setup.deb", {.size = 3000}), "installers",
                                     3000, RiskLevel::moderate);
    // The files exist on disk, so a refusal comes from the name of the item and not from a missing
    // file.
    const Candidate cache = item(tree.file(".cache/keychain.cache", {.size = 3000}), "test.caches", 3000);
    const Candidate other = item(tree.file(".cache/other.cache", {.size = 3000}), "test.caches", 3000);
    auto store = std::make_shared<ActivityStore>(history);

    // Calls the removal directly, without the model, with the installer first in the plan. The
    // leftover check hands back what it is given, so it drops nothing.
    const CleanRunReport report = runCleanRemoval(
        CleanupPlan{Uuid::random(), std::chrono::system_clock::now(), {installer, cache, other}}, false,
        std::make_shared<SessionDeletionLog>(store, Uuid::random()),
        [](const std::vector<Candidate>& leftovers) { return leftovers; }, *preferences, {});

    std::vector<std::pair<std::string, OperationOutcome::Kind>> outcomes;
    for (const OperationResult& result : report.results)
        outcomes.emplace_back(result.candidate.path, result.outcome.kind);
    EXPECT_THAT(outcomes, ElementsAre(std::pair{cache.path, OperationOutcome::Kind::refusedProtected},
                                      std::pair{other.path, OperationOutcome::Kind::trashed},
                                      std::pair{installer.path, OperationOutcome::Kind::trashed}));
    // The refused item has a record too. The history tells what was left in place, not only what
    // was moved.
    EXPECT_EQ(records().size(), 3u);
    EXPECT_FALSE(report.cancelled || report.historyFailed);
}

// A category must not take a folder whole when a category further in keeps something there. Each
// case deselects some rules and then compares what was promised, what was recorded, what was
// counted as freed and what is left on disk.
TEST_F(CleanViewModelTest, NestedCategoriesMoveExactlyTheSelectedBytesAndKeepEveryDeselectedPath) {
    // Three rules, each folder inside the one before: the caches, a build cache, and its packs.
    cleanCatalog.rules = {
        test::cleanRule("test.caches", "Caches", "~/.cache", RiskLevel::low),
        test::cleanRule("test.build", "Build cache", "~/.cache/go-build", RiskLevel::low),
        test::cleanRule("test.packs", "Build packs", "~/.cache/go-build/00", RiskLevel::low),
    };
    // Each file belongs to the innermost rule whose folder holds it: 00/a lies in all three
    // folders but counts for the packs alone.
    const std::map<std::string, std::string> categoryOf = {
        {".cache/app.cache", "test.caches"},
        {".cache/go-build/trim.txt", "test.build"},
        {".cache/go-build/00/a", "test.packs"},
        {".cache/go-build/00/b", "test.packs"},
    };
    struct Case {
        const char* name;
        std::set<std::string> deselected;
    };
    const Case cases[] = {
        {"everything selected", {}},
        {"the inner category deselected", {"test.build"}},
        {"the outer category deselected", {"test.caches"}},
        {"the innermost category deselected", {"test.packs"}},
        {"outer and inner deselected", {"test.caches", "test.build"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [file, category] : categoryOf) {
            // Writes again only what the case before moved away. Files it kept are still there and
            // serve once more.
            if (!exists(tree.path(file))) tree.file(file, {.size = 4000});
        }
        clean = makeClean();
        scan();

        // Each path once, in its own rule's category.
        std::map<std::string, std::string> offered;
        for (const Candidate& candidate : clean->candidates()) {
            // The insert fails on a path already present, so a file offered by two rules is caught
            // here and would not be counted twice in the bytes.
            EXPECT_TRUE(offered.emplace(candidate.path, candidate.category.rawValue).second)
                << candidate.path;
        }
        std::map<std::string, std::string> expectedOffer;
        for (const auto& [file, category] : categoryOf) expectedOffer.emplace(tree.path(file), category);
        EXPECT_EQ(offered, expectedOffer);

        for (const auto& [rule, items] : clean->categorySummaries()) {
            if (c.deselected.contains(rule.id)) clean->setCategorySelection(false, items);
        }
        clean->configure(history);
        clean->requestMove(CleanTrashScope::allSelected());
        // Read before the run, as this is the figure the confirmation shows the user.
        const std::int64_t promised = clean->pendingScopeBytes();
        // The history grows from case to case, so only the entries from this position on belong to
        // the run below.
        const std::size_t recordsBefore = records().size();
        clean->executeMove();
        waitForRun();

        std::int64_t recordedBytes = 0;
        const std::vector<ActivityRecordSnapshot> entries = records();
        for (std::size_t i = recordsBefore; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].outcome, "trashed") << entries[i].path;
            recordedBytes += entries[i].sizeInBytes.value_or(0);
        }
        EXPECT_EQ(promised, recordedBytes);
        EXPECT_EQ(clean->freedBytes(), recordedBytes);
        for (const auto& [file, category] : categoryOf) {
            // With the caches and the build cache deselected, for example, app.cache and trim.txt
            // must still be there, while 00/a and 00/b are gone although they lie inside both kept
            // folders.
            EXPECT_EQ(exists(tree.path(file)), c.deselected.contains(category)) << file;
        }
    }
}

TEST_F(CleanViewModelTest, ALeftoverThatHoldsOtherFindingsIsOfferedWholeInTheirPlace) {
    cleanCatalog.rules.push_back(test::cleanRule("test.appcache", "App cache",
                                                 "~/.local/share/com.example.gone/Cache", RiskLevel::low));
    cleanCatalog.rules.push_back(test::cleanRule("test.keptcache", "Kept cache",
                                                 "~/.local/share/com.example.kept/Cache", RiskLevel::low));
    // Old enough for the folders to count as left behind, with the cache inside them: one recent
    // file would do to make a folder look in use.
    const Date old = std::chrono::system_clock::now() - 24h * 60;
    for (const char* cache : {".local/share/com.example.gone/Cache", ".local/share/com.example.kept/Cache"}) {
        tree.file(std::string(cache) + "/blob", {.size = 40'000, .modified = old});
        test::setTimes(tree.path(cache), old);
    }
    // Called after the cache folders exist. It sets the time of the outer folder last, and adding
    // something inside afterwards would make that folder new again.
    const std::string gone = leftover("com.example.gone");
    const std::string other = leftover("com.example.other");
    // A leftover holding a protected item is still not offered.
    const std::string kept = leftover("com.example.kept");
    const std::string keptBlob = tree.path(".local/share/com.example.kept/Cache/blob");
    // Protects one file deep inside the folder. That is enough to keep the whole folder from being
    // offered, since moving it would take the file along.
    preferences->set(UserWhitelistStore::preferenceKey, PreferenceValue::stringList({keptBlob}));
    clean = makeClean();
    scan();

    // The cache finding inside the first leftover has gone from the list in favour of the folder.
    // The protected file is still listed, and the folder around it is not.
    EXPECT_THAT(paths(clean->candidates()), ElementsAre(keptBlob, gone, other));
    // The folder's bytes, its cache's included, count once, under the leftovers only.
    const std::int64_t goneBytes = found(gone).sizeInBytes.value_or(0);
    // At least the 40,000 bytes of the cache and the 10,000 of the data file. It is a lower bound
    // because the size on disk can be larger than what was written.
    EXPECT_GE(goneBytes, 50'000);
    const std::vector<CleanCategorySummary> figures = clean->categoryFigures();
    // The rules for the two caches have no card: one finding was taken over by its folder, the
    // other is protected.
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].category, CleanCategoryID::orphansAppData());
    EXPECT_EQ(figures[0].foundCount, 2);
    EXPECT_EQ(figures[0].foundBytes, goneBytes + found(other).sizeInBytes.value_or(0));
    // The cache alone is low risk and would have been preselected. The folder that took its place
    // is a leftover, which the user has to choose.
    EXPECT_EQ(clean->selectedBytes(), 0);

    // The folder moves once, with its cache.
    clean->setItemSelected(found(gone).id, true);
    clean->configure(history);
    clean->requestMove(CleanTrashScope::allSelected());
    clean->executeMove();
    waitForRun();
    EXPECT_FALSE(exists(gone));
    const std::vector<ActivityRecordSnapshot> entries = records();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, gone);
    EXPECT_EQ(entries[0].outcome, "trashed");
    EXPECT_EQ(clean->runSummary().moved, (CleanRunTally{.count = 1, .bytes = goneBytes}));
    EXPECT_TRUE(exists(kept));
}

TEST_F(CleanViewModelTest, AFolderHoldingAnUnselectedOrProtectedItemIsRefusedWhole) {
    // Two selected folders, each holding one thing that must stay, the first a protected file and
    // the second an unselected one. The loose file beside them shows that a refusal doesn't stop
    // the rest of the run.
    const std::string bundle = tree.folder(".cache/bundle");
    const std::string keys = tree.file(".cache/bundle/keys", {.size = 100});
    const std::string logs = tree.folder(".cache/logs");
    const std::string risky = tree.file(".cache/logs/inner.log", {.size = 100});
    const std::string loose = tree.file(".cache/loose.cache", {.size = 100});
    // Findings that nest, as a faulty source could report them.
    const std::vector<CleanScanner::Event> events = {
        CleanScanner::Event::candidate(item(bundle, "test.caches", 4096)),
        CleanScanner::Event::candidate(
            item(keys, "test.caches", 100, RiskLevel::low, RemovalMode::trash, "protected credentials")),
        CleanScanner::Event::candidate(item(logs, "test.caches", 4096)),
        CleanScanner::Event::candidate(item(risky, "test.partials", 100, RiskLevel::moderate)),
        CleanScanner::Event::candidate(item(loose, "test.caches", 100)),
    };
    clean =
        makeClean({.scan = [events](std::vector<CleanRule>, ScanControl) { return finishedStream(events); }});
    scan();
    // The two inner files are left out for different reasons, one for its protection and one for
    // its moderate risk. This has to hold before the run, or the refusals below would prove
    // nothing.
    ASSERT_EQ(selectedPaths(), (std::set<std::string>{bundle, logs, loose}));
    clean->configure(history);
    clean->requestMove(CleanTrashScope::allSelected());
    clean->executeMove();
    waitForRun();

    std::map<std::string, std::string> outcomes;
    // Outcome and detail are joined with a space, so an entry without a detail ends in one, as in
    // "trashed ".
    for (const ActivityRecordSnapshot& entry : records())
        outcomes[entry.path] = entry.outcome + " " + entry.detail.value_or("");
    const std::string refusal =
        "refusedProtected It holds items that were not selected or are protected, so it "
        "was left in place.";
    EXPECT_EQ(outcomes,
              (std::map<std::string, std::string>{{bundle, refusal}, {logs, refusal}, {loose, "trashed "}}));
    // A refusal leaves the folder as it was: neither folder is emptied of the parts that could
    // have gone.
    for (const std::string& path : {bundle, keys, logs, risky}) EXPECT_TRUE(exists(path)) << path;
    EXPECT_FALSE(exists(loose));
    const CleanRunSummary summary = clean->runSummary();
    EXPECT_EQ(summary.refused.count, 2);
    EXPECT_EQ(summary.moved, (CleanRunTally{.count = 1, .bytes = 100}));
}

TEST_F(CleanViewModelTest, AStoppedRunReportsExactlyWhatTheHistoryRecorded) {
    std::vector<Candidate> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(item(tree.file(".cache/c" + std::to_string(i), {.size = 1000}), "test.caches", 1000));
    items.push_back(item(tree.path(".cache/never-there"), "test.caches", 500));
    // Brings the last element to the front and moves the others back by one. The missing file is
    // then handled before the stop, which puts a skipped item among the results.
    std::rotate(items.begin(), items.end() - 1, items.end());  // the missing one goes first
    auto store = std::make_shared<ActivityStore>(history);
    std::stop_source stop;
    int handled = 0;
    CleanRunCallbacks callbacks;
    // Asks for the stop from within the fourth item's callback. That item is already handled, and
    // the run looks at the token before it takes up the fifth.
    callbacks.itemHandled = [&] {
        if (++handled == 4) stop.request_stop();
    };

    const CleanRunReport report = runCleanRemoval(
        CleanupPlan{Uuid::random(), std::chrono::system_clock::now(), items}, false,
        std::make_shared<SessionDeletionLog>(store, Uuid::random()),
        [](const std::vector<Candidate>& leftovers) { return leftovers; }, *preferences, stop.get_token(),
        callbacks);

    EXPECT_TRUE(report.cancelled);
    std::vector<std::pair<std::string, std::string>> reported;
    for (const OperationResult& result : report.results)
        reported.emplace_back(result.candidate.path, std::string(result.outcome.caseName()));
    std::vector<std::pair<std::string, std::string>> recorded;
    for (const ActivityRecordSnapshot& entry : records()) recorded.emplace_back(entry.path, entry.outcome);
    // Both lists are sorted, so the comparison is about which items have which outcome and not
    // about the order the history returns them in.
    std::sort(recorded.begin(), recorded.end());
    std::vector<std::pair<std::string, std::string>> sortedReport = reported;
    std::sort(sortedReport.begin(), sortedReport.end());
    EXPECT_EQ(sortedReport, recorded);
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[0].second, "skippedMissing");
    // From the fifth item on nothing was touched, so those files are still in place. The missing
    // file has index 0 and is not among them.
    for (std::size_t i = 4; i < items.size(); ++i) EXPECT_TRUE(exists(items[i].path)) << items[i].path;

    // Four items were handled: the missing one, skipped with the 500 bytes it was listed with, and
    // three files of 1,000 bytes each. The five never reached appear in no tally.
    const CleanRunSummary summary = CleanRunSummary::of(report.results, true, false);
    EXPECT_EQ(summary.processed, 4);
    EXPECT_EQ(summary.moved, (CleanRunTally{.count = 3, .bytes = 3000}));
    EXPECT_EQ(summary.skipped, (CleanRunTally{.count = 1, .bytes = 500}));
    EXPECT_TRUE(summary.stopped);
}

TEST_F(CleanViewModelTest, AScanStoppedEarlyOpensAPartialReview) {
    tree.file(".cache/a.cache", {.size = 1000});
    scan();
    EXPECT_FALSE(clean->isPartialScan()) << "a scan that ran to its end";

    auto [sender, receiver] = Channel<CleanScanner::Event>::create();
    sender.send(CleanScanner::Event::candidate(item(tree.path(".cache/a.cache"), "test.caches", 1000)));
    // Keeps the sending end alive and open through the stop, so the partial review comes from the
    // stop and not from a stream that ended.
    auto held = std::make_shared<Channel<CleanScanner::Event>::Sender>(std::move(sender));
    auto stream =
        std::make_shared<std::optional<Channel<CleanScanner::Event>::Receiver>>(std::move(receiver));
    clean = makeClean({.scan = [stream](std::vector<CleanRule>, ScanControl) {
        // The first scan takes the receiver and empties the optional; a later scan gets a finished
        // stream without findings. This lets one model be scanned twice.
        if (!*stream) return finishedStream({});
        CleanScanStream held{nullptr, std::move(**stream)};
        stream->reset();
        return held;
    }});
    clean->startScan();
    ASSERT_TRUE(test::processEventsUntil([&] { return !clean->candidates().empty(); }));
    clean->stopScan();
    EXPECT_EQ(clean->phase(), CleanPhase::review);
    EXPECT_TRUE(clean->isPartialScan());
    held->close();

    clean->startScan();
    // Checked right after the start, before the new scan has brought anything: the mark of the
    // earlier stop is removed when a scan begins, not when it ends.
    EXPECT_FALSE(clean->isPartialScan()) << "a new scan starts whole";
}

TEST_F(CleanViewModelTest, ASearchThatBreaksOffStillLetsTheReviewOpenWithWhatTheOthersFound) {
    // The list gives what must remain in each case. A search that throws adds nothing, and neither
    // the catalog's finding nor the result of the other search is lost with it.
    struct Case {
        const char* name;
        bool leftoversThrow;
        bool installersThrow;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"leftover search breaks off", true, false, {"/h/cache", "/h/Downloads/setup.deb"}},
        {"installer search breaks off", false, true, {"/h/cache", "/h/leftover"}},
        {"both break off", true, true, {"/h/cache"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clean = makeClean(
            {.scan =
                 [](std::vector<CleanRule>, ScanControl) {
                     return finishedStream(
                         {CleanScanner::Event::candidate(item("/h/cache", "test.caches", 10))});
                 },
             .findLeftovers =
                 [&c](std::stop_token) {
                     if (c.leftoversThrow) throw std::runtime_error("unreadable folder");
                     return ScanResult<std::vector<Candidate>>{{item("/h/leftover", "test.caches", 20)}};
                 },
             .findInstallers =
                 [&c](std::stop_token) {
                     if (c.installersThrow) throw std::runtime_error("unreadable folder");
                     // This search reports files, not candidates. The model makes the candidate
                     // itself, and its path is the file's url.
                     return ScanResult<std::vector<InstallerFile>>{{InstallerFile{
                         .url = "/h/Downloads/setup.deb", .sizeInBytes = 30, .source = "Downloads"}}};
                 }});
        scan();
        EXPECT_EQ(clean->phase(), CleanPhase::review);
        EXPECT_EQ(paths(clean->candidates()), c.listed);
    }
}

TEST_F(CleanViewModelTest, AFinderThatComesBackStoppedOpensAPartialReviewOfWhatWasFound) {
    struct Case {
        const char* name;
        // Stopped is not the same as failed. The leftover search returns what it found along with
        // the mark that it was stopped, and that part is kept.
        bool leftoversStopped;
        bool installersStopped;
        // A stopped leftover search leaves out what the installer search (run alongside) found.
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"whole", false, false, {"/h/cache", "/h/leftover", "/h/Downloads/setup.deb"}},
        {"leftovers stopped", true, false, {"/h/cache", "/h/leftover"}},
        {"installers stopped", false, true, {"/h/cache", "/h/leftover", "/h/Downloads/setup.deb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sounds.played.clear();
        // The installer search runs alongside the others, on a worker, and may still be under way when a
        // stopped leftover search has already opened the review.
        std::atomic<int> installerSearches{0};
        clean = makeClean(
            {.scan =
                 [](std::vector<CleanRule>, ScanControl) {
                     return finishedStream(
                         {CleanScanner::Event::candidate(item("/h/cache", "test.caches", 10))});
                 },
             .findLeftovers =
                 [&c](std::stop_token) {
                     return ScanResult<std::vector<Candidate>>{{item("/h/leftover", "test.caches", 20)},
                                                               c.leftoversStopped};
                 },
             .findInstallers =
                 [stopped = c.installersStopped, &installerSearches](std::stop_token) {
                     // Takes its flag by value, because this search may still be at work when the
                     // review is open. The counter is atomic since it is raised on a worker and
                     // read on the test's thread.
                     ++installerSearches;
                     return ScanResult<std::vector<InstallerFile>>{
                         {InstallerFile{
                             .url = "/h/Downloads/setup.deb", .sizeInBytes = 30, .source = "Downloads"}},
                         stopped};
                 }});
        scan();
        EXPECT_EQ(clean->phase(), CleanPhase::review);
        EXPECT_EQ(clean->isPartialScan(), c.leftoversStopped || c.installersStopped);
        EXPECT_EQ(paths(clean->candidates()), c.listed);
        // After a stopped leftover search the review doesn't wait for this one. The test does, so
        // that the counter is still there when the worker raises it.
        ASSERT_TRUE(test::processEventsUntil([&] { return installerSearches.load() > 0; }));
        EXPECT_EQ(installerSearches.load(), 1);
        // Only a whole scan is announced as complete.
        const bool popped = std::count(sounds.played.begin(), sounds.played.end(), SystemSound::finished) > 0;
        EXPECT_EQ(popped, !clean->isPartialScan());
    }
}

TEST_F(CleanViewModelTest, TheOtherSearchesRunDuringTheCatalogScanAndTheirFindingsComeAfterIts) {
    // The catalog scan goes on after both searches have ended; its last finding holds the leftover.
    auto [sender, receiver] = Channel<CleanScanner::Event>::create();
    auto stream =
        std::make_shared<std::optional<Channel<CleanScanner::Event>::Receiver>>(std::move(receiver));
    // Raised by both searches, possibly on different threads, and read by the waiting test.
    std::atomic<int> searchesDone = 0;
    clean = makeClean(
        {.scan =
             [stream](std::vector<CleanRule>, ScanControl) {
                 CleanScanStream held{nullptr, std::move(**stream)};
                 stream->reset();
                 return held;
             },
         .findLeftovers =
             [&searchesDone](std::stop_token) {
                 ++searchesDone;
                 // The first leftover lies inside /h/Support, which the catalog scan reports
                 // later, so it is dropped in favour of that folder. The second only begins with
                 // the same letters: /h/Support2 is a different folder, so its leftover must stay.
                 return ScanResult<std::vector<Candidate>>{
                     {item("/h/Support/com.gone", "orphans.appdata", 20),
                      item("/h/Support2/com.other", "orphans.appdata", 30)},
                     false};
             },
         .findInstallers =
             [&searchesDone](std::stop_token) {
                 ++searchesDone;
                 return ScanResult<std::vector<InstallerFile>>{
                     {InstallerFile{
                         .url = "/h/Downloads/setup.deb", .sizeInBytes = 40, .source = "Downloads"}},
                     false};
             }});
    sender.send(CleanScanner::Event::candidate(item("/h/cache", "test.caches", 10)));
    clean->startScan();
    // Waits until both searches have been called and the first catalog finding is in. From here on
    // only the catalog scan is holding the review back.
    ASSERT_TRUE(test::processEventsUntil([&] { return searchesDone == 2 && !clean->candidates().empty(); }));
    // One more turn of the event loop gives results of the searches the chance to be added too
    // early, which the two checks below would notice.
    QCoreApplication::processEvents();
    EXPECT_EQ(clean->phase(), CleanPhase::scanning) << "the review waits for the catalog scan";
    EXPECT_THAT(paths(clean->candidates()), ElementsAre("/h/cache"));

    // Arrives after the leftover it contains was found. The searches' results can therefore be
    // compared with the catalog's only once this stream is closed.
    sender.send(CleanScanner::Event::candidate(item("/h/Support", "test.caches", 50)));
    sender.close();
    ASSERT_TRUE(test::processEventsUntil([&] { return clean->phase() != CleanPhase::scanning; }));
    EXPECT_EQ(clean->phase(), CleanPhase::review);
    EXPECT_FALSE(clean->isPartialScan());
    EXPECT_THAT(paths(clean->candidates()),
                ElementsAre("/h/cache", "/h/Support", "/h/Support2/com.other", "/h/Downloads/setup.deb"));
}

TEST_F(CleanViewModelTest, ALeftoverWhoseApplicationCameBackStaysOnDisk) {
    const std::string gone = leftover("com.example.gone");
    const std::string back = leftover("com.example.back");
    scan();
    std::vector<Candidate> leftovers;
    for (const auto& [groupRule, items] : clean->categorySummaries())
        if (groupRule.id == "orphans.appdata") leftovers = items;
    ASSERT_EQ(leftovers.size(), 2u);
    // Leftovers are not preselected, so both are chosen here. What keeps one of them on disk later
    // is the check before removal, not the selection.
    clean->setCategorySelection(true, leftovers);
    clean->requestMove(CleanTrashScope::forCategory("orphans.appdata"));
    clean->configure(history);
    // Installed between the scan and the confirmation.
    tree.fileWithContent(".local/share/applications/com.example.back.desktop",
                         "[Desktop Entry]\nType=Application\nName=Back\nExec=/bin/true\n");

    // The leftovers are looked at once more before anything is removed, and the desktop entry
    // written above makes the second folder belong to an installed application again.
    clean->executeMove();
    waitForRun();

    EXPECT_FALSE(exists(gone));
    EXPECT_TRUE(exists(back + "/data"));
    // The folder that was kept is dropped from the run altogether. It is not reported as refused,
    // has no record and is not in the total, which is 1 and not 2.
    ASSERT_EQ(clean->results().size(), 1u);
    EXPECT_EQ(clean->results()[0].candidate.path, gone);
    EXPECT_EQ(clean->executionTotal(), 1);
    const std::vector<ActivityRecordSnapshot> entries = records();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, gone);
}

TEST_F(CleanViewModelTest, CancellingDuringTheLeftoverCheckRemovesAndRecordsNothing) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> checking = false;
    // Holds the run inside the leftover check until the test releases it. The check runs on a
    // worker, since this thread carries on meanwhile and cancels. The future is copied into the
    // lambda, so the wait doesn't depend on the test's own copy.
    clean = makeClean({.recheckLeftovers = [&, released](const std::vector<Candidate>& items) {
        checking = true;
        released.wait();
        return items;
    }});
    const std::string gone = leftover("com.example.gone");
    scan();
    clean->setItemSelected(found(gone).id, true);
    clean->requestMove(CleanTrashScope::allSelected());
    clean->configure(history);

    clean->executeMove();
    ASSERT_TRUE(test::processEventsUntil([&] { return checking.load(); }));
    clean->cancelExecution();
    // The screen is done as soon as the user cancels, without waiting for the worker, which is
    // still held in the check at this point.
    EXPECT_EQ(clean->phase(), CleanPhase::done);
    EXPECT_FALSE(clean->hasExecuteTask());
    // Lets the check return the leftover as still removable. The run must see the cancellation
    // after the check and stop before the first item.
    release.set_value();
    // The run stays registered until its worker has ended. Waiting for that shows the final state
    // on disk and keeps the captured variables alive for as long as the worker needs them.
    ASSERT_TRUE(test::processEventsUntil([&] { return !runs.isBusy(); }));

    EXPECT_TRUE(exists(gone));
    EXPECT_THAT(records(), IsEmpty());
    EXPECT_THAT(clean->results(), IsEmpty());
}

TEST_F(CleanViewModelTest, WithoutAHistoryStoreNothingIsRemoved) {
    const std::string junk = tree.file(".cache/tool.cache", {.size = 5000});
    const std::string inTrash = trashItem("old.bin");
    clean->startQuickClean();
    ASSERT_TRUE(test::processEventsUntil([&] { return clean->showQuickCleanConfirmation(); }));

    // No history was configured in this test. The maintenance model is passed along because a
    // quick clean also empties the Trash, and that must not happen without a history either.
    clean->executeMove(model.get());

    EXPECT_EQ(clean->errorMessage().value_or("(none)").toStdString(),
              "History unavailable; nothing was removed, for safety.");
    EXPECT_EQ(sounds.played.back(), SystemSound::failed);
    // Back to the review and not to done: no run took place, and the findings are still there. The
    // quick clean itself is over, so its confirmation closes.
    EXPECT_EQ(clean->phase(), CleanPhase::review);
    EXPECT_FALSE(clean->isQuickCleanFlow());
    EXPECT_FALSE(clean->showQuickCleanConfirmation());
    EXPECT_TRUE(exists(junk));
    EXPECT_TRUE(exists(inTrash));
    EXPECT_FALSE(runs.isBusy());
}

TEST_F(CleanViewModelTest, QuickCleanEndsInIdleWhenThereIsNothingToClean) {
    clean->startQuickClean();
    // Nothing was found and the Trash is empty, so no confirmation opens; the flow ends by itself
    // and leaves the sentence below as its only result.
    ASSERT_TRUE(test::processEventsUntil([&] { return clean->phase() == CleanPhase::idle; }));

    EXPECT_EQ(clean->errorMessage().value_or("(none)").toStdString(),
              "Nothing to clean — your computer is already clean.");
    EXPECT_FALSE(clean->isQuickCleanFlow());
    EXPECT_FALSE(clean->showQuickCleanConfirmation());
}

// What the quick clean moves and what it then deletes for good from the Trash is one run: one history
// session, one end of a run for the dashboard, and the Trash card's notice of the emptying.
TEST_F(CleanViewModelTest, AQuickCleanWritesExactlyOneHistorySession) {
    // Two files to move and one item already in the Trash. The two are moved and then deleted, the
    // third only deleted, which makes five records for three items.
    tree.file(".cache/one.cache", {.size = 5000});
    tree.file(".cache/two.cache", {.size = 3000});
    trashItem("old.bin", 1000);
    // The application gives the Clean screen and the maintenance model the one registry of runs, whose
    // ends reach the one dashboard.
    clean = std::make_unique<CleanViewModel>(ScreenServices{*preferences, widgets, sounds, runs}, *model,
                                             CleanSources{.loadCatalog = [this] { return cleanCatalog; }});
    model->configure(history);
    clean->configure(history);
    clean->startQuickClean();
    ASSERT_TRUE(test::processEventsUntil([&] { return clean->showQuickCleanConfirmation(); }));
    // Set up after the confirmation opened, so what it counts is the end of the run that follows.
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);

    clean->executeMove(model.get());
    waitForRun();

    const std::vector<ActivityRecordSnapshot> entries = records();
    std::multiset<std::string> outcomes;
    std::set<std::string> sessions;
    for (const ActivityRecordSnapshot& entry : entries) {
        outcomes.insert(entry.outcome);
        sessions.insert(entry.sessionID.toString());
    }
    // Each junk file appears twice, as trashed and then as removed for good; the third deletion is
    // the item that was in the Trash before. A multiset keeps these repeats and leaves the order
    // open.
    EXPECT_EQ(outcomes, (std::multiset<std::string>{"trashed", "trashed", "removedPermanently",
                                                    "removedPermanently", "removedPermanently"}));
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_THAT(trashNames(), IsEmpty());
    // The run's end is told after the screen's own report of it.
    EXPECT_TRUE(test::processEventsUntil([&] { return runEnds.count() >= 1; }));
    // The wait above ends with the first signal; this makes sure there was no second one, as there
    // would be if the move and the emptying each ended a run of their own.
    EXPECT_EQ(runEnds.count(), 1);
    EXPECT_TRUE(clean->runSummary().trashEmptied);
    std::int64_t freed = 0;
    // Only the deletions are added up. The move of a junk file carries its size as well, and
    // counting both would count that file twice.
    for (const ActivityRecordSnapshot& entry : entries)
        if (entry.outcome == "removedPermanently") freed += entry.sizeInBytes.value_or(0);
    EXPECT_EQ(model->toast().value_or("(none)").toStdString(),
              "Trash emptied — " + byteCountInSentence(freed) + " freed.");
    EXPECT_FALSE(model->isEmptyingTrash());
}

// The categories of the leftover and installer finders are named in the language of each scan, so a
// language chosen since the first scan is followed.
TEST_F(CleanViewModelTest, TheBuiltInCategoriesSpeakTheLanguageOfEachScan) {
    // Maps each category to the English text its title is looked up by. The text is passed to
    // localized() under the language of the moment, so the test holds no translations of its own.
    const std::map<std::string, std::string> titles = {
        {"orphans.appdata", "Leftovers from removed apps"},
        {"orphans.launchagent", "Orphaned launch services"},
        {"installers", "Installers and downloaded archives"},
    };
    std::set<std::string> seen;
    // The same model scans in each language, so a title kept from an earlier scan would show.
    // English comes last, which lets the check after the loop compare with an English title.
    for (AppLanguage language : {AppLanguage::de, AppLanguage::ar, AppLanguage::en}) {
        SCOPED_TRACE(static_cast<int>(language));
        applyLanguageBundle(language);
        scan();
        for (const auto& [id, title] : titles) {
            const CleanRule& rule = clean->rulesByID().at(id);
            EXPECT_EQ(rule.title, localized(title)) << id;
            seen.insert(rule.title);
        }
    }
    // The startup entries and user services of removed programs are named for what they are here.
    EXPECT_EQ(clean->rulesByID().at("orphans.launchagent").title, "Startup entries of removed programs");
    // The language applies beyond this test, so it is set back for the ones that run after it.
    applyLanguageBundle(std::nullopt);
    // Three languages with three titles each have to give nine different texts. A category with no
    // translation would show the same text twice and bring the number down.
    EXPECT_EQ(seen.size(), 3 * titles.size()) << "each language names the categories its own way";
}

// The result of a quick clean tells what it deleted for good: the items already in the Trash and what it
// moved there first, each item once, and the bytes those deletions freed.
TEST_F(CleanViewModelTest, AQuickCleansResultCountsWhatItDeletedFromTheTrash) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> junk;
        std::vector<std::uint64_t> inTrash;
    };
    const Case cases[] = {
        {"only items already in the Trash", {}, {6000, 4000}},
        {"junk and items in the Trash", {5000, 3000}, {1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file names repeat from case to case. That works because each run deletes its junk
        // for good and leaves the Trash empty.
        for (std::size_t i = 0; i < c.junk.size(); ++i)
            tree.file(".cache/junk" + std::to_string(i) + ".cache", {.size = c.junk[i]});
        for (std::size_t i = 0; i < c.inTrash.size(); ++i)
            trashItem("old" + std::to_string(i) + ".bin", c.inTrash[i]);
        clean = makeClean();
        clean->configure(history);
        clean->startQuickClean();
        ASSERT_TRUE(test::processEventsUntil([&] { return clean->showQuickCleanConfirmation(); }));

        clean->executeMove(model.get());
        waitForRun();
        ASSERT_EQ(clean->phase(), CleanPhase::done);

        const auto junk = std::int64_t(c.junk.size());
        const auto total = junk + std::int64_t(c.inTrash.size());
        // In the second case two files are moved and three items deleted. Three are processed, not
        // five: the move and the deletion of a junk file are two steps for one item.
        const CleanRunSummary summary = clean->runSummary();
        EXPECT_EQ(summary.processed, total);
        EXPECT_EQ(summary.moved.count, junk);
        EXPECT_EQ(summary.deleted.count, total);
        EXPECT_GT(summary.deleted.bytes, 0);
        // The freed bytes are those of the deletions alone. Moving something to the Trash first
        // frees no space, so the moved bytes are not added on top.
        EXPECT_EQ(clean->freedBytes(), summary.deleted.bytes);
        EXPECT_EQ(std::int64_t(clean->trashResults().size()), total);
        EXPECT_THAT(trashNames(), IsEmpty());
    }
}

// The junk is called "tool.cache"; after the confirmation opened, another file of that name was put in the
// Trash, so the junk lands there as "tool 2.cache". Only what the user confirmed goes for good.
TEST_F(CleanViewModelTest, QuickCleanDeletesWhatItMovedNotAnotherItemOfTheSameName) {
    const std::string junk = tree.file(".cache/tool.cache", {.size = 5000});
    trashItem("old.bin", 1000);
    model->configure(history);
    clean->configure(history);
    clean->startQuickClean();
    ASSERT_TRUE(test::processEventsUntil([&] { return clean->showQuickCleanConfirmation(); }));
    // The junk file and the item already in the Trash, which is all the user agrees to when
    // confirming.
    EXPECT_EQ(clean->quickCleanItemCount(), 2);
    EXPECT_EQ(clean->pendingTrashScope(), std::optional(CleanTrashScope::allSelected()));
    // Added once the confirmation is open, so it is not among the confirmed items. It takes the
    // name the junk would have had in the Trash, and deleting by name would remove this file in
    // place of the junk.
    const std::string unrelated = trashItem("tool.cache", 700);

    clean->executeMove(model.get());
    waitForRun();

    EXPECT_FALSE(clean->isQuickCleanFlow());
    EXPECT_FALSE(exists(junk));
    EXPECT_THAT(trashNames(), ElementsAre("tool.cache"));
    // 700 bytes against the junk's 5,000 show that the file left under this name is the later one
    // and not the junk.
    EXPECT_EQ(std::filesystem::file_size(unrelated), 700u);

    // The junk's deletion is recorded under the path it had, beside its move: one item, counted once in
    // the session's total; its pending entry is settled by it, so none is left.
    std::multiset<std::pair<std::string, std::string>> entries;
    for (const ActivityRecordSnapshot& entry : records()) {
        const std::string name = std::filesystem::path(entry.path).filename();
        // The old item is compared by name alone; every other entry keeps its full path. The
        // deletion of the junk must therefore carry the path it had in the cache, and its renamed
        // place in the Trash would not match.
        entries.emplace(entry.outcome, name == "old.bin" ? name : entry.path);
    }
    EXPECT_EQ(entries,
              (std::multiset<std::pair<std::string, std::string>>{
                  {"trashed", junk}, {"removedPermanently", "old.bin"}, {"removedPermanently", junk}}));
}

}  // namespace
}  // namespace novra
