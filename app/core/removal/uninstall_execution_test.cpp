/*
 * Runs SafeActionCoordinator::uninstall on a desktop made of real files in a temporary folder and
 * checks both the reported outcomes and what is left on disk. The fixture sets up a Notes AppImage
 * and a Paint Flatpak, and gives the coordinator a log kept in memory, through which tests count
 * records and make saving fail. Tests change the log and the set of running applications between
 * runs of one coordinator, so recorded outcomes must be cleared where a later check counts them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "app/core/removal/safe_action_coordinator.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = OperationOutcome::Kind;

// Copies of the texts in uninstall_execution.cpp. The fixture's `localize` returns its argument
// unchanged, so outcomes are compared with them word for word, and a change of wording has to be
// made in both places.
const std::string kInvalidIdentity = "system app or invalid identity";
const std::string kInvalidTarget = "invalid uninstall target";
const std::string kRunning = "the app is running; quit it before uninstalling";
const std::string kNeedsTrash = "uninstalling requires recoverable removal (Trash)";
const std::string kNotOwned = "item does not belong exactly to the selected app";

class RecordingLog final : public DeletionLogging {
public:
    bool recordStart() override {
        // Counted before the answer is given, so a start that is not saved counts as well.
        ++starts;
        return !failStart;
    }
    bool recordPendingPermanent(const std::string& path) override {
        pending.push_back(path);
        return true;
    }
    // The outcome is kept even when the answer is false. With failFrom = 1 the first call brings
    // the size to 1, 1 >= 1 holds, and that call and the later ones report failure. The count is
    // the size of `outcomes`, so clearing the list starts it again.
    bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) override {
        outcomes.emplace_back(candidate.path, outcome);
        return !(failFrom && outcomes.size() >= *failFrom);
    }

    bool failStart = false;  // the start record is not saved
    int starts = 0;
    std::optional<std::size_t> failFrom;  // 1-based: this entry and the later ones are not saved
    std::vector<std::string> pending;
    std::vector<std::pair<std::string, OperationOutcome>> outcomes;
};

// lstat looks at the entry itself, so a link counts as present even when its target is gone. A
// call that fails for another reason also reads as absent.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Tests vary the path and the mode; the other fields are the same in each candidate, apart from
// the random id.
Candidate candidateAt(const std::string& path, RemovalMode mode = RemovalMode::trash) {
    return Candidate{.id = Uuid::random(),
                     .path = path,
                     .sizeInBytes = 1,
                     .category = CleanCategoryID::applicationsUninstall(),
                     .reason = "leftover",
                     .risk = RiskLevel::moderate,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = mode,
                     .protectionReason = std::nullopt,
                     .identity = std::nullopt};
}

// A desktop whose user placed the Notes AppImage in ~/Applications with its entry, icon, data in the XDG
// homes, an autostart entry and a service unit; beside it a user Flatpak with its data, and the coordinator
// of an uninstall run over that desktop.
class UninstallExecutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        appImage = desktop.program("home/Applications/Notes-2.1.0-x86_64.AppImage", true);
        // The file's name gives the identifier "notes" that the plans use. Icon and StartupWMClass
        // add further names by which files can be tied to the app, such as the folder notesWINDOW
        // in the first test.
        entry = desktop.userEntry(
            "notes.desktop", test::DesktopFixture::entryText("Notes", appImage + " %F",
                                                             "Icon=notes\nStartupWMClass=NotesWindow\n"));
        desktop.flatpak("org.example.Paint", "Paint", /*user=*/true, "3.2");
        // A desktop trash keeps the items in "files" and their records in "info"; both stand ready
        // before the first move.
        tree.folder("home/.local/share/Trash/files");
        tree.folder("home/.local/share/Trash/info");
    }

    // Built at the first call, when SetUp has placed its files, and reused afterwards. `log` is
    // shared with the test and `running` is read anew at each query, so a test can change both
    // between runs.
    SafeActionCoordinator& coordinator() {
        if (!coordinator_) {
            const TrashFolder trash = homeTrashFolder(home, nullptr);
            // Setting desktopRoots keeps the uninstall inside the fixture's folders; without it
            // the coordinator would take the roots from the environment.
            coordinator_ = std::make_unique<SafeActionCoordinator>(SafeActionCoordinator::Configuration{
                .policy = PathPolicy{{}, home, {}},
                .trash = std::make_shared<SystemTrashProvider>(
                    TrashMover(trash, dir / "no-mountinfo", ::getuid())),
                .log = log,
                .runningApplicationIds = [this] { return running; },
                .home = home,
                .homeTrash = trash,
                .localize = [](std::string_view english) { return std::string(english); },
                .desktopRoots = desktop.roots(),
            });
        }
        return *coordinator_;
    }

    // An empty `target` stands for the AppImage, so a plan that names no file of the app has to be
    // built without this helper.
    UninstallPlan plan(std::vector<Candidate> candidates, std::string identifier = "notes",
                       std::string target = {}) const {
        return UninstallPlan{.id = Uuid::random(),
                             .createdAt = std::chrono::system_clock::now(),
                             .appBundleID = std::move(identifier),
                             .appBundleURL = target.empty() ? appImage : target,
                             .candidates = std::move(candidates)};
    }

    // The order of these members matters, as they are initialised from top to bottom: `desktop`
    // lives in the folder of `dir`, and `tree` and `home` come from `desktop`.
    test::TempDir dir;
    test::DesktopFixture desktop{dir.path()};
    const test::FixtureTree& tree = desktop.tree();
    std::string home = desktop.home();
    std::string appImage;
    std::string entry;
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    std::set<std::string> running;

