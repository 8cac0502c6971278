// The Homebrew model over a fixture prefix and download cache: the four sections, the preselection, a
// run that moves only what was selected with its history, and the refusal without a history store.

#include "app/features/maintenance/homebrew/model/homebrew_view_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>

#include "platform/fs/path_rules.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using HomebrewPhase = HomebrewViewModel::Phase;

// For true this gives {"installed_on_request": true, "runtime_dependencies": []}. The empty list
// matters: no formula in the fixture names another as needed, which leaves libold unused.
std::string receipt(bool onRequest) {
    return std::string(R"({"installed_on_request": )") + (onRequest ? "true" : "false") +
           R"(, "runtime_dependencies": []})";
}

// A prefix with webget 1.9 and 1.10 (on request), libold 1.0 (a dependency nothing needs), the cask
// viewer 119.0 and 120.0, and two downloads in the cache.
class HomebrewViewModelTest : public test::MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        // The pair 1.9 and 1.10 tells number order from text order: compared as text, 1.9 would
        // count as the newer and the wrong version would be listed as superseded.
        formula("webget", "1.9", true);
        formula("webget", "1.10", true);
        formula("libold", "1.0", false);
        tree.file("brew/Caskroom/viewer/119.0/Viewer.app/Contents/MacOS/viewer", {.size = 8192});
        tree.file("brew/Caskroom/viewer/120.0/Viewer.app/Contents/MacOS/viewer", {.size = 8192});
        tree.file(".cache/Homebrew/webget--1.10.tar.gz", {.size = 20000});
        // This download lies one level down, and the candidate is the folder "downloads" as a
        // whole, not the file in it.
        tree.file(".cache/Homebrew/downloads/abc--libold.bottle.tar.gz", {.size = 30000});
    }

    void formula(const std::string& name, const std::string& version, bool onRequest) {
        tree.file("brew/Cellar/" + name + "/" + version + "/bin/" + name, {.size = 4096});
        tree.fileWithContent("brew/Cellar/" + name + "/" + version + "/INSTALL_RECEIPT.json",
                             receipt(onRequest));
    }

    // Waits for the end of scanning, not for a given phase, because a scan may end in review, idle
    // or done; the tests check which.
    void scan() {
        brew.startScan(prefix, cache);
        ASSERT_TRUE(test::processEventsUntil([&] { return brew.phase() != HomebrewPhase::scanning; }));
    }
    // Also returns at once when execute() starts nothing, since the phase is then not executing.
    void run() {
        brew.execute();
        ASSERT_TRUE(test::processEventsUntil([&] { return brew.phase() != HomebrewPhase::executing; }));
    }

    // The reference points into the model's own list and holds only until the next scan replaces
    // it. A missing name throws, so the test fails there instead of going on with a wrong item.
    const Candidate& named(const std::string& name) const {
        for (const Candidate& candidate : brew.candidates()) {
            if (fs::lastPathComponent(candidate.path) == name) return candidate;
        }
        throw std::runtime_error("no candidate " + name);
    }

    // Uses `home` of the base class, which is constructed before these members; the files
    // themselves are only written later, in SetUp().
    std::string prefix = home + "/brew";
    std::string cache = home + "/.cache/Homebrew";
    HomebrewViewModel brew{ScreenServices{*preferences, widgets, sounds, runs}};
};

TEST_F(HomebrewViewModelTest, ListsFourSectionsAndPreselectsOnlyTheDownloads) {
    scan();

    ASSERT_EQ(brew.phase(), HomebrewPhase::review);
    const auto sections = brew.buildSections();
    // Flattened to titles and file names, so that a single comparison covers the sections, their
    // order and the order of items within them.
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    for (const auto& section : sections) {
        std::vector<std::string> names;
        for (const Candidate& item : section.items) names.push_back(fs::lastPathComponent(item.path));
        shown.emplace_back(section.title.toStdString(), names);
    }
    using Shown = std::pair<std::string, std::vector<std::string>>;
    EXPECT_THAT(shown,
                ElementsAre(Shown{"Downloads in cache", {"downloads", "webget--1.10.tar.gz"}},
                            Shown{"Superseded versions", {"1.9"}}, Shown{"Old app versions", {"119.0"}},
                            Shown{"Installed as dependency, now unused", {"libold"}}));
    // Just the two low-risk downloads; the three moderate items are listed but left for the user
    // to choose.
    EXPECT_EQ(brew.selection(), (std::set<Uuid>{named("downloads").id, named("webget--1.10.tar.gz").id}));
    EXPECT_EQ(named("downloads").reason, "Homebrew download that will be fetched again if needed.");
    // The files were written with 20000 and 30000 bytes. Only the lower bound is checked, so the
    // test does not depend on exactly how a size is measured.
    EXPECT_GE(brew.selectedBytes(), 50000);
}

