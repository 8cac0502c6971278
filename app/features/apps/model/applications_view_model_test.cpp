// The Apps screen's model: listing and search, the preview and its gates, and the uninstall run with its
// success rule, on scripted sources and on a fixture home with a real bundle.

#include "app/features/apps/model/applications_view_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/maintenance_test_fixture.h"

// Drives an ApplicationsViewModel through listing, search, preview, confirmation and uninstall,
// and compares the state it shows with what is expected. The model's work runs on worker threads
// and its results come back through the event loop, so a test starts an operation and then
// processes events until a flag drops or a value appears. Scripted functions replace the listing,
// the search for files, the reading of what runs and the uninstall, so nothing is removed from
// disk. Holds block a worker midway to arrange overlaps. An uninstall needs a history store set by
// `configure`, a finished preview, `requestMove` and then `confirmMove`, in that order.
extern char** environ;

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds scripted work back until released; releasing twice, or never waiting, is harmless.
struct AppsHold {
    // Guards `open`, which the test's thread sets and a worker reads.
    std::mutex mutex;
    // The `_any` variant is needed: the standard gives the wait that a stop token can interrupt to
    // this class and not to std::condition_variable.
    std::condition_variable_any opened;
    // Stays true once set, so a `wait` that begins after the release returns at once.
    bool open = false;

    // The flag changes under the mutex, so a waiter that has just found it false cannot miss the
    // notification before it sleeps. The notification comes after the unlock, so the woken thread
    // does not run straight into a held mutex.
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    // Returns once released, or when `stop` is requested.
    void wait(std::stop_token stop = {}) {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and a release that came first. With the default
        // token no stop can ever be requested, so nothing but `release` ends the wait.
        opened.wait(lock, stop, [&] { return open; });
    }
};

// The location is put together from folder and name: "Tool" gives
// "/home/u/Applications/Tool.AppImage". No `bundleID` stands for an application without an
// identifier, which is a different case from an empty one. Scope, icon, package and removal
// command keep their defaults.
InstalledApplication listedApp(const std::string& name, std::optional<std::string> bundleID,
                               bool isProtected = false, const std::string& folder = "/home/u/Applications") {
    return InstalledApplication{.url = folder + "/" + name + ".AppImage",
                                .name = name,
                                .bundleID = std::move(bundleID),
                                .version = "1.0",
                                .isProtected = isProtected};
}

// Draws a new random id on each call, so a test that compares candidates must keep the one it
// built and compare against copies of it. A size of none means unknown; a `protection` text makes
// the preview count the candidate as protected and leave it out of what is removed.
Candidate appsCandidate(const std::string& path, std::optional<std::int64_t> size,
                        std::optional<std::string> protection = std::nullopt) {
    return Candidate{.id = Uuid::random(),
                     .path = path,
                     .sizeInBytes = size,
                     .category = CleanCategoryID{"applications.uninstall"},
                     .reason = "Selected app bundle",
                     .risk = RiskLevel::low,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::trash,
                     .protectionReason = std::move(protection),
                     .identity = std::nullopt};
}

// `finishedAt` is value-initialized rather than read from a clock, so results built from the same
// input are the same from run to run.
OperationResult appsResult(const Candidate& candidate, OperationOutcome outcome) {
    return OperationResult{.candidate = candidate, .outcome = std::move(outcome), .finishedAt = {}};
}

std::string plainText(const std::optional<QString>& text) {
    return text ? withoutIsolationMarks(text->toStdString()) : std::string("<none>");
}

class ApplicationsViewModelTest : public test::MaintenanceFixture {
protected:
    // The order matters. The holds open first so that a worker still blocked in a scripted
    // function can return; then the model goes, while the preferences, sounds and run registry it
    // was built over still exist; the base fixture is torn down last.
    void TearDown() override {
        for (auto& hold : holds) hold->release();
        apps.reset();
        MaintenanceFixture::TearDown();
    }

    // The fixture keeps a share of the hold, so `TearDown` can open it even when a failed ASSERT
    // left the test before its own release.
    std::shared_ptr<AppsHold> newHold() { return holds.emplace_back(std::make_shared<AppsHold>()); }

    // The model over `sources`; unset sources are the live ones, the real home being the fixture home.
    ApplicationsViewModel& make(ApplicationsSources sources = {}) {
        // The new model is constructed before the assignment destroys the previous one. A
        // reference returned by an earlier `make` dangles from here on, so a test that loops over
        // cases must take the new one each time.
        apps = std::make_unique<ApplicationsViewModel>(ScreenServices{*preferences, widgets, sounds, runs},
                                                       std::move(sources));
        return *apps;
    }

    // Sources that list `listed`, find `found` for any application and report `running` as running.
    ApplicationsSources scripted(std::vector<InstalledApplication> listed,
                                 std::vector<Candidate> found = {}) {
        ApplicationsSources s;
        // The list is captured by copy because the function runs on a worker thread, after the
        // parameters of `scripted` are gone.
        s.list = [listed](const std::vector<std::string>&, std::stop_token) { return listed; };
        s.find = [found](const InstalledApplication&, const std::vector<InstalledApplication>&,
                         const std::string&, std::stop_token) { return UninstallFindings{found}; };
        // Captures the shared state itself and not the fixture, so a reading still under way keeps
        // it alive. Since the state is shared, a later `setRunning` shows in the next reading
        // without building the model again.
        s.runningBundleIDs = [running = running] {
            std::lock_guard lock(running->mutex);
            return running->ids;
        };
        return s;
    }

