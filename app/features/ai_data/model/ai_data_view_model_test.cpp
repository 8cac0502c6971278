#include "app/features/ai_data/model/ai_data_view_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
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
#include "app/core/safety/user_whitelist_store.h"
#include "platform/fs/entry_info.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/held_run_progress.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using AIDataPhase = AIDataViewModel::Phase;

// The identities start out empty, so candidates made from such an entry carry none unless it also
// goes through identified(). A size of nullopt means unknown, which the rules keep apart from a
// known size of 0.
AIDataEntry entry(std::string id, AIDataCategory category, std::vector<std::string> targets,
                  std::optional<std::int64_t> size, std::string tool = "tool") {
    return AIDataEntry{.id = std::move(id),
                       .toolID = std::move(tool),
                       .title = "Title",
                       .category = category,
                       .displayPath = "~/x",
                       .targets = std::move(targets),
                       .sizeInBytes = size,
                       .targetIdentities = {}};
}

// The entry with an identity the scan saw for each target.
AIDataEntry identified(AIDataEntry entry) {
    // Each target gets a different number, {1, 100} for the first and {1, 101} for the second, so
    // a candidate that received its neighbour's identity would fail the comparison.
    for (std::size_t i = 0; i < entry.targets.size(); ++i)
        entry.targetIdentities.push_back(fs::EntryIdentity{{1, 100 + i}, fs::EntryKind::regular});
    return entry;
}

// A fixture catalog: one tool with a cache folder, a history file, a models folder and protected settings.
constexpr const char* kFixtureCatalog = R"({"version": 1, "tools": [
  {"id": "demo", "name": "Demo Chat", "symbol": "brain", "source": "fixture", "applicationIDs": ["com.example.demo"],
   "items": [
     {"id": "cache", "title": "Cache", "category": "cache", "path": "~/.demo/cache", "children": true},
     {"id": "history", "title": "Chats", "category": "history", "path": "~/.demo/history.jsonl"},
     {"id": "models", "title": "Models", "category": "models", "path": "~/.demo/models"},
     {"id": "settings", "title": "Settings", "category": "protected", "path": "~/.demo/settings.json"}
   ]}]})";

// Puts one tool's files on disk and a model over them. Tests that need a held or invented scan or
// move build their own model from the same services, either in a local variable or in place of ai.
class AIDataViewModelTest : public test::MaintenanceFixture {
protected:
    // The base goes first because the tree and the services used here come from it.
    void SetUp() override {
        MaintenanceFixture::SetUp();
        // The catalog marks the cache item with "children", so a scan turns these two files into
        // two separate targets of one entry. The models item has no such mark, and its folder is
        // itself the single target.
        tree.file(".demo/cache/a.bin", {.size = 8192});
        tree.file(".demo/cache/b.bin", {.size = 4096});
        tree.file(".demo/history.jsonl", {.size = 4096});
        tree.file(".demo/models/weights.gguf", {.size = 16384});
        tree.fileWithContent(".demo/settings.json", "{}");
        ai = makeModel();
    }
    // The model was built on the fixture's preferences, widgets, sounds and runs, so it has to be
    // gone before the base takes those down.
    void TearDown() override {
        ai.reset();
        MaintenanceFixture::TearDown();
    }

    // Replaces just the catalog and the list of running applications. The scan and the move are
    // left as AIDataSources sets them up, which is why tests using this model can check real files
    // in the home folder and the trash.
    std::unique_ptr<AIDataViewModel> makeModel() {
        AIDataSources sources;
        // The flag is read at each load, not when the model is made, so a test can scan once, set
        // it to false and see how the same model takes a failing catalog.
        sources.loadCatalog = [this] {
            if (!catalogAvailable) throw AIDataCatalog::LoadError::notBundled();
            return AIDataCatalog::decode(kFixtureCatalog);
        };
        sources.runningApplicationIds = [this] { return running; };
        return std::make_unique<AIDataViewModel>(ScreenServices{*preferences, widgets, sounds, runs},
                                                 sources);
    }

    // Findings arrive through the event loop, so the helper pumps events until the review phase. A
    // failed ASSERT in here returns from the helper only; the calling test carries on with its
    // next line.
    void scanToReview() {
        ai->scan();
        ASSERT_TRUE(test::processEventsUntil([&] { return ai->phase() == AIDataPhase::review; }));
    }

    // Throws when the entry is absent, which lets a test assert with EXPECT_THROW that a rescan no
    // longer lists something. Use the result before the next scan, or copy what is needed from it,
    // since a scan replaces the results.
    const AIDataEntry& named(const std::string& id) {
        for (const AIToolScanResult& result : ai->results())
            for (const AIDataEntry& found : result.entries)
                if (found.id == id) return found;
        throw std::runtime_error("no entry " + id);
    }