private:
    std::unique_ptr<SafeActionCoordinator> coordinator_;
};

TEST_F(UninstallExecutionTest, MovesTheAppsFilesAndDataAndRefusesTheRest) {
    // Tied to the app in different ways: its own files, the icon's name, folders named after the
    // identifier or window class in other letter case, and autostart and service files whose
    // command runs the AppImage (the dash before that command is systemd syntax). The AppImage and
    // its entry go first, so the later items are judged by the index built before the loop, when
    // both were still in place.
    const std::vector<std::string> owned{
        appImage,
        entry,
        tree.file("home/.local/share/icons/hicolor/64x64/apps/notes.png"),
        tree.file("home/.config/notes/settings.ini"),
        tree.folder("home/.cache/Notes"),
        tree.file("home/.local/state/notesWINDOW/log.txt"),
        tree.fileWithContent("home/.config/autostart/notes-tray.desktop",
                             test::DesktopFixture::entryText("Notes tray", appImage + " --tray")),
        tree.fileWithContent("home/.config/systemd/user/notes-sync.service",
                             "[Service]\nExecStart=-" + appImage + " --sync\n"),
    };
    // Neighbours of the app's files: data and an autostart entry of others, a file of an installed
    // Flatpak, and the applications folder, which is shared although the app's entry lies in it.
    const std::vector<std::string> foreign{
        tree.folder("home/.config/other"),
        tree.folder("home/.var/app/org.example.Paint"),
        tree.fileWithContent("home/.config/autostart/other.desktop",
                             test::DesktopFixture::entryText("Other", "/usr/bin/other")),
        tree.folder("home/.local/share/applications"),
        desktop.userFlatpak() + "/app/org.example.Paint/current/active/metadata",
    };
    // Lies in the app's own cache, so the mode alone is the reason to refuse it. The test needs a
    // file system that tells "Notes" from "notes": the folder Notes goes to the Trash in the same
    // run, and this file must stay.
    const std::string permanent = tree.file("home/.cache/notes/old.log");

    std::vector<Candidate> candidates;
    for (const std::string& path : owned) candidates.push_back(candidateAt(path));
    for (const std::string& path : foreign) candidates.push_back(candidateAt(path));
    candidates.push_back(candidateAt(permanent, RemovalMode::permanent));
    std::vector<std::string> reported;

    const SafeActionCoordinator::RunResults run = coordinator().uninstall(
        plan(candidates), [&](const OperationResult& result) { reported.push_back(result.candidate.path); });

    // Fatal on a mismatch, because the loop below indexes the results by candidate.
    ASSERT_EQ(run.results.size(), candidates.size());
    EXPECT_EQ(log->starts, 1);
    ASSERT_EQ(log->outcomes.size(), candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& path = candidates[i].path;
        EXPECT_EQ(reported[i], path);
        EXPECT_EQ(log->outcomes[i].first, path);
        const OperationOutcome& outcome = run.results[i].outcome;
        if (i < owned.size()) {
            EXPECT_EQ(outcome.kind, Kind::trashed) << path << ": " << outcome.text;
            EXPECT_FALSE(exists(path)) << path;
        } else {
            EXPECT_EQ(outcome.kind, Kind::refusedProtected) << path;
            // 8 owned, 5 foreign and 1 permanent make 14 candidates. For the last one i is 13, so
            // i + 1 == 14 selects the text about the Trash; the foreign ones get the text about
            // ownership.
            EXPECT_EQ(outcome.text, i + 1 == candidates.size() ? kNeedsTrash : kNotOwned) << path;
            EXPECT_TRUE(exists(path)) << path;
        }
    }
}