    // Relies on `isScanning` being true by the time `scanApplications` returns; otherwise the wait
    // would end at once. A failed ASSERT here leaves this helper but not the test that called it.
    void listAndWait(ApplicationsViewModel& model, std::optional<std::string> folder = std::nullopt) {
        model.scanApplications(std::move(folder));
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.isScanning(); }));
    }

    // The last check says that some preview exists, not that it belongs to `application`: an
    // earlier preview would satisfy it too. A test that cares which one it got compares
    // `preview()->app`.
    void previewAndWait(ApplicationsViewModel& model, const InstalledApplication& application) {
        model.preparePreview(application);
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.isPreparingPreview(); }));
        ASSERT_TRUE(model.preview().has_value());
    }

    // Passes both gates, so it needs a preview that may be moved and, for a run to start, a
    // configured history store. When `confirmMove` starts nothing, the wait ends at once, so the
    // caller has to check what came of it.
    void confirmAndWait(ApplicationsViewModel& model) {
        model.requestMove();
        ASSERT_TRUE(model.showConfirmation());
        model.confirmMove();
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.isExecuting(); }));
    }

    // Replaces the whole list under the lock, since a worker may be reading it. What the model
    // read before stays as it is until its next reading.
    void setRunning(std::vector<std::string> ids) {
        std::lock_guard lock(running->mutex);
        running->ids = std::move(ids);
    }

    // What the scripted system reports as running, with the mutex that guards it between the
    // test's thread and the workers.
    struct Running {
        std::mutex mutex;
        std::vector<std::string> ids;
    };
    std::shared_ptr<Running> running = std::make_shared<Running>();
    // The holds handed out by `newHold`, kept for `TearDown` to open.
    std::vector<std::shared_ptr<AppsHold>> holds;
    std::unique_ptr<ApplicationsViewModel> apps;
};

// The listing blocks, so the second `scanApplications` arrives while the first is under way and
// must start nothing. After `stopScan` the worker still returns a list, which must not reach the
// model.
TEST_F(ApplicationsViewModelTest, AListingIsNeverRestartedAndAStoppedOneIsDropped) {
    auto hold = newHold();
    // Atomic because the worker writes it while the test's thread reads it; the same goes for
    // `returned`.
    std::atomic<int> listings = 0;
    std::atomic<bool> returned = false;
    ApplicationsSources s;
    s.list = [hold, &listings, &returned](const std::vector<std::string>&, std::stop_token stop) {
        ++listings;
        // The test never releases this hold before its checks; the stop requested by `stopScan` is
        // what lets the worker go on.
        hold->wait(stop);
        returned = true;
        return std::vector<InstalledApplication>{listedApp("Late", "com.example.late")};
    };
    ApplicationsViewModel& model = make(s);

    model.scanApplications();
    model.scanApplications();
    EXPECT_TRUE(model.isScanning());
    model.stopScan();

    // The flag drops in `stopScan` itself, without waiting for the worker to come back.
    EXPECT_FALSE(model.isScanning());
    ASSERT_TRUE(test::processEventsUntil([&] { return returned.load(); }));
    // Another turn of the event loop gives a result the worker may have posted the chance to
    // arrive, so the checks below would see it.
    QCoreApplication::processEvents();
    EXPECT_EQ(listings.load(), 1);
    EXPECT_THAT(model.applications(), IsEmpty());
    // A stopped listing does not count as a completed one.
    EXPECT_FALSE(model.hasScanned());
    // One start sound and nothing else: the refused second start plays none, and no list arrived
    // to be announced.
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::started));
}

// Filtering works on the list already held, so one listing serves for all the searches. The
// protected entry "Alpha Guard" shares a word with "Alpha" and must stay out even where the text
// matches it.
TEST_F(ApplicationsViewModelTest, SearchMatchesNameOrIdentifierIgnoringCaseAndNeverShowsProtectedApps) {
    ApplicationsViewModel& model = make(scripted({
        listedApp("Alpha", "com.example.alpha"),
        listedApp("beta", "org.other.beta"),
        listedApp("Straße Maps", "com.example.maps"),
        listedApp("Nameless", std::nullopt),
        listedApp("Alpha Guard", "com.example.guard", /*isProtected=*/true),
    }));
    listAndWait(model);

    struct Case {
        QString search;
        std::vector<std::string> names;
    };
    // "STRASSE" finds "Straße" only if ß is folded to "ss"; plain lower-casing would miss it. The
    // single space shows that the text is not trimmed: among the unprotected names just "Straße
    // Maps" contains one. "less" must work on an application without an identifier, and "guard"
    // matches nothing but the protected one.
    const Case cases[] = {
        {"", {"Alpha", "beta", "Straße Maps", "Nameless"}},
        {"ALPHA", {"Alpha"}},
        {"other.BE", {"beta"}},
        {"com.example", {"Alpha", "Straße Maps"}},
        {"STRASSE", {"Straße Maps"}},
        {"less", {"Nameless"}},
        {" ", {"Straße Maps"}},
        {"guard", {}},
    };
    for (const Case& c : cases) {
        model.setSearchText(c.search);
        std::vector<std::string> names;
        for (const InstalledApplication& application : model.filteredApplications())
            names.push_back(application.name);
        EXPECT_EQ(names, c.names) << c.search.toStdString();
    }
    // Neither count depends on the search. The last text, "guard", leaves the filtered list empty,
    // yet the five listed applications still split into one protected and four removable.
    EXPECT_EQ(model.protectedCount(), 1);
    EXPECT_EQ(model.removableApplications().size(), 4u);
}