    // When false, the next catalog load throws notBundled.
    bool catalogAvailable = true;
    // Bundle identifiers reported as running; empty unless a test fills it, so by default no tool
    // counts as open.
    std::vector<std::string> running;
    std::unique_ptr<AIDataViewModel> ai;
};

// An entry's size reaches its candidate only when there is a single target: 100 bytes for one path
// stay 100, while 300 bytes over three paths become unknown for each, because the total says
// nothing about how it is divided.
TEST(AIDataRulesTest, TrashCandidatesGiveOneCandidatePerTargetWithTheEntrysRules) {
    struct Case {
        AIDataEntry entry;
        std::size_t count;
        std::optional<std::int64_t> size;  // of each candidate
        RiskLevel risk;
        bool rebuildable;
    };
    // Between them the rows cover the four categories. Cache is low risk and rebuildable, models
    // are moderate but rebuildable, history is moderate and not rebuildable. Protected data yields
    // no candidates even though its entry names a target, and an entry without targets yields none
    // either; the risk and rebuildable columns of those two rows are never compared.
    const std::vector<Case> cases = {
        {entry("t.cache", AIDataCategory::cache, {"/h/c"}, 100), 1, 100, RiskLevel::low, true},
        {entry("t.hist", AIDataCategory::history, {"/h/1", "/h/2", "/h/3"}, 300), 3, std::nullopt,
         RiskLevel::moderate, false},
        {identified(entry("t.seen", AIDataCategory::cache, {"/h/a", "/h/b"}, 2)), 2, std::nullopt,
         RiskLevel::low, true},
        {entry("t.models", AIDataCategory::models, {"/h/m"}, std::nullopt), 1, std::nullopt,
         RiskLevel::moderate, true},
        {entry("t.settings", AIDataCategory::protectedData, {"/h/s"}, 5), 0, std::nullopt, RiskLevel::low,
         false},
        {entry("t.empty", AIDataCategory::cache, {}, 0), 0, std::nullopt, RiskLevel::low, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.id);
        const std::vector<Candidate> candidates = AIDataViewModel::trashCandidates({c.entry});
        // Stops the test on a wrong count, because the loop below uses the candidate's index to
        // read the entry's targets and identities and could otherwise run past their end.
        ASSERT_EQ(candidates.size(), c.count);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            EXPECT_EQ(candidates[i].path, c.entry.targets[i]);
            EXPECT_EQ(candidates[i].identity,
                      c.entry.targetIdentities.empty() ? std::nullopt : c.entry.targetIdentities[i]);
            EXPECT_EQ(candidates[i].sizeInBytes, c.size);
            // The category is built from the entry's id, so "t.cache" becomes "ai.t.cache" and
            // candidates of one entry share it.
            EXPECT_EQ(candidates[i].category.rawValue, "ai." + c.entry.id);
            EXPECT_EQ(candidates[i].reason, c.entry.title);
            EXPECT_EQ(candidates[i].risk, c.risk);
            EXPECT_EQ(candidates[i].isRebuildable, c.rebuildable);
            EXPECT_EQ(candidates[i].removalMode, RemovalMode::trash);
            EXPECT_FALSE(candidates[i].protectionReason.has_value());
            EXPECT_FALSE(candidates[i].requiresAdmin);
        }
        // Candidates of one entry differ in id although they share category and reason. The guard
        // is needed because rows with a count of 0 or 1 have no second candidate to compare.
        if (c.count > 1) {
            EXPECT_NE(candidates[0].id, candidates[1].id);
        }
    }
}