TEST_F(HomebrewViewModelTest, MovesOnlyTheSelectionToTheTrashWithOneHistorySession) {
    // Without this, execute() would refuse and nothing would move.
    brew.configure(history);
    scan();
    // Differs from the preselection both ways: it leaves out the "downloads" folder and adds a
    // superseded version. A run that followed the preselection would fail the checks below.
    brew.setSelection({named("webget--1.10.tar.gz").id, named("1.9").id});
    // Taken before the run, to be compared with what the results say was freed.
    const std::int64_t selected = brew.selectedBytes();
    brew.setShowConfirmation(true);
    ASSERT_TRUE(brew.showConfirmation());
    // Connected before the run, since a spy records only the signals sent after it is made.
    QSignalSpy runEnds(&runDashboard, &DashboardViewModel::removalRunFinished);

    run();
    // The run's end is told after the screen's own report of it.
    EXPECT_TRUE(test::processEventsUntil([&] { return runEnds.count() >= 1; }));
    EXPECT_EQ(runEnds.count(), 1);

    EXPECT_FALSE(brew.showConfirmation());
    EXPECT_EQ(brew.phase(), HomebrewPhase::done);
    EXPECT_FALSE(std::filesystem::exists(cache + "/webget--1.10.tar.gz"));
    EXPECT_FALSE(std::filesystem::exists(prefix + "/Cellar/webget/1.9"));
    // The newer version and the unselected items stay, which shows that the run takes single items
    // and not whole sections or formulae.
    EXPECT_TRUE(std::filesystem::exists(prefix + "/Cellar/webget/1.10"));
    EXPECT_TRUE(std::filesystem::exists(prefix + "/Cellar/libold/1.0"));
    EXPECT_TRUE(std::filesystem::exists(prefix + "/Caskroom/viewer/119.0"));
    EXPECT_TRUE(std::filesystem::exists(cache + "/downloads"));
    // The desktop Trash keeps its items in a "files" folder under their own names, so the version
    // folder turns up as "1.9".
    EXPECT_TRUE(std::filesystem::exists(trashPath + "/files/1.9"));
    ASSERT_EQ(brew.results().size(), 2u);
    // Both items were trashed and so both sizes count; a failed item would make the freed sum
    // smaller than the selected one.
    EXPECT_EQ(brew.freedBytes(), selected);
    const auto entries = records();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].outcome, "trashed");
    EXPECT_EQ(entries[1].outcome, "trashed");
    // Two records under one session identifier: a run is one entry in the history however many
    // items it moves.
    EXPECT_EQ(entries[0].sessionID, entries[1].sessionID);
    EXPECT_THAT(sounds.played, IsEmpty());
}

// configure() is left out on purpose, while the scan still preselects, so the refusal is not
// mistaken for an empty selection.
TEST_F(HomebrewViewModelTest, RemovesNothingWithoutAHistoryStore) {
    scan();
    ASSERT_FALSE(brew.selection().empty());

    // Called without waiting, because the refusal is decided inside the call.
    brew.execute();

    ASSERT_TRUE(brew.errorMessage().has_value());
    EXPECT_EQ(brew.errorMessage()->toStdString(), "History unavailable; nothing was removed, for safety.");
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::failed));
    // Still in review, so the list and selection remain usable after the refusal.
    EXPECT_EQ(brew.phase(), HomebrewPhase::review);
    EXPECT_TRUE(std::filesystem::exists(cache + "/webget--1.10.tar.gz"));
    EXPECT_TRUE(std::filesystem::exists(cache + "/downloads"));
    EXPECT_THAT(brew.results(), IsEmpty());
}

// The two downloads are still in the cache folder, so an empty list proves that the Cellar check
// stops the scan before it gets there. The scan was whole, hence done and not idle.
TEST_F(HomebrewViewModelTest, WithoutACellarTheScanEndsWithNothingAndTheCacheIsNotRead) {
    std::filesystem::remove_all(prefix + "/Cellar");
    scan();
    EXPECT_EQ(brew.phase(), HomebrewPhase::done);
    EXPECT_THAT(brew.candidates(), IsEmpty());
    EXPECT_THAT(brew.buildSections(), IsEmpty());
}

TEST_F(HomebrewViewModelTest, SelectAllTakesTheModerateSectionsTooAndNothingSelectedRunsNothing) {
    brew.configure(history);
    scan();
    // Starts from the two preselected downloads, so the first toggle completes the selection to
    // all five and the next one empties it. Sizes can be compared because no candidate of the
    // fixture is protected.
    brew.toggleSelectAll();
    EXPECT_EQ(brew.selection().size(), brew.candidates().size());
    brew.toggleSelectAll();
    EXPECT_THAT(brew.selection(), IsEmpty());

    // Refused because nothing is selected; execute() then returns before it looks at the history
    // or changes the phase.
    brew.setShowConfirmation(true);
    brew.execute();

    EXPECT_FALSE(brew.showConfirmation());
    EXPECT_EQ(brew.phase(), HomebrewPhase::review);
    EXPECT_THAT(records(), IsEmpty());
}