// A good preview is made first, to show that a refusal leaves the sheet's contents alone.
TEST_F(ApplicationsViewModelTest, AnApplicationWithoutAUsableIdentityGetsNoPreview) {
    const InstalledApplication tool = listedApp("Tool", "com.example.tool");
    ApplicationsViewModel& model = make(scripted({tool}, {appsCandidate(tool.url, 10)}));
    previewAndWait(model, tool);

    // The three ways to lack a usable identity: protected despite having an identifier, no
    // identifier, and an empty identifier.
    for (const InstalledApplication& refused : {listedApp("Guard", "com.example.guard", true),
                                                listedApp("NoID", std::nullopt), listedApp("Empty", "")}) {
        model.preparePreview(refused);
        // Read without processing events: the refusal is decided within `preparePreview` and no
        // worker is started for it.
        EXPECT_EQ(plainText(model.errorMessage()),
                  "This app doesn't have a verifiable identity for safe uninstallation.")
            << refused.name;
        EXPECT_FALSE(model.isPreparingPreview());
        EXPECT_EQ(model.preview()->app, tool) << refused.name;
    }
}

TEST_F(ApplicationsViewModelTest, APreviewHoldsTheFindingsAndWhetherExactlyThisIdentifierRuns) {
    const InstalledApplication tool = listedApp("Tool", "com.example.tool");
    // One candidate of known size, one of unknown size and one protected. Two are left to remove,
    // and their total is 1000: the unknown size adds 0 and the protected 500 is not counted.
    const std::vector<Candidate> found{appsCandidate(tool.url, 1000), appsCandidate("/cache", std::nullopt),
                                       appsCandidate("/shared", 500, "Shared with Other")};
    ApplicationsViewModel& model = make(scripted({tool}, found));

    struct Case {
        std::vector<std::string> running;
        bool isRunning;
    };
    // An identifier counts as running when it is exactly equal. Different letter case, a longer
    // identifier that begins with it and a shorter one do not match, while its place in the list
    // makes no difference.
    const Case cases[] = {
        {{}, false},
        {{"COM.EXAMPLE.TOOL", "com.example.tool.helper", "com.example.too"}, false},
        {{"org.other", "com.example.tool"}, true},
    };
    for (const Case& c : cases) {
        // Must come before the preview, which takes its answer once, while it is being built.
        setRunning(c.running);
        previewAndWait(model, tool);
        const UninstallPreview& preview = *model.preview();
        EXPECT_EQ(preview.isRunning, c.isRunning);
        // The running state noted in the preview is enough to block the move.
        EXPECT_EQ(model.moveBlockedReason().has_value(), c.isRunning);
        EXPECT_EQ(preview.candidates, found);
        EXPECT_EQ(preview.candidatesToRemove().size(), 2u);
        EXPECT_EQ(preview.totalBytesToRemove(), 1000);
        EXPECT_EQ(preview.protectedCandidateCount(), 1);
    }
}

// What runs is read with the list, again on request, and by each preview for its own app.
TEST_F(ApplicationsViewModelTest, TheListingAPreviewAndAReadingSayWhichAppsRun) {
    const InstalledApplication tool = listedApp("Tool", "com.example.tool");
    const InstalledApplication editor = listedApp("Editor", "com.example.editor");
    ApplicationsViewModel& model = make(scripted({tool, editor}));
    using Ids = std::vector<std::string>;
    // Set before the listing, which reads what runs along with the applications.
    setRunning({"com.example.tool"});
    listAndWait(model);
    EXPECT_EQ(model.runningBundleIDs(), Ids{"com.example.tool"});

    // The tool quit and the editor started: the preview of the editor sees it start.
    setRunning({"com.example.editor"});
    previewAndWait(model, editor);
    // The tool is still reported although it has quit, because the editor's preview updates the
    // entry of the editor alone. That gives two identifiers here, and one again after the tool's
    // own preview.
    EXPECT_EQ(model.runningBundleIDs(), (Ids{"com.example.tool", "com.example.editor"}));
    // The preview of the tool sees it gone.
    previewAndWait(model, tool);
    EXPECT_EQ(model.runningBundleIDs(), Ids{"com.example.editor"});

    setRunning({});
    model.readRunning();
    // `readRunning` raises no flag to wait for, so the wait is on the value itself.
    ASSERT_TRUE(test::processEventsUntil([&] { return model.runningBundleIDs().empty(); }));
}