// An empty list has no total, which is different from a total of 0 for an entry known to be empty.
// Sizes of 5 and 7 give 12, but 5 beside an unknown size gives no total at all, so a partial sum
// is never shown as the whole.
TEST(AIDataRulesTest, KnownTotalBytesIsNoneForNoEntriesOrAnyUnknownSize) {
    struct Case {
        const char* name;
        std::vector<AIDataEntry> entries;
        std::optional<std::int64_t> total;
    };
    const std::vector<Case> cases = {
        {"none", {}, std::nullopt},
        {"known",
         {entry("a", AIDataCategory::cache, {"/a"}, 5), entry("b", AIDataCategory::models, {"/b"}, 7)},
         12},
        {"zero", {entry("a", AIDataCategory::cache, {"/a"}, 0)}, 0},
        {"one unknown",
         {entry("a", AIDataCategory::cache, {"/a"}, 5),
          entry("b", AIDataCategory::cache, {"/b"}, std::nullopt)},
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AIDataViewModel::knownTotalBytes(c.entries), c.total) << c.name;

    // The history entry and its 9 bytes are left out. The two caches are counted, even the one
    // without targets, but their total is unknown because one size is; no models gives a count of
    // 0 and again no total.
    const auto coverage = AIDataViewModel::cacheAndModelsSummary(
        {entry("a", AIDataCategory::cache, {}, 5), entry("b", AIDataCategory::cache, {"/b"}, std::nullopt),
         entry("c", AIDataCategory::history, {"/c"}, 9)});
    EXPECT_EQ(coverage, (AIDataViewModel::CoverageSummary{2, std::nullopt, 0, std::nullopt}));
}

// A removal is told in entries, as its confirmation counted them, whatever number of targets each has.
TEST(AIDataRulesTest, AMoveIsCountedInEntriesByTheWorstOutcomeOfTheirTargets) {
    // Builds the results a run would hand back, pairing candidates and outcomes by position. There
    // must be at least as many outcomes as candidates, or the index runs past the end; spare
    // outcomes would be ignored.
    const auto handled = [](const std::vector<Candidate>& candidates,
                            const std::vector<OperationOutcome>& outcomes) {
        std::vector<OperationResult> results;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            results.push_back({.candidate = candidates[i], .outcome = outcomes[i], .finishedAt = {}});
        return results;
    };
    const OperationOutcome trashed = OperationOutcome::trashed();
    const OperationOutcome gone = OperationOutcome::skippedMissing();
    const OperationOutcome refused =
        OperationOutcome::refusedProtected("Protected by your list of exceptions");
    const OperationOutcome failed = OperationOutcome::failed("Permission denied");
    struct Case {
        const char* name;
        AIDataEntry entry;
        std::vector<OperationOutcome> outcomes;  // one per target
        MoveOutcome moved;
    };
    // The rows fix the ranking: a failure beats a refusal, a refusal beats a trashed target, and a
    // trashed target beats one that was already missing. An entry adds its full size only when it
    // counts as moved, so 20 bytes with one target refused free nothing. If every target was
    // missing beforehand, the entry is neither moved, refused nor failed.
    const std::vector<Case> cases = {
        {"every target went: the entry's size",
         entry("t.cache", AIDataCategory::cache, {"/h/a", "/h/b", "/h/c"}, 300),
         {trashed, trashed, trashed},
         {.moved = 1, .freedBytes = 300}},
        {"one target already gone",
         entry("t.logs", AIDataCategory::cache, {"/h/a", "/h/b"}, 20),
         {trashed, gone},
         {.moved = 1, .freedBytes = 20}},
        {"one target refused",
         entry("t.hist", AIDataCategory::history, {"/h/a", "/h/b"}, 20),
         {trashed, refused},
         {.refused = 1}},
        {"a failure outweighs a refusal",
         entry("t.models", AIDataCategory::models, {"/h/a", "/h/b"}, 20),
         {refused, failed},
         {.failed = 1}},
        {"a refused single target still frees nothing",
         entry("t.one", AIDataCategory::cache, {"/h/a"}, 5),
         {refused},
         {.refused = 1}},
        {"no size: what its targets measured",
         entry("t.unknown", AIDataCategory::cache, {"/h/a"}, std::nullopt),
         {trashed},
         {.moved = 1}},
        {"every target already gone", entry("t.gone", AIDataCategory::cache, {"/h/a"}, 5), {gone}, {}},
    };
    // The candidates come from trashCandidates rather than being written by hand, so this also
    // checks that moveOutcome can match results back to the entry they were made from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AIDataViewModel::moveOutcome(
                      {c.entry}, handled(AIDataViewModel::trashCandidates({c.entry}), c.outcomes)),
                  c.moved);
    }

    // Several entries add up; an entry the run never reached counts nowhere.
    const AIDataEntry cache = entry("t.cache", AIDataCategory::cache, {"/h/a", "/h/b"}, 30);
    const AIDataEntry history = entry("t.hist", AIDataCategory::history, {"/h/c"}, 7);
    const AIDataEntry models = entry("t.models", AIDataCategory::models, {"/h/m"}, 900);
    // Holds three candidates: two from the cache and one from the history. With outcomes trashed,
    // trashed and failed, the cache gives one moved entry and 30 bytes and the history one
    // failure, while the models entry with its 900 bytes has no result.
    const std::vector<Candidate> reached = AIDataViewModel::trashCandidates({cache, history});
    EXPECT_EQ(
        AIDataViewModel::moveOutcome({cache, history, models}, handled(reached, {trashed, trashed, failed})),
        (MoveOutcome{.moved = 1, .freedBytes = 30, .failed = 1}));
}