// A fault in the plan as a whole must refuse each candidate, even the AppImage and the data
// folder, which would pass in a valid plan.
TEST_F(UninstallExecutionTest, RefusesTheWholePlanWhenTheAppCannotBeUninstalled) {
    const std::string data = tree.folder("home/.config/notes");
    const std::string paintData = tree.folder("home/.var/app/org.example.Paint");
    desktop.program("usr/bin/editor");
    const std::string systemEntry =
        desktop.systemEntry("editor.desktop", test::DesktopFixture::entryText("Editor", "editor"));
    struct Case {
        std::string identifier;
        std::string target;
        bool running;
        std::string text;
    };
    // In order: no identifier; a packaged app although a target is named; a system app; an
    // identifier without an application; the folder around the app's file; another program's file;
    // the right target while the app runs. The running check follows the target checks, so the
    // last case needs a valid target to reach it.
    const Case cases[] = {
        {"", appImage, false, kInvalidIdentity},
        {"org.example.Paint", paintData, false, kInvalidTarget},
        {"editor", systemEntry, false, kInvalidTarget},
        {"absent", appImage, false, kInvalidTarget},
        {"notes", home + "/Applications", false, kInvalidTarget},
        {"notes", dir / "usr/bin/editor", false, kInvalidTarget},
        {"notes", appImage, true, kRunning},
    };
    for (const Case& c : cases) {
        // The log outlives a case and refusals are recorded too: without this the second case
        // would count 6 entries where 3 are expected.
        log->outcomes.clear();
        running = c.running ? std::set<std::string>{c.identifier} : std::set<std::string>{};
        const SafeActionCoordinator::RunResults run = coordinator().uninstall(
            plan({candidateAt(appImage), candidateAt(data), candidateAt(paintData)}, c.identifier, c.target));
        ASSERT_EQ(run.results.size(), 3u) << c.identifier;
        for (const OperationResult& result : run.results) {
            EXPECT_EQ(result.outcome, OperationOutcome::refusedProtected(c.text))
                << c.identifier << " " << c.target;
        }
        EXPECT_EQ(log->outcomes.size(), 3u);
        // The cases share these files, so each case must leave them in place for the next one.
        EXPECT_TRUE(exists(appImage) && exists(data) && exists(paintData)) << c.identifier;
    }
}

// A plan that names no file of the app moves only the data in the home of an app a package manager owns;
// for an app the user placed it is refused whole.
TEST_F(UninstallExecutionTest, APlanWithoutTheAppsFilesMovesOnlyAPackagedAppsDataInTheHome) {
    const std::string paintData = tree.folder("home/.var/app/org.example.Paint");
    const std::string exported =
        desktop.userFlatpak() + "/exports/share/applications/org.example.Paint.desktop";
    const std::string installed = desktop.userFlatpak() + "/app/org.example.Paint/current/active/metadata";
    const std::string notesData = tree.folder("home/.config/notes");
    const auto dataOnly = [](std::string identifier, std::vector<Candidate> candidates) {
        return UninstallPlan{.id = Uuid::random(),
                             .createdAt = std::chrono::system_clock::now(),
                             .appBundleID = std::move(identifier),
                             .appBundleURL = {},
                             .candidates = std::move(candidates)};
    };

    // Paint is not removable and the plan names no file, so the run goes ahead and judges item by
    // item: the data in the home passes, while the exported entry and the installed file are the
    // package manager's.
    const SafeActionCoordinator::RunResults paint = coordinator().uninstall(dataOnly(
        "org.example.Paint", {candidateAt(paintData), candidateAt(exported), candidateAt(installed)}));
    ASSERT_EQ(paint.results.size(), 3u);
    EXPECT_EQ(paint.results[0].outcome.kind, Kind::trashed) << paint.results[0].outcome.text;
    EXPECT_EQ(paint.results[1].outcome, OperationOutcome::refusedProtected(kNotOwned));
    EXPECT_EQ(paint.results[2].outcome, OperationOutcome::refusedProtected(kNotOwned));
    EXPECT_FALSE(exists(paintData));
    EXPECT_TRUE(exists(exported) && exists(installed));

    // Notes is removable, so a plan without a target is not excused: an empty target equals none
    // of the app's own files, and the refusal comes before an item is looked at.
    const SafeActionCoordinator::RunResults notes =
        coordinator().uninstall(dataOnly("notes", {candidateAt(notesData)}));
    ASSERT_EQ(notes.results.size(), 1u);
    EXPECT_EQ(notes.results[0].outcome, OperationOutcome::refusedProtected(kInvalidTarget));
    EXPECT_TRUE(exists(notesData));
}