// The gate needs a preview, something in it to remove and an application that was not running.
// Each case breaks one of these or none.
TEST_F(ApplicationsViewModelTest, TheConfirmationOpensOnlyForAMovablePreview) {
    const InstalledApplication tool = listedApp("Tool", "com.example.tool");
    struct Case {
        const char* name;
        std::vector<Candidate> found;
        bool running;
        bool opens;
    };
    // A protected candidate is not something to remove, so a preview made of nothing else stays
    // closed just like an empty one. For a user Flatpak an empty preview does open, as the test of
    // packaged applications shows.
    const Case cases[] = {
        {"bundle and leftovers", {appsCandidate(tool.url, 10), appsCandidate("/c", 5)}, false, true},
        {"running when previewed", {appsCandidate(tool.url, 10)}, true, false},
        {"every candidate protected", {appsCandidate("/c", 5, "Shared")}, false, false},
        {"nothing found", {}, false, false},
    };
    for (const Case& c : cases) {
        setRunning(c.running ? std::vector<std::string>{"com.example.tool"} : std::vector<std::string>{});
        ApplicationsViewModel& model = make(scripted({tool}, c.found));
        // No preview exists yet in this new model, so the request must do nothing, even for the
        // case that opens later.
        model.requestMove();
        EXPECT_FALSE(model.showConfirmation()) << c.name << " without a preview";
        previewAndWait(model, tool);
        model.requestMove();
        EXPECT_EQ(model.showConfirmation(), c.opens) << c.name;
    }
}

// Preparations overlap: the one asked for last fills the sheet, whatever finishes last.
TEST_F(ApplicationsViewModelTest, OnlyTheNewestPreviewIsKept) {
    const InstalledApplication a = listedApp("Alpha", "com.example.alpha");
    const InstalledApplication b = listedApp("Beta", "com.example.beta");
    auto slowA = newHold();
    // Set by the worker just before it returns, so the test can tell that the late preparation
    // really came to its end.
    std::atomic<bool> aReturned = false;
    ApplicationsSources s = scripted({a, b});
    s.find = [slowA, &aReturned](const InstalledApplication& application,
                                 const std::vector<InstalledApplication>&, const std::string&,
                                 std::stop_token) {
        if (application.name == "Alpha") {
            // Waits without the stop token: Alpha's search runs to its end even if it was asked to
            // stop, so it is the model that has to drop the result.
            slowA->wait();
            aReturned = true;
        }
        return UninstallFindings{{appsCandidate(application.url, 10)}};
    };
    ApplicationsViewModel& model = make(s);

    // Alpha's worker stays blocked until after Beta's preview has landed, so the readings must be
    // able to run side by side.
    model.preparePreview(a);
    model.preparePreview(b);
    ASSERT_TRUE(test::processEventsUntil([&] { return model.preview().has_value(); }));
    EXPECT_EQ(model.preview()->app.name, "Beta");
    // The flag follows the newest preparation, so it is down while Alpha's is still running.
    EXPECT_FALSE(model.isPreparingPreview());

    slowA->release();
    ASSERT_TRUE(test::processEventsUntil([&] { return aReturned.load(); }));
    // Gives Alpha's late result a turn to arrive before the preview is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.preview()->app.name, "Beta");
}

TEST_F(ApplicationsViewModelTest, AConfirmationNeverActsOnAnotherApplicationsPreview) {
    const InstalledApplication a = listedApp("Alpha", "com.example.alpha");
    const InstalledApplication b = listedApp("Beta", "com.example.beta");
    std::atomic<int> uninstalls = 0;
    ApplicationsSources s = scripted({a, b});
    // The findings are made from the application asked about, so the two previews differ in their
    // files as well.
    s.find = [](const InstalledApplication& application, const std::vector<InstalledApplication>&,
                const std::string&,
                std::stop_token) { return UninstallFindings{{appsCandidate(application.url, 10)}}; };
    s.uninstall = [&uninstalls](const UninstallPlan&, std::shared_ptr<DeletionLogging>, std::stop_token) {
        ++uninstalls;
        return SafeActionCoordinator::RunResults{};
    };
    ApplicationsViewModel& model = make(s);
    model.configure(history);
    previewAndWait(model, b);
    model.requestMove();
    ASSERT_TRUE(model.showConfirmation());

    // A's preview lands while B's confirmation is open.
    previewAndWait(model, a);
    // The open confirmation belongs to Beta while the preview is now Alpha's. The identities
    // differ, so the confirmation closes and no run starts; without that check Alpha would be
    // removed on a consent given for Beta.
    model.confirmMove();
    QCoreApplication::processEvents();

    EXPECT_FALSE(model.isExecuting());
    EXPECT_FALSE(model.showConfirmation());
    EXPECT_EQ(uninstalls.load(), 0);
    EXPECT_EQ(model.preview()->app.name, "Alpha");
}

// `configure` is left out on purpose here, so the model has no store to record a run in.
TEST_F(ApplicationsViewModelTest, WithoutAHistoryStoreNothingRuns) {
    const InstalledApplication tool = listedApp("Tool", "com.example.tool");
    std::atomic<int> uninstalls = 0;
    ApplicationsSources s = scripted({tool}, {appsCandidate(tool.url, 10)});
    s.uninstall = [&uninstalls](const UninstallPlan&, std::shared_ptr<DeletionLogging>, std::stop_token) {
        ++uninstalls;
        return SafeActionCoordinator::RunResults{};
    };
    ApplicationsViewModel& model = make(s);
    previewAndWait(model, tool);
    model.requestMove();
    // The missing store is noticed before a run starts: the scripted uninstall is not called, the
    // confirmation closes and the preview stays in the sheet.
    model.confirmMove();
    QCoreApplication::processEvents();

    EXPECT_EQ(plainText(model.errorMessage()), "History unavailable; nothing was removed, for safety.");
    EXPECT_FALSE(model.isExecuting());
    EXPECT_FALSE(model.showConfirmation());
    EXPECT_EQ(uninstalls.load(), 0);
    EXPECT_TRUE(model.preview().has_value());
}