TEST_F(AIDataViewModelTest, RunningToolNamesNameSelectedToolsWithARunningApplicationOnceInResultOrder) {
    // Four tools: two with applications, one without any bundle identifier, one whose app is not running.
    auto tool = [](std::string id, std::optional<std::vector<std::string>> bundles) {
        return AIToolSpec{.id = id,
                          .name = "Tool " + id,
                          .symbol = "brain",
                          .applicationIDs = std::move(bundles),
                          .source = {},
                          .items = {}};
    };
    // Tool b is listed before tool a on purpose: the expected names follow this order, so sorting
    // by name or following the order of the selected ids would fail.
    std::vector<AIToolScanResult> results = {
        {tool("b", std::vector<std::string>{"com.b"}),
         {entry("b.1", AIDataCategory::cache, {"/b1"}, 1, "b"),
          entry("b.2", AIDataCategory::history, {"/b2"}, 1, "b")}},
        {tool("a", std::vector<std::string>{"com.a.helper", "com.a"}),
         {entry("a.1", AIDataCategory::cache, {"/a1"}, 1, "a")}},
        {tool("cli", std::nullopt), {entry("cli.1", AIDataCategory::cache, {"/c1"}, 1, "cli")}},
        {tool("idle", std::vector<std::string>{"com.idle"}),
         {entry("idle.1", AIDataCategory::cache, {"/i1"}, 1, "idle")}},
    };
    // "com.a" is the second identifier of tool a, so a match on any of its identifiers has to
    // count. "cli" equals the id of a tool that declares no applications and must not lead to that
    // tool being named.
    running = {"com.a", "com.b", "cli"};
    struct Case {
        std::set<std::string> selection;
        std::vector<std::string> names;
    };
    // Selecting both entries of tool b names it once. Tools cli and idle stay out even when
    // selected, and an empty selection names nobody although two tools have a running application.
    const std::vector<Case> cases = {
        {{}, {}},
        {{"b.1", "b.2"}, {"Tool b"}},
        {{"a.1", "b.2"}, {"Tool b", "Tool a"}},
        {{"cli.1", "idle.1"}, {}},
        {{"a.1", "cli.1", "idle.1", "b.1"}, {"Tool b", "Tool a"}},
    };
    AIDataSources sources;
    // An empty catalog is enough, because the scan below ignores the tools it is given and returns
    // the prepared results.
    sources.loadCatalog = [] { return AIDataCatalog{}; };
    sources.scan = [results](const std::vector<AIToolSpec>&, ScanControl) {
        return ScanResult<AIToolDataScan>{{results, {}}, false};
    };
    sources.runningApplicationIds = [this] { return running; };
    AIDataViewModel model(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    // One scan serves all the cases. The selections are set after it has ended, since arriving
    // findings bring their own preselection and would overwrite them.
    model.scan();
    ASSERT_TRUE(test::processEventsUntil([&] { return model.phase() == AIDataPhase::review; }));
    for (const Case& c : cases) {
        model.setSelection(c.selection);
        EXPECT_EQ(model.runningToolNames(), c.names) << ::testing::PrintToString(c.selection);
    }
}

TEST_F(AIDataViewModelTest, AScanPreselectsOnlyTheCacheAndListsTheProtectedFileWithoutTargets) {
    // The spy has to be connected before the scan starts, or it could miss the announcement at its
    // end.
    QSignalSpy announcements(ai.get(), &AIDataViewModel::announcement);
    scanToReview();

    ASSERT_EQ(ai->results().size(), 1u);
    EXPECT_EQ(ai->selection(), (std::set<std::string>{"demo.cache"}));
    EXPECT_EQ(named("demo.cache").targets.size(), 2u);
    // The protected file is shown to the user but has no targets, so there is nothing in its entry
    // that a move could act on.
    EXPECT_THAT(named("demo.settings").targets, IsEmpty());
    EXPECT_EQ(named("demo.settings").category, AIDataCategory::protectedData);
    // What may be selected is wider than what is preselected: history and models wait for the
    // user's own choice, while the settings are in neither set.
    EXPECT_EQ(ai->selectableIDs(), (std::set<std::string>{"demo.cache", "demo.history", "demo.models"}));
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::started, SystemSound::finished));
    ASSERT_EQ(announcements.count(), 1);
    EXPECT_EQ(announcements.at(0).at(0).toString(), "Scan complete");
    EXPECT_GT(widgets.facts().categories.size(), 0u);

    // Protected entries cannot be selected.
    ai->setSelected(named("demo.settings"), true);
    EXPECT_EQ(ai->selection(), (std::set<std::string>{"demo.cache"}));
    // With only the cache selected the selection holds nothing personal or costly; adding the
    // history is what must turn this flag on.
    ai->setSelected(named("demo.history"), true);
    EXPECT_TRUE(ai->selectionIncludesHistoryOrModels());
}

// A failed load must not cost the user the review already on screen: phase, results and a
// selection changed by hand all stay, and just the message is added.
TEST_F(AIDataViewModelTest, AFailedCatalogKeepsTheReviewAndTheNextScanClearsTheMessage) {
    scanToReview();
    ai->setSelected(named("demo.history"), true);
    // A copy taken before the failing scan. It holds the cache and the history, so falling back to
    // the plain preselection would be noticed.
    const auto selection = ai->selection();
    catalogAvailable = false;

    ai->scan();
    // Checked without pumping events: the catalog is loaded inside scan() itself, so its failure
    // is known when the call returns.
    ASSERT_TRUE(ai->loadError().has_value());
    EXPECT_EQ(ai->loadError()->toStdString(), "The AI data catalog could not be loaded.");
    EXPECT_EQ(ai->phase(), AIDataPhase::review);
    EXPECT_EQ(ai->selection(), selection);
    EXPECT_EQ(ai->results().size(), 1u);

    catalogAvailable = true;
    scanToReview();
    EXPECT_FALSE(ai->loadError().has_value());
}