TEST_F(UninstallExecutionTest, DataAnotherApplicationClaimsStays) {
    // The user's tool took the identifier of the system's text editor and shadows its entry; another
    // program of the user's has the same window class as a Flatpak's id.
    desktop.program("usr/bin/text-editor");
    desktop.systemEntry("org.example.TextEditor.desktop",
                        test::DesktopFixture::entryText("Text Editor", "text-editor"));
    const std::string fake = desktop.program("home/Applications/fake");
    // The same file name as the system's entry gives both the same identifier. The user's entry
    // takes precedence, so the plan is accepted with the fake program as its target.
    const std::string fakeEntry = desktop.userEntry("org.example.TextEditor.desktop",
                                                    test::DesktopFixture::entryText("Fake Editor", fake));
    const std::string editorSettings = tree.file("home/.config/org.example.TextEditor/settings.ini");
    const std::string editorData = tree.folder("home/.local/share/org.example.TextEditor");
    const std::string editorCache = tree.folder("home/.cache/text-editor");
    // Named after the fake program's own file, a name the system's editor does not use, so this
    // one may go.
    const std::string own = tree.folder("home/.cache/fake");

    const SafeActionCoordinator::RunResults run =
        coordinator().uninstall(plan({candidateAt(fake), candidateAt(fakeEntry), candidateAt(editorSettings),
                                      candidateAt(editorData), candidateAt(editorCache), candidateAt(own)},
                                     "org.example.TextEditor", fake));

    std::vector<std::pair<std::string, Kind>> outcomes;
    for (const OperationResult& result : run.results)
        outcomes.emplace_back(result.candidate.path, result.outcome.kind);
    // The plan is accepted and the decision falls item by item: the fake program and its entry go,
    // but the folders named after the shared identifier or the editor's command stay.
    EXPECT_THAT(outcomes,
                ElementsAre(std::pair(fake, Kind::trashed), std::pair(fakeEntry, Kind::trashed),
                            std::pair(editorSettings, Kind::refusedProtected),
                            std::pair(editorData, Kind::refusedProtected),
                            std::pair(editorCache, Kind::refusedProtected), std::pair(own, Kind::trashed)));
    EXPECT_TRUE(exists(editorSettings) && exists(editorData) && exists(editorCache));
}

TEST_F(UninstallExecutionTest, StopsBetweenItemsWhenAskedOrWhenHistoryCannotBeSaved) {
    std::vector<Candidate> candidates;
    for (int i = 1; i <= 5; ++i) {
        candidates.push_back(candidateAt(tree.file("home/.cache/notes/" + std::to_string(i))));
    }
    std::stop_source stop;
    int handled = 0;
    const SafeActionCoordinator::RunResults stopped = coordinator().uninstall(
        plan(candidates),
        [&](const OperationResult&) {
            // The request comes while the third result is reported and takes effect at the check
            // before the fourth item. That leaves 3 results, and files 4 and 5 remain for the runs
            // below.
            if (++handled == 3) stop.request_stop();
        },
        stop.get_token());

    EXPECT_EQ(stopped.results.size(), 3u);
    EXPECT_EQ(log->outcomes.size(), 3u);
    EXPECT_EQ(log->starts, 1);
    EXPECT_TRUE(exists(candidates[3].path));
    EXPECT_TRUE(exists(candidates[4].path));

    // A history that takes nothing before the first item: nothing is touched.
    log->outcomes.clear();
    log->failStart = true;
    const SafeActionCoordinator::RunResults unusable =
        coordinator().uninstall(plan({candidates[3], candidates[4]}));
    EXPECT_TRUE(unusable.historyFailed);
    EXPECT_THAT(unusable.results, IsEmpty());
    EXPECT_THAT(log->outcomes, IsEmpty());
    EXPECT_TRUE(exists(candidates[3].path));
    EXPECT_TRUE(exists(candidates[4].path));

    // A history that breaks on the first record: that item alone went, the next stays.
    log->failStart = false;
    // `outcomes` is empty at this point, cleared above and not added to by the run without a
    // start, so entry 1 is the record of this run's first item. An item is moved before its
    // outcome is recorded, which is why that file is gone although saving failed.
    log->failFrom = 1;
    const SafeActionCoordinator::RunResults unsaved =
        coordinator().uninstall(plan({candidates[3], candidates[4]}));
    EXPECT_TRUE(unsaved.historyFailed);
    EXPECT_EQ(unsaved.results.size(), 1u);
    EXPECT_FALSE(exists(candidates[3].path));
    EXPECT_TRUE(exists(candidates[4].path));
}

// Without candidates even the start record is left out, both for a plan that passes the checks and
// for one refused for its empty identifier.
TEST_F(UninstallExecutionTest, AnEmptyPlanGivesNothingAndWritesNothing) {
    EXPECT_THAT(coordinator().uninstall(plan({})).results, IsEmpty());
    EXPECT_THAT(coordinator().uninstall(plan({}, "")).results, IsEmpty());
    EXPECT_THAT(log->outcomes, IsEmpty());
    EXPECT_EQ(log->starts, 0);
}

}  // namespace
}  // namespace novra