// The preview's own answer can be out of date by the time the user confirms, so the run looks
// again at its start and gives up before touching anything.
TEST_F(ApplicationsViewModelTest, AnApplicationStartedAfterItsPreviewStopsTheConfirmation) {
    const InstalledApplication tool = listedApp("Tool", "com.example.tool");
    std::atomic<int> uninstalls = 0;
    ApplicationsSources s = scripted({tool}, {appsCandidate(tool.url, 10)});
    s.uninstall = [&uninstalls](const UninstallPlan&, std::shared_ptr<DeletionLogging>, std::stop_token) {
        ++uninstalls;
        return SafeActionCoordinator::RunResults{};
    };
    ApplicationsViewModel& model = make(s);
    model.configure(history);
    previewAndWait(model, tool);
    // After the preview, so that it still says "not running" and the confirmation opens. Set
    // earlier, `requestMove` would refuse and the second look would not be reached.
    setRunning({"com.example.tool"});
    // Drops what was played so far, so that the check below sees the sounds of the run alone.
    sounds.played.clear();

    confirmAndWait(model);

    // This refusal is shown through the quit phase and not through `errorMessage`.
    EXPECT_EQ(model.quitPhase().kind, QuitPhase::Kind::failed);
    EXPECT_EQ(withoutIsolationMarks(model.quitPhase().message.toStdString()),
              "Tool is still running, so nothing was removed. Quit it yourself and try again.");
    EXPECT_EQ(uninstalls.load(), 0);
    // A run that gave up at its start leaves no trace in the history either.
    EXPECT_THAT(records(), IsEmpty());
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::failed));
    EXPECT_TRUE(model.preview().has_value());
}

TEST_F(ApplicationsViewModelTest, WhileARunIsUnderWayItCannotBeConfirmedAgain) {
    const InstalledApplication tool = listedApp("Tool", "com.example.tool");
    auto hold = newHold();
    std::atomic<int> uninstalls = 0;
    ApplicationsSources s = scripted({tool}, {appsCandidate(tool.url, 10)});
    s.uninstall = [hold, &uninstalls](const UninstallPlan& plan, std::shared_ptr<DeletionLogging>,
                                      std::stop_token) {
        ++uninstalls;
        // Keeps the run under way while the test tries to start another.
        hold->wait();
        // A refused item keeps the sheet open with its results, so they can be counted below; a
        // success would have closed the preview and cleared them.
        return SafeActionCoordinator::RunResults{
            {appsResult(plan.candidates[0], OperationOutcome::refusedProtected("no"))}, false};
    };
    ApplicationsViewModel& model = make(s);
    model.configure(history);
    previewAndWait(model, tool);
    model.requestMove();
    model.confirmMove();
    // True as soon as `confirmMove` returns, before any event is processed. This is what shuts out
    // a second confirmation at once.
    ASSERT_TRUE(model.isExecuting());

    model.requestMove();
    EXPECT_FALSE(model.showConfirmation());
    // Called although no confirmation is open: it must start nothing by itself.
    model.confirmMove();
    hold->release();
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.isExecuting(); }));

    EXPECT_EQ(uninstalls.load(), 1);
    EXPECT_EQ(model.results().size(), 1u);
}