// Holds the fixture scan until released, so a test can act while it runs.
struct HeldScan {
    // Guards open and started, which the scan changes or reads while the test is polling.
    std::mutex mutex;
    // The _any variant is needed because std::condition_variable has no wait that takes a stop
    // token.
    std::condition_variable_any released;
    bool open = false;
    // Lets a test wait until a scan is really inside its held part before it acts, and lets the
    // scan tell whether it is the first.
    int started = 0;
};

// The counterpart to a failed load over an existing review: here the first scan never delivered
// anything, so there is nothing to return to and the model has to end idle instead of staying in
// scanning.
TEST_F(AIDataViewModelTest, AMissingCatalogAfterACancelledScanEndsIdleWithTheMessage) {
    // Shared with the scan's lambda, so the mutex and the condition stay alive for a scan that
    // outlasts the test body.
    auto held = std::make_shared<HeldScan>();
    AIDataSources sources;
    sources.loadCatalog = [this] {
        if (!catalogAvailable) throw AIDataCatalog::LoadError::notBundled();
        return AIDataCatalog::decode(kFixtureCatalog);
    };
    sources.scan = [held](const std::vector<AIToolSpec>&, ScanControl control) {
        std::unique_lock lock(held->mutex);
        ++held->started;
        // A stop request wakes this wait even while open is false. In this test that is how the
        // first scan ends, after the second scan() call cancels it.
        held->released.wait(lock, control.stopToken(), [&] { return held->open; });
        return ScanResult<AIToolDataScan>{{}, control.stopRequested()};
    };
    AIDataViewModel model(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    model.scan();
    ASSERT_EQ(model.phase(), AIDataPhase::scanning);
    // Without this wait the second call might come before the held scan had started, and the test
    // would not cover cancelling one under way.
    ASSERT_TRUE(test::processEventsUntil([&] {
        std::lock_guard lock(held->mutex);
        return held->started == 1;
    }));

    catalogAvailable = false;
    model.scan();

    EXPECT_EQ(model.phase(), AIDataPhase::idle);
    ASSERT_TRUE(model.loadError().has_value());
    EXPECT_EQ(model.loadError()->toStdString(), "The AI data catalog could not be loaded.");
    // The cancelled scan's end changes nothing.
    QCoreApplication::processEvents();
    // Nothing signals that a dropped result was ignored, so the test gives a late one 50 ms of
    // event processing in which to do harm.
    QTest::qWait(50);
    EXPECT_EQ(model.phase(), AIDataPhase::idle);
}

TEST_F(AIDataViewModelTest, ASecondScanCancelsTheFirstWhoseFindingsNeverArrive) {
    auto held = std::make_shared<HeldScan>();
    AIDataSources sources;
    sources.loadCatalog = [] { return AIDataCatalog::decode(kFixtureCatalog); };
    sources.scan = [held](const std::vector<AIToolSpec>& tools, ScanControl control) {
        bool first = false;
        {
            std::unique_lock lock(held->mutex);
            // The count before the increment decides: the first caller sees 0 and waits, the
            // second sees 1 and returns at once. Waiting gives up the mutex, so the second caller
            // can get in.
            first = held->started++ == 0;
            if (first) held->released.wait(lock, control.stopToken(), [&] { return held->open; });
        }
        // Each scan returns one entry named after its turn, which shows later whose findings the
        // model took. The fixture catalog has one tool, so front() exists.
        AIToolScanResult result{tools.front(),
                                {entry(first ? "first" : "second", AIDataCategory::cache, {"/x"}, 1)}};
        // Reports "not cancelled" even for the first scan, which was. The model therefore cannot
        // lean on this flag and has to recognise by itself that the findings belong to a scan it
        // has replaced.
        return ScanResult<AIToolDataScan>{{{result}, {}}, false};
    };
    AIDataViewModel model(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    model.scan();
    ASSERT_TRUE(test::processEventsUntil([&] {
        std::lock_guard lock(held->mutex);
        return held->started == 1;
    }));
    model.scan();
    ASSERT_TRUE(test::processEventsUntil([&] { return model.phase() == AIDataPhase::review; }));
    QTest::qWait(50);
    ASSERT_EQ(model.results().size(), 1u);
    EXPECT_EQ(model.results()[0].entries[0].id, "second");
    // Two scans were started but a single finished sound is expected; a second one would mean the
    // replaced scan had also been reported as complete.
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), SystemSound::finished), 1);

    // Cancelling also works after the scan has ended, and leads from the review back to idle.
    model.cancelScan();
    EXPECT_EQ(model.phase(), AIDataPhase::idle);
}