TEST_F(HomebrewViewModelTest, TheCacheFolderIsTheXdgOne) {
    struct Case {
        const char* name;
        std::optional<std::string> xdgCacheHome;
        std::string expected;
    };
    // A folder the other system's Homebrew would use is no reason to look there.
    tree.file("Library/Caches/Homebrew/old.tar.gz", {.size = 10});
    // Only an absolute path in the variable is followed; a relative or empty value falls back to
    // ".cache" in the home folder, just as an unset one does.
    const Case cases[] = {
        {"an absolute XDG cache folder", "/var/cache/elsewhere", "/var/cache/elsewhere/Homebrew"},
        {"a relative XDG cache folder is ignored", "relative/cache", home + "/.cache/Homebrew"},
        {"an empty XDG cache folder is ignored", "", home + "/.cache/Homebrew"},
        {"no XDG cache folder", std::nullopt, home + "/.cache/Homebrew"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case. The folder is worked out from the environment on each call, so
        // no state carries over from one case to the next.
        test::ScopedEnvironment xdg("XDG_CACHE_HOME", c.xdgCacheHome);
        EXPECT_EQ(homebrewCacheFolder(home), c.expected);
    }
}

TEST_F(HomebrewViewModelTest, AScanThatComesBackStoppedListsWhatItFoundAsPartial) {
    std::stop_source stopped;
    // The stop is requested before the reading begins, so the outcome does not depend on timing.
    stopped.request_stop();
    EXPECT_FALSE(HomebrewViewModel::inspect(prefix, cache).stopped);
    EXPECT_TRUE(HomebrewViewModel::inspect(prefix, cache, stopped.get_token()).stopped);

    struct Case {
        const char* name;
        bool stopped;
        bool findsSomething;
        HomebrewPhase phase;
    };
    // Stopping decides the phase only when nothing was found: with items the phase is review
    // either way, without them a stopped scan gives idle and a whole one done.
    const Case cases[] = {
        {"whole", false, true, HomebrewPhase::review},
        {"stopped after finding something", true, true, HomebrewPhase::review},
        {"stopped before finding anything", true, false, HomebrewPhase::idle},
        {"whole and empty", false, false, HomebrewPhase::done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomebrewSources sources;
        // Runs the real reading and then overrides its outcome, which makes all four combinations
        // repeatable. It refers to `c` from the worker thread; the cases outlive the scan because
        // the loop waits for its end.
        sources.inspect = [&c](const std::string& prefix, const std::string& cache, std::stop_token stop) {
            ScanResult<std::vector<Candidate>> found = HomebrewViewModel::inspect(prefix, cache, stop);
            if (!c.findsSomething) found.value.clear();
            found.stopped = c.stopped;
            return found;
        };
        HomebrewViewModel model(ScreenServices{*preferences, widgets, sounds, runs}, sources);
        model.startScan(prefix, cache);
        ASSERT_TRUE(test::processEventsUntil([&] { return model.phase() != HomebrewPhase::scanning; }));
        EXPECT_EQ(model.phase(), c.phase);
        EXPECT_EQ(model.isPartialScan(), c.stopped);
        // Five is the whole fixture: two downloads, webget 1.9, viewer 119.0 and libold.
        EXPECT_EQ(model.candidates().size(), c.findsSomething ? 5u : 0u);
    }
}

// The model gets a pool of its own so the test can wait for the work by destroying that pool,
// which the shared one would not allow.
TEST_F(HomebrewViewModelTest, CancellingAScanReturnsToIdleAndDropsItsResult) {
    auto pool = std::make_unique<DetachedWorkPool>(1);
    HomebrewViewModel model(ScreenServices{*preferences, widgets, sounds, runs},
                            HomebrewSources{.readingPool = pool.get()});
    model.startScan(prefix, cache);
    // No events are processed between start and cancel, so the result cannot have been applied yet
    // and the phase is still scanning.
    model.cancel();
    EXPECT_EQ(model.phase(), HomebrewPhase::idle);

    // The pool ends once the scan has handed its result over; that result is dropped.
    pool.reset();
    // Delivers what the worker posted. Without this the checks below would pass merely because the
    // result had not arrived, not because it was dropped.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_THAT(model.candidates(), IsEmpty());
    EXPECT_EQ(model.phase(), HomebrewPhase::idle);
}

}  // namespace
}  // namespace novra