TEST_F(ApplicationsViewModelTest, ClosingTheSheetEndsTheRunsFaceAndTheRunGoesOnUnseen) {
    const InstalledApplication tool = listedApp("Tool", "com.example.tool");
    const InstalledApplication other = listedApp("Other", "com.example.other");
    // Counts over the whole loop, from worker threads, so each case compares with the count it
    // began with. The third case, for example, begins at 2 and waits for 3.
    std::atomic<int> finished = 0;
    struct Case {
        const char* name;
        bool closeDuringTheRun;  // else once the run left its results in the sheet
        bool viaClose;           // the sheet's Close; else Escape or the window's close
    };
    // Two ways to close the sheet, each tried after the run and during it. Both ways must have the
    // same effect.
    const Case cases[] = {
        {"Escape after a run that left items", false, false},
        {"Close after a run that left items", false, true},
        {"Escape during the run", true, false},
        {"Close during the run", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hold = newHold();
        ApplicationsSources s = scripted({tool, other}, {appsCandidate(tool.url, 10)});
        s.uninstall = [hold, &finished](const UninstallPlan& plan, std::shared_ptr<DeletionLogging>,
                                        std::stop_token) {
            hold->wait();
            ++finished;
            return SafeActionCoordinator::RunResults{
                {appsResult(plan.candidates[0], OperationOutcome::refusedProtected("no"))}, false};
        };
        const int finishedBefore = finished.load();
        ApplicationsViewModel& model = make(s);
        model.configure(history);
        previewAndWait(model, tool);
        model.requestMove();
        model.confirmMove();
        ASSERT_TRUE(model.isExecuting());
        // For the cases that close afterwards, the run ends here and leaves its refused item in
        // the sheet. In the others the worker stays blocked and the sheet is closed over it.
        if (!c.closeDuringTheRun) {
            hold->release();
            ASSERT_TRUE(test::processEventsUntil([&] { return !model.isExecuting(); }));
            ASSERT_EQ(model.results().size(), 1u);
        }
        c.viaClose ? model.closePreview() : model.dismissPreview();
        // Says that no run is shown, not that none is going: in the cases that close early the
        // worker is still blocked. `moveBlockedReason` is what tells of the unseen run.
        EXPECT_FALSE(model.isExecuting());
        EXPECT_THAT(model.results(), IsEmpty());

        // Another application's sheet starts clean: no spinner, no results. Its move waits, saying why,
        // while the first run still goes: one removal at a time.
        previewAndWait(model, other);
        EXPECT_FALSE(model.isExecuting());
        EXPECT_THAT(model.results(), IsEmpty());
        EXPECT_EQ(model.quitPhase(), QuitPhase::idle());
        EXPECT_EQ(plainText(model.moveBlockedReason()),
                  c.closeDuringTheRun
                      ? "Novra is still moving an app to the Trash. Move this one once that has finished."
                      : "<none>");
        model.requestMove();
        EXPECT_EQ(model.showConfirmation(), !c.closeDuringTheRun);
        // Closes the confirmation if it opened, so that the last request of the case starts from a
        // closed one.
        model.cancelConfirmation();

        // The first run goes on to its end; its results do not come to this sheet.
        hold->release();
        // Already true in the cases that closed afterwards, where the run ended earlier and the
        // second release changed nothing.
        ASSERT_TRUE(test::processEventsUntil([&] { return finished.load() == finishedBefore + 1; }));
        ASSERT_TRUE(test::processEventsUntil([&] { return !runs.isBusy(); }));
        // The run's end reaches the model through the event loop, in a turn of its own.
        EXPECT_TRUE(test::processEventsUntil([&] { return !model.moveBlockedReason(); }));
        // The first run ended with a refused item. None of it may show here, since the sheet now
        // belongs to the other application.
        EXPECT_THAT(model.results(), IsEmpty());
        EXPECT_FALSE(model.isExecuting());
        ASSERT_TRUE(model.preview().has_value());
        EXPECT_EQ(model.preview()->app.name, "Other");
        // With the unseen run over, the same preview that was blocked before can be confirmed
        // without being built again.
        model.requestMove();
        EXPECT_TRUE(model.showConfirmation());
        model.cancelConfirmation();
    }
}

// What a run's results make of the screen: a success closes the preview with the freed amount; anything
// else keeps the preview with the results.
TEST_F(ApplicationsViewModelTest, OnlyARunThatTrashedTheBundleAndRefusedNothingSucceeds) {
    const InstalledApplication tool = listedApp("Tool", "com.example.tool", false, home + "/Applications");
    const Candidate bundle = appsCandidate(tool.url, 3'000'000);
    const Candidate cache = appsCandidate(home + "/Library/Caches/com.example.tool", 2'000'000);
    const Candidate unknownBundle = appsCandidate(tool.url, std::nullopt);
    using O = OperationOutcome;
    struct Case {
        const char* name;
        std::vector<OperationResult> results;
        bool historyFailed;
        std::optional<std::string> success;  // the message, freed amount included
        std::optional<std::string> error;
    };
    const std::string threeMB = formatByteCount(3'000'000);
    const std::string fiveMB = formatByteCount(5'000'000);
    // Success needs the bundle in the Trash, no leftover refused or failed, and a history that did
    // not stop the run; a leftover already gone does no harm. The freed amount adds up what was
    // trashed: 3,000,000 + 2,000,000 is 5,000,000 bytes, a missing cache leaves 3,000,000, and an
    // unknown size adds 0. An empty result is no success, as the bundle was not moved.
    const Case cases[] = {
        {"everything trashed",
         {appsResult(bundle, O::trashed()), appsResult(cache, O::trashed())},
         false,
         "Tool moved to the Trash — " + fiveMB + " freed.",
         std::nullopt},
        {"a leftover already gone",
         {appsResult(bundle, O::trashed()), appsResult(cache, O::skippedMissing())},
         false,
         "Tool moved to the Trash — " + threeMB + " freed.",
         std::nullopt},
        {"sizes unknown",
         {appsResult(unknownBundle, O::trashed())},
         false,
         "Tool moved to the Trash — " + formatByteCount(0) + " freed.",
         std::nullopt},
        {"the bundle already gone",
         {appsResult(bundle, O::skippedMissing()), appsResult(cache, O::trashed())},
         false,
         std::nullopt,
         std::nullopt},
        {"a leftover refused",
         {appsResult(bundle, O::trashed()), appsResult(cache, O::refusedProtected("no"))},
         false,
         std::nullopt,
         std::nullopt},
        {"a leftover failed",
         {appsResult(bundle, O::trashed()), appsResult(cache, O::failed("busy"))},
         false,
         std::nullopt,
         std::nullopt},
        {"nothing handled", {}, false, std::nullopt, std::nullopt},
        {"the history stopped the run",
         {appsResult(bundle, O::trashed())},
         true,
         std::nullopt,
         "The history could not be written, so Novra stopped; the remaining items were left in place."},
    };
    for (const Case& c : cases) {
        ApplicationsSources s = scripted({tool}, {bundle, cache});
        // Returns the results of the case whatever the plan holds, so this test is about judging
        // results and not about building plans.
        s.uninstall = [c](const UninstallPlan&, std::shared_ptr<DeletionLogging>, std::stop_token) {
            return SafeActionCoordinator::RunResults{c.results, c.historyFailed};
        };
        // The counter is kept in the preferences, which outlive the model of one case. Without
        // this reset it would go on rising and the comparison with 1 or 0 below would fail.
        preferences->remove(RequestsReviewAfterSuccess::kSuccessCountKey);
        ApplicationsViewModel& model = make(s);
        model.configure(history);
        previewAndWait(model, tool);
        sounds.played.clear();

        confirmAndWait(model);
        // Some outcomes start a new listing when the run ends. It has to finish before the sounds
        // are counted.
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.isScanning(); }));

        const bool succeeded = c.success.has_value();
        EXPECT_EQ(plainText(model.successMessage()), c.success.value_or("<none>")) << c.name;
        EXPECT_EQ(plainText(model.errorMessage()), c.error.value_or("<none>")) << c.name;
        EXPECT_EQ(model.preview().has_value(), !succeeded) << c.name;
        EXPECT_EQ(model.results().size(), succeeded ? 0u : c.results.size()) << c.name;
        ASSERT_FALSE(sounds.played.empty()) << c.name;
        // The sound of the outcome comes first, ahead of those of a new listing.
        EXPECT_EQ(sounds.played.front(), succeeded ? SystemSound::succeeded : SystemSound::failed) << c.name;
        EXPECT_EQ(preferences->integerValue(RequestsReviewAfterSuccess::kSuccessCountKey).value_or(0),
                  succeeded ? 1 : 0)
            << c.name;
        // A success lists again (Tink, then Pop), and so does a run the history stopped after it moved
        // the bundle to the Trash.
        const bool relists = succeeded || c.historyFailed;
        // One sound for the outcome, plus the start and the end of the listing where there is one:
        // 1 + 2 = 3.
        EXPECT_EQ(sounds.played.size(), relists ? 3u : 1u) << c.name;
    }
}