// prepare(history) is deliberately not called. A move that could leave no record must be turned
// down before any file is touched, and the user told why.
TEST_F(AIDataViewModelTest, ConfirmingWithoutAHistoryStoreRemovesNothing) {
    scanToReview();
    // Drops the sounds of the scan, so the list checked below holds just what confirming played.
    sounds.played.clear();
    ai->setShowConfirmation(true);

    ai->confirmMove();

    EXPECT_FALSE(ai->showConfirmation());
    ASSERT_TRUE(ai->errorMessage().has_value());
    EXPECT_EQ(ai->errorMessage()->toStdString(), "History unavailable; nothing was removed, for safety.");
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::failed));
    EXPECT_EQ(ai->phase(), AIDataPhase::review);
    EXPECT_TRUE(std::filesystem::exists(home + "/.demo/cache/a.bin"));
}

TEST_F(AIDataViewModelTest, ARecordThatCannotBeWrittenStopsTheRunAndTheRescanKeepsTheMessage) {
    ai->prepare(history);
    scanToReview();
    ai->setSelected(named("demo.history"), true);
    // A second connection to the same database adds a trigger that lets the first record in, when
    // the table is empty, and aborts each later one. The first cache file is moved and recorded,
    // the second is moved but its record fails, and the run stops before it reaches the history
    // file.
    SqliteConnection(history->path(), SQLITE_OPEN_READWRITE)
        .execute(
            "CREATE TRIGGER second_record BEFORE INSERT ON activity_record "
            "WHEN (SELECT count(*) FROM activity_record) > 0 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);

    ai->confirmMove();
    // Both conditions are needed. The end of the run comes before the rescan is through, and the
    // phase alone does not show that a run has taken place.
    ASSERT_TRUE(
        test::processEventsUntil([&] { return runEnds.count() == 1 && ai->phase() == AIDataPhase::review; }));

    // Two of the three targets were handled; the history file was left in place.
    EXPECT_FALSE(std::filesystem::exists(home + "/.demo/cache/a.bin"));
    EXPECT_FALSE(std::filesystem::exists(home + "/.demo/cache/b.bin"));
    EXPECT_TRUE(std::filesystem::exists(home + "/.demo/history.jsonl"));
    // The rescan after the run has already finished here, so this also checks that it did not wipe
    // the message. value_or turns a missing message into a readable test failure.
    EXPECT_EQ(ai->errorMessage().value_or("(none)").toStdString(),
              "The history could not be written, so Novra stopped; the remaining items were left in place.");
}

TEST_F(AIDataViewModelTest, ConfirmingWithNothingActionableSelectedDoesNothing) {
    ai->prepare(history);
    scanToReview();
    // Takes away the preselected cache; without this the confirmation would start a real run.
    ai->setSelection({});
    sounds.played.clear();
    ai->confirmMove();
    EXPECT_EQ(ai->phase(), AIDataPhase::review);
    EXPECT_THAT(sounds.played, IsEmpty());
    EXPECT_FALSE(ai->errorMessage().has_value());
}

TEST_F(AIDataViewModelTest, ATargetSwappedAfterTheScanIsLeftInPlaceAndCounted) {
    ai->prepare(history);
    scanToReview();
    // Before the move another file takes the name of one cache file.
    std::filesystem::rename(home + "/.demo/cache/a.bin", home + "/.demo/a.bin.moved");
    // The scanned file was renamed, not deleted, so both files exist at once and the new one
    // cannot be given the old one's inode number. Path and name match the scan, and only the
    // identity tells them apart.
    tree.fileWithContent(".demo/cache/a.bin", "a file the scan never saw");
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);

    ai->confirmMove();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return runEnds.count() == 1 && ai->phase() == AIDataPhase::review; }));

    EXPECT_TRUE(std::filesystem::exists(home + "/.demo/cache/a.bin"));
    EXPECT_FALSE(std::filesystem::exists(home + "/.demo/cache/b.bin"));
    // The swapped file counts as a failure here although its record says "refusedProtected"; this
    // figure takes in refusals as well.
    EXPECT_EQ(ai->lastOutcomeFailures(), 1);
    std::map<std::string, std::string> outcomes;
    // Keyed by path, so the comparison does not depend on the order in which the records were
    // written.
    for (const auto& record : records()) outcomes[record.path] = record.outcome;
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{home + "/.demo/cache/a.bin", "refusedProtected"},
                                                            {home + "/.demo/cache/b.bin", "trashed"}}));
}