// Every application a menu shows is listed and found by the search, each with who installed it and, for
// what a package manager owns, the command that removes it. A hidden entry and one whose TryExec program
// is missing are not shown.
TEST_F(ApplicationsViewModelTest, EveryApplicationAMenuShowsIsListedAndFound) {
    test::TempDir root;
    test::DesktopFixture desktop(root.path());
    // The only place in this setup where the version 2.0 expected for the tool appears is this
    // file name; the entry written for it does not give one.
    const std::string tool = desktop.program("home/Applications/Tool-2.0-x86_64.AppImage", true);
    desktop.userEntry("tool.desktop", test::DesktopFixture::entryText("Tool", tool, "Icon=tool\n"));
    desktop.program("usr/bin/gimp");
    const std::string gimp = desktop.systemEntry(
        "gimp.desktop",
        test::DesktopFixture::entryText("GNU Image Manipulation Program", "gimp", "Icon=gimp\n"));
    // Ties the menu entry to a package by its path. This is where the version and the apt command
    // expected below come from.
    desktop.dpkgPackage("gimp", {gimp}, "2.10.34-1");
    // The two Flatpaks differ in who installed them: the user's own may be uninstalled and its
    // command carries `--user`, while of the system's just the data may go.
    desktop.flatpak("org.example.Paint", "Paint", /*user=*/true, "3.1");
    desktop.flatpak("org.example.Chat", "Chat", /*user=*/false, "1.2");
    desktop.systemEntry("snap-notes.desktop", test::DesktopFixture::entryText("Notes", "/snap/bin/notes",
                                                                              "X-SnapInstanceName=notes\n"));
    desktop.systemEntry("old-tool.desktop", test::DesktopFixture::entryText(
                                                "Old Tool", "gimp", "TryExec=/opt/old-tool/bin/old\n"));
    desktop.systemEntry("helper.desktop",
                        test::DesktopFixture::entryText("Helper", "gimp", "NoDisplay=true\n"));

    ApplicationsSources sources;
    // With nothing but the roots replaced, the live listing runs, on the fixture's folders instead
    // of the real desktop. The roots are copied into the function because it is called on a
    // worker.
    sources.desktopRoots = [roots = desktop.roots()] { return roots; };
    ApplicationsViewModel& model = make(sources);
    listAndWait(model);

    struct Row {
        std::string name;
        std::string icon;
        std::optional<std::string> version;
        UninstallScope scope;
        std::string command;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    for (const InstalledApplication& application : model.filteredApplications())
        rows.push_back({application.name, application.icon, application.version, application.scope,
                        application.removalCommand});
    // Sorted by name, although the entries were made in another order. The tool is the one whose
    // own files go, so it has no removal command; "Old Tool" and "Helper" are missing because
    // menus do not show them.
    const std::vector<Row> expected{
        {"Chat", "org.example.Chat", "1.2", UninstallScope::dataOnly, "flatpak uninstall org.example.Chat"},
        {"GNU Image Manipulation Program", "gimp", "2.10.34-1", UninstallScope::dataOnly,
         "sudo apt remove gimp"},
        {"Notes", "", std::nullopt, UninstallScope::dataOnly, "sudo snap remove notes"},
        {"Paint", "org.example.Paint", "3.1", UninstallScope::userFlatpak,
         "flatpak uninstall --user org.example.Paint"},
        {"Tool", "tool", "2.0", UninstallScope::ownFiles, ""},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(model.protectedCount(), 0);

    // "gimp" is not part of the displayed name, so it must be found through the identifier.
    // "org.example" finds both Flatpaks that way, and "old tool" shows that what was left out of
    // the list cannot be searched for.
    const std::pair<QString, std::vector<std::string>> searches[] = {
        {"gimp", {"GNU Image Manipulation Program"}},
        {"PAINT", {"Paint"}},
        {"org.example", {"Chat", "Paint"}},
        {"old tool", {}},
    };
    for (const auto& [search, names] : searches) {
        model.setSearchText(search);
        std::vector<std::string> found;
        for (const InstalledApplication& application : model.filteredApplications())
            found.push_back(application.name);
        EXPECT_EQ(found, names) << search.toStdString();
    }
}

// Of what a package manager owns only its data in the home goes, through the uninstall run and its
// history; a user Flatpak is then uninstalled by Flatpak, and only when all its data went.
TEST_F(ApplicationsViewModelTest, APackagedAppsDataGoesAndFlatpakUninstallsAUserFlatpak) {
    // Uses one string, such as "org.example.Paint", as both identifier and package; it is also the
    // id Flatpak's uninstall is expected to receive.
    const auto app = [&](const std::string& name, UninstallScope scope, const std::string& command) {
        InstalledApplication application =
            listedApp(name, "org.example." + name, false, "/usr/share/applications");
        application.scope = scope;
        application.package = *application.bundleID;
        application.removalCommand = command;
        return application;
    };
    const InstalledApplication paint =
        app("Paint", UninstallScope::userFlatpak, "flatpak uninstall --user org.example.Paint");
    const InstalledApplication chat = app("Chat", UninstallScope::dataOnly, "sudo apt remove chat");
    const Candidate data = appsCandidate(home + "/.var/app/org.example.X", 4'000);
    const std::string fourKB = formatByteCount(4'000);
    using O = OperationOutcome;
    struct Case {
        const char* name;
        InstalledApplication application;
        std::vector<Candidate> found;
        // Given to each candidate in the plan; it has no effect in the case without data, where
        // there is no plan to run.
        O outcome;
        std::optional<std::string> flatpakError;
        bool flatpakRuns;
        std::optional<std::string> success;
        std::optional<std::string> error;
    };
    // Flatpak's turn comes when no data was refused, and having no data at all counts as such. If
    // Flatpak then fails, the run is no success although the data has gone, and the message names
    // the command for the user to run instead of Flatpak's own error text. A system package ends
    // with its data: no Flatpak call, and a message that does not claim an uninstall.
    const Case cases[] = {
        {"user Flatpak with its data",
         paint,
         {data},
         O::trashed(),
         std::nullopt,
         true,
         "Paint uninstalled; its data moved to the Trash — " + fourKB + " freed.",
         std::nullopt},
        {"user Flatpak without data",
         paint,
         {},
         O::trashed(),
         std::nullopt,
         true,
         "Paint uninstalled; its data moved to the Trash — " + formatByteCount(0) + " freed.",
         std::nullopt},
        {"Flatpak failed",
         paint,
         {data},
         O::trashed(),
         "flatpak exited with status 1",
         true,
         std::nullopt,
         "“flatpak uninstall --user org.example.Paint” did not succeed; the app is still installed."},
        {"data refused",
         paint,
         {data},
         O::refusedProtected("no"),
         std::nullopt,
         false,
         std::nullopt,
         std::nullopt},
        {"a package's data",
         chat,
         {data},
         O::trashed(),
         std::nullopt,
         false,
         "Chat: its data moved to the Trash — " + fourKB + " freed.",
         std::nullopt},
    };
    for (const Case& c : cases) {
        ApplicationsSources s = scripted({c.application}, c.found);
        // Shared with the functions below, which are copied into the model and called on the run's
        // thread. The test reads both lists after `confirmAndWait`, when the run has ended.
        auto plans = std::make_shared<std::vector<UninstallPlan>>();
        auto flatpaks = std::make_shared<std::vector<std::string>>();
        s.uninstall = [c, plans](const UninstallPlan& plan, std::shared_ptr<DeletionLogging>,
                                 std::stop_token) {
            plans->push_back(plan);
            std::vector<OperationResult> results;
            for (const Candidate& candidate : plan.candidates)
                results.push_back(appsResult(candidate, c.outcome));
            return SafeActionCoordinator::RunResults{results, false};
        };
        s.uninstallFlatpak = [c, flatpaks](const std::string& id) {
            flatpaks->push_back(id);
            return c.flatpakError;
        };
        ApplicationsViewModel& model = make(s);
        model.configure(history);
        previewAndWait(model, c.application);
        confirmAndWait(model);
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.isScanning(); }));

        // Without data the coordinator is not called at all, not even with an empty plan.
        EXPECT_EQ(plans->size(), c.found.empty() ? 0u : 1u) << c.name;
        for (const UninstallPlan& plan : *plans) {
            // The application does have a location, but the plan must not carry it: those files
            // belong to the package manager.
            EXPECT_EQ(plan.appBundleURL, "") << c.name;
            EXPECT_EQ(plan.candidates, c.found) << c.name;
        }
        // Compares the whole list, so a second call or a wrong id would fail as well as a missing
        // call.
        EXPECT_EQ(*flatpaks,
                  c.flatpakRuns ? std::vector<std::string>{"org.example.Paint"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(plainText(model.successMessage()), c.success.value_or("<none>")) << c.name;
        EXPECT_EQ(plainText(model.errorMessage()), c.error.value_or("<none>")) << c.name;
        // The sheet closes on success alone. After a failed Flatpak uninstall or refused data it
        // stays open with its preview.
        EXPECT_EQ(model.preview().has_value(), !c.success) << c.name;
    }
}

}  // namespace
}  // namespace novra