TEST_F(AIDataViewModelTest, AScanAskedForDuringARemovalIsRefusedAndTheRunsResultIsApplied) {
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    // Whatever happens below, the held run is let go before the test ends.
    const std::shared_ptr<void> release(nullptr, [gate, opened](void*) {
        // A shared_ptr made from a null pointer and a deleter still calls the deleter, which makes
        // it a scope guard. It runs when the test body ends, even after a failed ASSERT, and so
        // before TearDown destroys a model whose run may be waiting. The check comes first because
        // setting a promise twice throws.
        if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) gate->set_value();
    });
    AIDataSources sources;
    sources.loadCatalog = [] { return AIDataCatalog::decode(kFixtureCatalog); };
    sources.runningApplicationIds = [] { return std::vector<std::string>(); };
    // Blocks until the gate opens and then does the real move, so the run stays in the executing
    // phase for as long as the test needs and still has a true result afterwards.
    sources.moveToTrash = [opened](const std::vector<Candidate>& candidates,
                                   std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                   const RunProgressCallback& progress) {
        opened.wait();
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, progress);
    };
    ai = std::make_unique<AIDataViewModel>(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    ai->prepare(history);
    scanToReview();
    // A copy, so it can show that the refused scan neither cleared nor replaced the results.
    const std::vector<AIToolScanResult> reviewed = ai->results();
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);
    ai->confirmMove();
    ASSERT_EQ(ai->phase(), AIDataPhase::executing);
    sounds.played.clear();

    ai->scan();  // "New Scan" while the run goes on
    EXPECT_EQ(ai->phase(), AIDataPhase::executing);
    EXPECT_EQ(ai->results(), reviewed);
    EXPECT_THAT(sounds.played, IsEmpty());

    gate->set_value();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return runEnds.count() == 1 && ai->phase() == AIDataPhase::review; }));
    // The scan asked for in between must not detach the model from its run: the outcome still
    // arrives and holds no failures.
    EXPECT_EQ(ai->lastOutcomeFailures(), 0);
    EXPECT_FALSE(std::filesystem::exists(home + "/.demo/cache/a.bin"));
    EXPECT_THROW(named("demo.cache"), std::runtime_error);  // the rescan after the run finds it emptied
}

TEST_F(AIDataViewModelTest, ARunShowsHowManyTargetsItHandledOutOfAllOfThem) {
    test::HeldRunProgress held;
    AIDataSources sources;
    sources.loadCatalog = [] { return AIDataCatalog::decode(kFixtureCatalog); };
    sources.runningApplicationIds = [] { return std::vector<std::string>(); };
    // Only the progress callback is wrapped; the move itself is the real one. The wrapper is
    // captured by value and lets the test look at the model between two reports.
    sources.moveToTrash = [hold = held.wrapper()](const std::vector<Candidate>& candidates,
                                                  std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                                  const RunProgressCallback& progress) {
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, hold(progress));
    };
    ai = std::make_unique<AIDataViewModel>(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    ai->prepare(history);
    scanToReview();
    ai->setSelected(named("demo.history"), true);
    // The two cache files and the history file make three targets from two entries, so progress
    // counted in entries would give the wrong total.
    const auto targets =
        static_cast<std::int64_t>(AIDataViewModel::trashCandidates(ai->selectedEntries()).size());
    // With a single target there would be no state between start and end to observe.
    ASSERT_GE(targets, 2);

    ai->confirmMove();
    held.expectEachItemShown(
        targets, [&] { return ai->removalProgress(); },
        [&] { return ai->phase() == AIDataPhase::executing; });
    EXPECT_FALSE(std::filesystem::exists(home + "/.demo/history.jsonl"));
}

TEST_F(AIDataViewModelTest, TheFoldersAScanCouldNotReadAreKeptUntilTheNextScan) {
    AIDataSources sources;
    sources.loadCatalog = [] { return AIDataCatalog::decode(kFixtureCatalog); };
    sources.scan = [](const std::vector<AIToolSpec>&, ScanControl) {
        // No tools and one unreadable folder: the scan still counts as complete, so the model
        // reaches the review with the folder as its only finding.
        return ScanResult<AIToolDataScan>{{{}, {"/h/.demo/locked"}}, false};
    };
    AIDataViewModel model(ScreenServices{*preferences, widgets, sounds, runs}, sources);
    model.scan();
    ASSERT_TRUE(test::processEventsUntil([&] { return model.phase() == AIDataPhase::review; }));
    EXPECT_THAT(model.results(), IsEmpty());
    EXPECT_EQ(model.unreadableFolders(), std::vector<std::string>{"/h/.demo/locked"});
    // No events are pumped before the next check, so the list has to be emptied by scan() itself
    // and not by the findings that follow.
    model.scan();
    EXPECT_THAT(model.unreadableFolders(), IsEmpty());  // not shown beside a scan under way
}

TEST_F(AIDataViewModelTest, MovesTheSelectionInOneSessionLeavesTheProtectedFileAndRescans) {
    ai->prepare(history);
    scanToReview();
    // An exception the user adds after the scan covers one cache file: that item is refused and counted.
    preferences->set(UserWhitelistStore::preferenceKey,
                     PreferenceValue::stringList({home + "/.demo/cache/b.bin"}));
    ai->setSelected(named("demo.history"), true);
    // Read now because the history entry is gone after the rescan, while the freed bytes are
    // compared with its size further down.
    const std::optional<std::int64_t> historySize = named("demo.history").sizeInBytes;
    ASSERT_TRUE(historySize.has_value());
    sounds.played.clear();
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);
    QSignalSpy announcements(ai.get(), &AIDataViewModel::announcement);

    ai->confirmMove();
    EXPECT_EQ(ai->phase(), AIDataPhase::executing);
    ai->confirmMove();  // while executing: only closes the confirmation
    ASSERT_TRUE(
        test::processEventsUntil([&] { return runEnds.count() == 1 && ai->phase() == AIDataPhase::review; }));

    // One refusal out of three targets; the other two were moved despite it.
    EXPECT_EQ(ai->lastOutcomeFailures(), 1);
    EXPECT_FALSE(std::filesystem::exists(home + "/.demo/cache/a.bin"));
    EXPECT_FALSE(std::filesystem::exists(home + "/.demo/history.jsonl"));
    EXPECT_TRUE(std::filesystem::exists(home + "/.demo/cache/b.bin"));
    EXPECT_TRUE(std::filesystem::exists(home + "/.demo/models/weights.gguf"));
    EXPECT_TRUE(std::filesystem::exists(home + "/.demo/settings.json"));
    EXPECT_TRUE(std::filesystem::exists(trashPath + "/files/a.bin"));
    EXPECT_TRUE(std::filesystem::exists(trashPath + "/files/history.jsonl"));

    std::map<std::string, std::string> outcomes;
    std::set<Uuid> sessions;
    for (const auto& record : records()) {
        outcomes[record.path] = record.outcome;
        sessions.insert(record.sessionID);
    }
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{home + "/.demo/cache/a.bin", "trashed"},
                                                            {home + "/.demo/cache/b.bin", "refusedProtected"},
                                                            {home + "/.demo/history.jsonl", "trashed"}}));
    // The three records share a session, so the history can show them as one cleanup.
    EXPECT_EQ(sessions.size(), 1u);
    // Funk for the refusal, then the rescan's Tink and Pop.
    EXPECT_THAT(sounds.played,
                ElementsAre(SystemSound::partlyRefused, SystemSound::started, SystemSound::finished));
    // Told in entries over the rescan: the history went, the cache with its refused file stayed.
    EXPECT_EQ(ai->lastMove(),
              std::optional(MoveOutcome{.moved = 1, .freedBytes = *historySize, .refused = 1}));
    // The cache lost a.bin, but with b.bin refused the entry counts as refused and its bytes are
    // not claimed as freed. Only the size of the history appears in the sentence.
    ASSERT_TRUE(ai->movedText().has_value());
    // The text shown to the user carries invisible direction marks, which are removed so it can be
    // compared with plain text.
    EXPECT_EQ(withoutIsolationMarks(ai->movedText()->toStdString()),
              "1 item moved to the Trash — " + formatByteCount(*historySize) +
                  " freed. 1 item refused by protection.");
    // The move announces its result first and the rescan adds its own message, hence at least two.
    // The first must be the cleanup, as the next check reads it by position.
    ASSERT_GE(announcements.count(), 2);
    EXPECT_EQ(announcements.at(0).at(0).toString(), "Cleanup complete. " + *ai->movedText());
    ASSERT_TRUE(widgets.facts().lastCleanup.has_value());

    // The rescan shows what is left: the cache holds only the excepted file, now listed as protected; the
    // history is gone; the models and the protected settings stay; nothing is preselected.
    EXPECT_EQ(named("demo.cache").category, AIDataCategory::protectedData);
    EXPECT_THROW(named("demo.history"), std::runtime_error);
    // The target is the models folder itself and not the file inside it, because this catalog item
    // does not ask for its children.
    EXPECT_EQ(named("demo.models").targets, (std::vector<std::string>{home + "/.demo/models"}));
    EXPECT_EQ(named("demo.settings").category, AIDataCategory::protectedData);
    // The cache would normally be preselected, but as a protected entry it no longer can be.
    EXPECT_THAT(ai->selection(), IsEmpty());

    // A scan the user starts leaves the move behind.
    ai->scan();
    // The rescan that follows a run keeps the move's summary, while a scan started by hand clears
    // it at once; no events are processed in between.
    EXPECT_EQ(ai->lastMove(), std::nullopt);
    EXPECT_EQ(ai->movedText(), std::nullopt);
}

}  // namespace
}  // namespace novra
